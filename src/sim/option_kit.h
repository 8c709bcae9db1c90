#pragma once
// The kit every simulator option is made with. An option is one row: its key, its help
// lines and how its value is read. Values are whole numbers (decimal, or hexadecimal after
// 0x) within bounds, words from a list, a fault at block K of a pass ("read:K", "write:K",
// ...), or a form of the row's own; a flag takes no value. What an option sets goes into
// the plan, most of it as a change to one target in the ZIV's typed storage (onTarget),
// made once the ZIV is built. The error texts and the help come from the same rows.

#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "sim/sim_flash.h"
#include "sim/sim_ziv.h"

namespace ziv::sim {

struct OptionText {
    std::string key;
    std::string value;
    bool hasValue = false;
};

// The machine the options describe; nothing is built until every option has been read.
struct SimPlan {
    std::uint32_t devices = 1;
    std::uint32_t zivIndex = 0;
    std::string identity;
    bool listFails = false;
    std::vector<std::uint32_t> noOpen;
    bool silent = false;
    bool junk = false;
    std::vector<std::function<void(SimZiv&)>> zivSetup;  // in the order of the options
};

// One help entry: "kb90lost=PASS:K" and what it does, '\n' between its lines.
struct HelpLine {
    std::string usage;
    std::string text;
};

struct OptionRow {
    std::string key;
    std::vector<HelpLine> help;
    // Reads the value into the plan; false with `error` set when the value is wrong.
    std::function<bool(const OptionText&, SimPlan&, std::string& error)> apply;
};
using OptionRows = std::vector<OptionRow>;

// A change to the target of type T, queued for the ZIV: fits any row, with the row's value
// after the target, e.g. onTarget<Kb90Chip>([](Kb90Chip& chip, std::uint32_t v) { ... }).
template <class T, class Change>
auto onTarget(Change change) {
    return [change](SimPlan& plan, const auto&... value) {
        plan.zivSetup.push_back([change, value...](SimZiv& ziv) {
            ziv.withTarget<T>([&](T& target) { change(target, value...); });
        });
    };
}

// ---- values ----

inline constexpr std::uint32_t kNoUpperBound = std::numeric_limits<std::uint32_t>::max();

// A whole number in decimal or, after 0x, in hexadecimal; nothing else around it.
bool parseNumber(const std::string& text, std::uint32_t& out);

// `noun` names what the number is ("a flash address"); the error text adds the bounds
// ("from 0 to 131071", "from 1", or nothing when any number goes).
struct NumberRange {
    std::string noun;
    std::uint32_t min = 0;
    std::uint32_t max = kNoUpperBound;
    bool contains(std::uint32_t n) const { return n >= min && n <= max; }
    std::string describe() const;
};

// The word of each pass in an option: "read", "write", "verify", "erase", "blank".
const char* passWord(FlashPass pass);

// "PASS:K" with PASS one of `passes` and K from 1 to `blocks`.
bool parsePassFault(const std::string& text, std::span<const FlashPass> passes,
                    std::uint32_t blocks, FlashBlockFault& out);
// "read:K, write:K or verify:K with K from 1 to 512"
std::string describePassFault(std::span<const FlashPass> passes, std::uint32_t blocks);

// "option 'KEY' needs WHAT"
std::string needsText(const std::string& key, const std::string& what);

// ---- rows ----

using PlanChange = std::function<void(SimPlan&)>;

OptionRow flagOption(std::string key, std::string help, PlanChange change);

OptionRow numberOption(std::string key, std::string valueName, std::string help, NumberRange range,
                       std::function<void(SimPlan&, std::uint32_t)> change);

// "KEY=US": the time the flash of target T takes per block of one kind, from 0 to `longestUs`.
template <class T>
OptionRow flashTimeOption(std::string key, std::string help, std::uint32_t longestUs,
                          SimFlash T::*flash, std::chrono::microseconds FlashBlockTimes::*time) {
    return numberOption(std::move(key), "US", std::move(help), {"microseconds", 0, longestUs},
                        onTarget<T>([flash, time](T& target, std::uint32_t us) {
                            (target.*flash).times.*time = std::chrono::microseconds(us);
                        }));
}

struct Choice {
    std::string word;
    PlanChange change;
    std::string help;  // a help line of its own; empty when the row's help covers it
};
// One of a list of words. With `help` the row has one help line ("key=a|b|c"), without it
// one line per word.
OptionRow choiceOption(std::string key, std::string help, std::vector<Choice> choices);

OptionRow passFaultOption(std::string key, std::string help, std::vector<FlashPass> passes,
                          std::uint32_t blocks,
                          std::function<void(SimPlan&, FlashBlockFault)> change);

// A value of the row's own form: `read` takes it into the plan or returns false; the error
// is then "option 'KEY' needs WHAT", unless `read` has set one of its own. `read` sees an
// empty value when the option has none.
using ValueReader = std::function<bool(const OptionText&, SimPlan&, std::string& error)>;
OptionRow valueOption(std::string key, std::string valueName, std::string help, std::string what,
                      ValueReader read);

// A group of rows in the help: a heading (may be empty) over the rows' lines.
std::string optionsHelp(const std::string& heading, std::span<const OptionRow> rows);
// One entry as the help shows it, the text starting in one column, its further lines under it.
std::string helpEntry(const HelpLine& line);

}  // namespace ziv::sim
