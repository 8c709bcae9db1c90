#pragma once
// ziv-cli's command line. Each command's row says which actions, operands and options it
// takes; one parser checks the whole line against the rows before any driver is made, so a
// mistyped line never reaches a device. A new family adds one row.

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ziv::cli {

struct CommandContext;
using CommandFunction = int (*)(CommandContext&);

enum class ValueKind {
    Flag,         // takes no value
    WholeNumber,  // e.g. --entry 3
    Number,       // e.g. --seconds 0.5
    Text,         // e.g. --driver serial:/dev/ttyUSB0
};

struct OptionRow {
    std::string_view name;  // with its dashes: "--seconds"
    ValueKind kind = ValueKind::Flag;
    std::string_view value = {};  // the value's name in messages: "S"
    bool required = false;
};

struct ActionRow {
    std::string_view name = {};                   // empty: the command takes no action word
    std::vector<std::string_view> operands = {};  // their names in messages: "FILE"
    std::vector<OptionRow> options = {};
};

struct CommandRow {
    std::string_view name;
    std::string_view usage;
    std::vector<ActionRow> actions;  // at least one
    CommandFunction run;
};

// The tool's own options, taken anywhere on the line.
const std::vector<OptionRow>& globalOptions();

struct Arguments {
    const CommandRow* command = nullptr;
    const ActionRow* action = nullptr;
    std::vector<std::string> operands;  // after the action word
    // Every option given, by name; a flag's value is empty.
    std::map<std::string, std::string, std::less<>> options;
    // --help or -h was on the line: `command` is the one named before it, if any, and
    // nothing else was checked.
    bool help = false;
    // --version was on the line (before any --help): nothing else was checked.
    bool version = false;

    bool has(std::string_view option) const { return options.contains(option); }
    // Empty when the option was not given.
    std::string text(std::string_view option) const;
    // The value of a number option the parser accepted; 0 when it was not given.
    double number(std::string_view option) const;
};

// The operand that names a file; the result line reports it with its size.
inline constexpr std::string_view kFileOperand = "FILE";

// The error of a line that names no command.
inline constexpr std::string_view kNoCommand = "no command";

// True with `out` filled when the line fits a row (or asks for help); otherwise false with
// `error` saying what is wrong and `out.command` the command named, if any.
bool parseArguments(std::span<const std::string> line, std::span<const CommandRow> commands,
                    Arguments& out, std::string& error);

}  // namespace ziv::cli
