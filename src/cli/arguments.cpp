/*
 * Checks a command line against the command rows in up to three passes. findHelp looks for help or
 * the version first and stops there if it finds either; otherwise readWords splits the words into
 * the command, its plain words and its options, checking each option's value as it goes, and
 * fitAction takes the action word off and checks operand counts, option membership and required
 * options against that action's row. The tool's options are looked up before a command's own in
 * every pass. The result lands in one Arguments, which parseArguments clears first.
 */
#include "cli/arguments.h"

#include <algorithm>
#include <charconv>

namespace ziv::cli {

namespace {

constexpr std::string_view kEndOfOptions = "--";

bool isHelp(std::string_view word) {
    return word == "--help" || word == "-h";
}

constexpr std::string_view kVersion = "--version";

// A file or task named like an option goes after "--"; a negative number is a value.
bool looksLikeOption(std::string_view word) {
    // A lone "-" is a plain word. A value after a value-taking option is taken whatever it looks
    // like, unless it starts with "--", so "--entry -3" keeps -3.
    return word.size() > 1 && word[0] == '-';
}

const CommandRow* findCommand(std::span<const CommandRow> commands, std::string_view name) {
    const auto row = std::ranges::find(commands, name, &CommandRow::name);
    return row == commands.end() ? nullptr : &*row;
}

const OptionRow* findOption(std::span<const OptionRow> rows, std::string_view name) {
    const auto row = std::ranges::find(rows, name, &OptionRow::name);
    return row == rows.end() ? nullptr : &*row;
}

// The tool's options, then any of the command's: which action it belongs to is checked once
// the action word is known, since options may come before it.
const OptionRow* findOption(const CommandRow* command, std::string_view name) {
    if (const OptionRow* global = findOption(globalOptions(), name))
        return global;
    if (command)
        for (const ActionRow& action : command->actions)
            if (const OptionRow* own = findOption(action.options, name))
                return own;
    return nullptr;
}

// The whole word must parse: "3x" and "" fail, and a whole number beyond long long's range fails
// with result_out_of_range. Text and flags always fit.
bool valueFits(ValueKind kind, const std::string& value) {
    const char* end = value.data() + value.size();
    if (kind == ValueKind::WholeNumber) {
        long long whole = 0;
        const auto [p, ec] = std::from_chars(value.data(), end, whole);
        return ec == std::errc() && p == end;
    }
    if (kind == ValueKind::Number) {
        double number = 0;
        const auto [p, ec] = std::from_chars(value.data(), end, number);
        return ec == std::errc() && p == end;
    }
    return true;
}

// "devices, identify, start, ..."
std::string commandList(std::span<const CommandRow> commands) {
    std::string list;
    for (const CommandRow& command : commands)
        list += (list.empty() ? "" : ", ") + std::string(command.name);
    return list;
}

// "check, read FILE, write FILE, wiring"
std::string actionList(const CommandRow& command) {
    std::string list;
    for (const ActionRow& action : command.actions) {
        list += (list.empty() ? "" : ", ") + std::string(action.name);
        for (std::string_view operand : action.operands) list += " " + std::string(operand);
    }
    return list;
}

// Help and the version win over everything else on the line, whichever comes first; the
// command help describes is the one before it.
bool findHelp(std::span<const std::string> line, std::span<const CommandRow> commands,
              Arguments& out) {
    const CommandRow* command = nullptr;
    // A word after "--" is never help or the version, so "-- --help" reaches readWords as an
    // operand.
    for (std::size_t i = 0; i < line.size() && line[i] != kEndOfOptions; ++i) {
        if (isHelp(line[i])) {
            out.command = command;
            out.help = true;
            return true;
        }
        if (line[i] == kVersion) {
            out.version = true;
            return true;
        }
        // A value-taking global option's value is skipped, so "--driver -h" does not ask for help
        // and "--sim start" does not name the command.
        const OptionRow* global = findOption(globalOptions(), line[i]);
        if (global && global->kind != ValueKind::Flag)
            ++i;
        else if (!command)
            command = findCommand(commands, line[i]);
    }
    return false;
}

// Splits the line into the command, its words and its options, checking each option's value.
bool readWords(std::span<const std::string> line, std::span<const CommandRow> commands,
               Arguments& out, std::string& error) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const std::string& word = line[i];
        // Only the first "--" ends the options; a later "--" becomes an operand.
        if (!optionsEnded && word == kEndOfOptions) {
            optionsEnded = true;
        } else if (optionsEnded || !looksLikeOption(word)) {
            // The first plain word must be a command; every plain word after it, the action word
            // included, goes to the operands.
            if (out.command) {
                out.operands.push_back(word);
            } else if (!(out.command = findCommand(commands, word))) {
                error = "unknown command '" + word + "' (" + commandList(commands) + ")";
                return false;
            }
        } else {
            const OptionRow* option = findOption(out.command, word);
            if (!option) {
                error = "unknown option '" + word + "'";
                return false;
            }
            if (out.has(word)) {
                error = word + ": given twice";
                return false;
            }
            std::string value;
            if (option->kind != ValueKind::Flag) {
                if (i + 1 == line.size() || line[i + 1].starts_with(kEndOfOptions)) {
                    error = word + ": missing value";
                    return false;
                }
                value = line[++i];
                if (!valueFits(option->kind, value)) {
                    error = word + (option->kind == ValueKind::WholeNumber ? ": not a whole number"
                                                                           : ": not a number");
                    return false;
                }
            }
            // A flag is stored with an empty value, so has() is the only test for it.
            out.options.emplace(word, value);
        }
    }
    // Reached by an empty line or one holding only options.
    if (!out.command) {
        error = kNoCommand;
        return false;
    }
    return true;
}

// Takes the action word off the operands, then checks them and the options against its row.
bool fitAction(Arguments& out, std::string& error) {
    const CommandRow& command = *out.command;
    std::string label(command.name);
    // Relies on every row having at least one action; an empty first name means the command takes
    // no action word.
    if (command.actions.front().name.empty()) {
        out.action = &command.actions.front();
    } else {
        if (out.operands.empty()) {
            error = label + ": needs an action (" + actionList(command) + ")";
            return false;
        }
        const auto row = std::ranges::find(command.actions, out.operands.front(), &ActionRow::name);
        if (row == command.actions.end()) {
            error = label + ": unknown action '" + out.operands.front() + "' (" +
                    actionList(command) + ")";
            return false;
        }
        out.action = &*row;
        out.operands.erase(out.operands.begin());
        // Messages now name the action, e.g. "write: needs a FILE" rather than the command.
        label = row->name;
    }
    const auto& operands = out.action->operands;
    if (out.operands.size() < operands.size()) {
        // Names the first missing operand: with the row {"FILE"} and no operands, operands[0]
        // gives "needs a FILE".
        error = label + ": needs a " + std::string(operands[out.operands.size()]);
        return false;
    }
    if (out.operands.size() > operands.size()) {
        error = label + ": unexpected '" + out.operands[operands.size()] + "'";
        return false;
    }
    // An empty word names no file and no task; the device must not be touched for it.
    for (std::size_t i = 0; i < operands.size(); ++i) {
        if (out.operands[i].empty()) {
            error = label + ": empty " + std::string(operands[i]);
            return false;
        }
    }
    // Rejects an option that belongs to another action of the same command, which findOption let
    // through while the action was unknown.
    for (const auto& [name, value] : out.options) {
        if (!findOption(globalOptions(), name) && !findOption(out.action->options, name)) {
            error = label + ": takes no " + name;
            return false;
        }
    }
    for (const OptionRow& option : out.action->options) {
        if (option.required && !out.has(option.name)) {
            error = label + ": needs " + std::string(option.name) + " " + std::string(option.value);
            return false;
        }
    }
    return true;
}

}  // namespace

const std::vector<OptionRow>& globalOptions() {
    // Built once, on the first call, and shared by every later call.
    static const std::vector<OptionRow> rows = {
        {"--driver", ValueKind::Text, "DRIVER"},
        {"--sim", ValueKind::Text, "OPTIONS"},
        {"--quiet"},
        {"--progress"},
    };
    return rows;
}

std::string Arguments::text(std::string_view option) const {
    const auto given = options.find(option);
    return given == options.end() ? std::string() : given->second;
}

double Arguments::number(std::string_view option) const {
    const std::string value = text(option);
    double number = 0;
    // The parse result is ignored: a missing option leaves 0, and a value the parser checked as a
    // number always parses whole.
    std::from_chars(value.data(), value.data() + value.size(), number);
    return number;
}

bool parseArguments(std::span<const std::string> line, std::span<const CommandRow> commands,
                    Arguments& out, std::string& error) {
    // Cleared first so nothing from an earlier parse into the same object carries over.
    out = Arguments();
    if (findHelp(line, commands, out))
        return true;
    // fitAction runs only when readWords succeeded, so out.command is set when it dereferences it.
    return readWords(line, commands, out, error) && fitAction(out, error);
}

}  // namespace ziv::cli
