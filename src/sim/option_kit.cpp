/*
 * Turns option texts into changes to a SimPlan, and builds the help from the same rows. Each row
 * maker returns an OptionRow whose apply lambda captures the key and that row's own checks. The
 * lambda parses the value and, on success, calls the change. On failure it fills `error` through
 * needsText from the same range, word list or pass forms that the help shows. parseNumber and
 * parsePassFault are the shared parsers, and helpEntry lays each help line out so its text starts
 * in one column.
 */
#include "sim/option_kit.h"

#include <charconv>

namespace ziv::sim {

namespace {

// Where the help texts start; a longer usage is followed by two spaces instead.
constexpr std::size_t kHelpColumn = 17;
// Each entry starts with this indent, and the indent counts toward the 17 columns before the text.
constexpr char kHelpIndent[] = "  ";

// A flag has no value name, so its usage is the bare key; a number row gives e.g. "nuvid=ID".
std::string usageOf(const std::string& key, const std::string& valueName) {
    return valueName.empty() ? key : key + "=" + valueName;
}

// "a, b or c"
std::string listOf(const std::vector<std::string>& words) {
    // Worked example for ["read", "write", "verify"]: i=0 adds "read", i=1 is not last so ",
    // write" is added, i=2 is last so " or verify" is added. One word yields just that word, and
    // an empty list yields "".
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    return text;
}

}  // namespace

bool parseNumber(const std::string& text, std::uint32_t& out) {
    // Hex needs more than the two prefix characters. So a bare "0x" is read in base 10, where
    // from_chars stops at the 'x' and the end check fails. "0x1F" starts reading at "1F" in base
    // 16 and gives 31.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* first = text.data() + (hex ? 2 : 0);
    const char* last = text.data() + text.size();
    if (first == last)
        return false;
    const auto [p, ec] = std::from_chars(first, last, out, hex ? 16 : 10);
    // errc() rejects texts that start with no digit, and values above 0xFFFFFFFF (out of range). p
    // == last rejects trailing characters, as in "12k".
    return ec == std::errc() && p == last;
}

std::string NumberRange::describe() const {
    // With an upper bound the text reads e.g. "a page commit from 1 to 512". With only a lower
    // bound above 0 it reads "... from 1". With neither bound it is the noun alone.
    if (max != kNoUpperBound)
        return noun + " from " + std::to_string(min) + " to " + std::to_string(max);
    return min > 0 ? noun + " from " + std::to_string(min) : noun;
}

const char* passWord(FlashPass pass) {
    switch (pass) {
        case FlashPass::Read:
            return "read";
        case FlashPass::Write:
            return "write";
        case FlashPass::Verify:
            return "verify";
        case FlashPass::Erase:
            return "erase";
        case FlashPass::BlankCheck:
            return "blank";
    }
    // Reached only for a value not named in the switch, which then gets an empty word.
    return "";
}

bool parsePassFault(const std::string& text, std::span<const FlashPass> passes,
                    std::uint32_t blocks, FlashBlockFault& out) {
    // The text is split at its first colon: "write:7" gives the word "write" and the number text
    // "7". A text without a colon is refused.
    const auto colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    const std::string word = text.substr(0, colon);
    // Only the row's own passes count. Once a word matches, a bad K fails at once instead of
    // trying the remaining passes.
    for (FlashPass pass : passes) {
        if (word != passWord(pass))
            continue;
        std::uint32_t block = 0;
        // K counts from 1 and is bounded by `blocks`. With 512, "read:0" and "read:513" fail,
        // while "read:0x10" gives block 16.
        if (!parseNumber(text.substr(colon + 1), block) || block < 1 || block > blocks)
            return false;
        out = {pass, block};
        return true;
    }
    return false;
}

std::string describePassFault(std::span<const FlashPass> passes, std::uint32_t blocks) {
    std::vector<std::string> forms;
    for (FlashPass pass : passes) forms.push_back(std::string(passWord(pass)) + ":K");
    return listOf(forms) + " with K from 1 to " + std::to_string(blocks);
}

std::string needsText(const std::string& key, const std::string& what) {
    return "option '" + key + "' needs " + what;
}

OptionRow flagOption(std::string key, std::string help, PlanChange change) {
    // The help usage of a flag is the bare key, with no "=VALUE".
    OptionRow row{key, {{key, std::move(help)}}, {}};
    row.apply = [key, change = std::move(change)](const OptionText& o, SimPlan& plan,
                                                  std::string& error) {
        // "silent=1" and even "silent=" are refused: a flag is set only by its bare key.
        if (o.hasValue) {
            error = "option '" + key + "' takes no value";
            return false;
        }
        change(plan);
        return true;
    };
    return row;
}

OptionRow numberOption(std::string key, std::string valueName, std::string help, NumberRange range,
                       std::function<void(SimPlan&, std::uint32_t)> change) {
    OptionRow row{key, {{usageOf(key, valueName), std::move(help)}}, {}};
    row.apply = [key, range = std::move(range), change = std::move(change)](
                    const OptionText& o, SimPlan& plan, std::string& error) {
        std::uint32_t n = 0;
        // A missing value, unreadable text and an out-of-range number all give the same message,
        // e.g. "option 'nuvcrc' needs a page commit from 1 to 512".
        if (!o.hasValue || !parseNumber(o.value, n) || !range.contains(n)) {
            error = needsText(key, range.describe());
            return false;
        }
        change(plan, n);
        return true;
    };
    return row;
}

OptionRow choiceOption(std::string key, std::string help, std::vector<Choice> choices) {
    std::vector<std::string> words;
    for (const Choice& c : choices) words.push_back(c.word);
    OptionRow row{key, {}, {}};
    // Without a row help, each choice's own help line is listed as "key=word". With a row help,
    // the words are joined with '|' into one usage line.
    if (help.empty()) {
        for (const Choice& c : choices) row.help.push_back({key + "=" + c.word, c.help});
    } else {
        std::string usage;
        for (const auto& w : words) usage += (usage.empty() ? "" : "|") + w;
        row.help.push_back({key + "=" + usage, std::move(help)});
    }
    // The words are joined once, when the row is made, so the error lists every word as "a, b or
    // c".
    row.apply = [key, what = listOf(words), choices = std::move(choices)](
                    const OptionText& o, SimPlan& plan, std::string& error) {
        for (const Choice& c : choices) {
            // Matching is exact and case-sensitive, and the first choice with the word wins. A
            // missing value matches nothing and falls through to the error.
            if (o.hasValue && o.value == c.word) {
                c.change(plan);
                return true;
            }
        }
        error = needsText(key, what);
        return false;
    };
    return row;
}

OptionRow passFaultOption(std::string key, std::string help, std::vector<FlashPass> passes,
                          std::uint32_t blocks,
                          std::function<void(SimPlan&, FlashBlockFault)> change) {
    // A single usage line, "key=PASS:K"; the accepted passes and the bound on K appear only in the
    // error text.
    OptionRow row{key, {{key + "=PASS:K", std::move(help)}}, {}};
    row.apply = [key, passes = std::move(passes), blocks, change = std::move(change)](
                    const OptionText& o, SimPlan& plan, std::string& error) {
        FlashBlockFault fault;
        if (!o.hasValue || !parsePassFault(o.value, passes, blocks, fault)) {
            error = needsText(key, describePassFault(passes, blocks));
            return false;
        }
        change(plan, fault);
        return true;
    };
    return row;
}

OptionRow valueOption(std::string key, std::string valueName, std::string help, std::string what,
                      ValueReader read) {
    OptionRow row{key, {{usageOf(key, valueName), std::move(help)}}, {}};
    row.apply = [key, what = std::move(what), read = std::move(read)](
                    const OptionText& o, SimPlan& plan, std::string& error) {
        // `read` may set its own error text; the generic "needs WHAT" text is used only when
        // `error` is still empty.
        if (read(o, plan, error))
            return true;
        if (error.empty())
            error = needsText(key, what);
        return false;
    };
    return row;
}

std::string helpEntry(const HelpLine& line) {
    // Worked example: "  nuvid=ID" is 10 characters, so 7 spaces pad it to column 17. "
    // nuvsilent=PASS:K" is 18 characters, so two spaces follow it instead.
    std::string text = kHelpIndent + line.usage;
    const std::string indent(kHelpColumn, ' ');
    text += text.size() < kHelpColumn ? std::string(kHelpColumn - text.size(), ' ') : "  ";
    // After each '\n' in the help text, 17 spaces are added so that further lines line up under
    // the first line's text.
    for (char c : line.text) {
        text += c;
        if (c == '\n')
            text += indent;
    }
    return text + '\n';
}

std::string optionsHelp(const std::string& heading, std::span<const OptionRow> rows) {
    // An empty heading adds no line, so that group's entries follow straight after the previous
    // group's.
    std::string text = heading.empty() ? std::string() : heading + '\n';
    for (const OptionRow& row : rows)
        for (const HelpLine& line : row.help) text += helpEntry(line);
    return text;
}

}  // namespace ziv::sim
