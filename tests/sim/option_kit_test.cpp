// The option kit: how values are read, the error texts, and the help made from the rows.
#include "sim/option_kit.h"

#include <gtest/gtest.h>

#include <set>

#include "sim/ene_kb90.h"
#include "sim/m88_bootloader.h"
#include "sim/sim_config.h"

namespace ziv::sim {
namespace {

// Every option text goes through the one entry the programs use; a bad one builds nothing.
TEST(OptionKit, OptionTextsAndTheirErrors) {
    // One row per option text, with the exact error buildSimulation must report for it.
    struct Case {
        const char* options;
        // For a refusal the whole text is compared, so changing an error message means changing
        // these cases.
        const char* error;  // empty: accepted
    } cases[] = {
        // numbers: decimal or 0x hexadecimal, within the row's bounds
        {"kb90version=254", ""},
        {"kb90version=0xFE", ""},
        {"kb90version=0XfE", ""},
        {"kb90version=255", "option 'kb90version' needs a number from 0 to 254"},
        {"kb90version=0xFF", "option 'kb90version' needs a number from 0 to 254"},
        {"kb90version=0x", "option 'kb90version' needs a number from 0 to 254"},
        {"kb90version=", "option 'kb90version' needs a number from 0 to 254"},
        {"kb90version", "option 'kb90version' needs a number from 0 to 254"},
        {"kb90version=+3", "option 'kb90version' needs a number from 0 to 254"},
        {"kb90version= 3", "option 'kb90version' needs a number from 0 to 254"},
        {"kb90version=3x", "option 'kb90version' needs a number from 0 to 254"},
        {"kb90badbyte=131071", ""},
        {"kb90badbyte=131072", "option 'kb90badbyte' needs a flash address from 0 to 131071"},
        {"kb90readus=1000000", ""},
        {"kb90readus=-1", "option 'kb90readus' needs microseconds from 0 to 1000000"},
        {"devices=0x2,ziv=1", ""},
        {"devices=2,ziv=2", "option 'ziv' must name one of the devices"},
        {"devices=4294967296", "option 'devices' needs a whole number from 0 to 32"},
        // what a bench could have, no more: a huge machine would eat the memory
        {"devices=32,ziv=31,noopen=31", ""},
        {"devices=9999999", "option 'devices' needs a whole number from 0 to 32"},
        {"ziv=32", "option 'ziv' needs a whole number from 0 to 31"},
        {"noopen=32", "option 'noopen' needs a whole number from 0 to 31"},
        {"refuse=65535,stall=65535", ""},
        {"stall=65536", "option 'stall' needs a whole number from 0 to 65535"},
        {"kb_unfinished=43200000,kb_overlong=1,kb_scan=1000,kb_beep=0", ""},
        {"kb_overlong=43200001", "option 'kb_overlong' needs a scan number from 1 to 43200000"},
        {"kb_beep=1001", "option 'kb_beep' needs a time in milliseconds from 0 to 1000"},
        {"key=1-2@86400000+86400000", ""},
        {"key=1-2@86400001",
         "option 'key' needs F-S[@START[+HOLD[/PERIOD]]] with lines from 1 to 32 and times up "
         "to 86400000 ms"},
        {"key=1-2@0+1/4294967295",
         "option 'key' needs F-S[@START[+HOLD[/PERIOD]]] with lines from 1 to 32 and times up "
         "to 86400000 ms"},
        {"reset=60000", ""},
        {"reset=60001", "option 'reset' needs a delay in milliseconds from 0 to 60000 or 'never'"},
        {"greeting=1", ""},
        {"greeting=33", "option 'greeting' needs a length from 1 to 32"},
        {"kb_unfinished=0", "option 'kb_unfinished' needs a scan number from 1 to 43200000"},
        {"kb_scan=fast", "option 'kb_scan' needs a time in milliseconds from 0 to 1000"},
        // flags take no value
        {"kb90nochip", ""},
        {"kb90nochip=1", "option 'kb90nochip' takes no value"},
        {"silent=yes", "option 'silent' takes no value"},
        {"edid_noready=", "option 'edid_noready' takes no value"},
        // faults at block K of a pass
        {"kb90lost=read:1", ""},
        {"kb90silent=verify:0x200", ""},
        {"kb90lost=read:0",
         "option 'kb90lost' needs read:K, write:K or verify:K with K from 1 to 512"},
        {"kb90lost=write:513",
         "option 'kb90lost' needs read:K, write:K or verify:K with K from 1 to 512"},
        {"kb90lost=erase:3",
         "option 'kb90lost' needs read:K, write:K or verify:K with K from 1 to 512"},
        {"kb90silent=verify:",
         "option 'kb90silent' needs read:K, write:K or verify:K with K from 1 to 512"},
        {"kb90silent=verify",
         "option 'kb90silent' needs read:K, write:K or verify:K with K from 1 to 512"},
        // words from a list
        {"zentab=3132", ""},
        {"zentab=left", "option 'zentab' needs 12, 3132, none or both"},
        {"zentab", "option 'zentab' needs 12, 3132, none or both"},
        {"edid=gone", "option 'edid' needs absent, protected or blank"},
        // forms of the row's own
        {"reset=never", ""},
        {"reset=0x10", ""},
        {"reset=soon", "option 'reset' needs a delay in milliseconds from 0 to 60000 or 'never'"},
        {"identity", "option 'identity' needs a text"},
        {"edid_status=X", "option 'edid_status' needs two characters"},
        {"edid_file", "option 'edid_file' needs a file name"},
        {"edid_file=/no/such", "option 'edid_file': cannot open '/no/such'"},
        {"short=1-2@5", "option 'short' needs F-S"},
        // the first bad option stops the rest
        {"kb90nochip,kb90version=300,zentab=left",
         "option 'kb90version' needs a number from 0 to 254"},
        {"frobnicate=3", "unknown simulator option 'frobnicate=3'"},
        {"kb90", "unknown simulator option 'kb90'"},
    };
    // Each case builds into a fresh setup, so one case's state never carries over to the next.
    for (const auto& c : cases) {
        SimSetup setup;
        std::string error;
        const bool ok = buildSimulation(c.options, setup, error);
        // Success must match an empty expected error exactly, and the setup's driver must be set
        // only when the text was accepted.
        EXPECT_EQ(ok, *c.error == '\0') << c.options;
        EXPECT_EQ(error, c.error) << c.options;
        EXPECT_EQ(setup.driver == nullptr, !ok) << c.options;
    }
}

// Every option that takes a number has a bound a real bench could have: the largest number
// there is is refused, and the error names the option. A 32-bit JTAG ID may be anything.
TEST(OptionKit, NoOptionTakesAnyNumber) {
    // identity and nuvid may take any value. Rows whose first usage has no '=' are flags, so both
    // kinds are skipped.
    const std::set<std::string> anyValue = {"identity", "nuvid"};
    for (const OptionGroup& group : optionGroups()) {
        for (const OptionRow& row : group.rows()) {
            if (anyValue.contains(row.key) || row.help.front().usage.find('=') == std::string::npos)
                continue;
            // The huge values come in the shapes a row might parse: plain decimal, hexadecimal, a
            // pass with K, a key with times, and a line pair. Whatever shape a row reads, one of
            // them reaches its bound check with 4294967295.
            for (const char* huge : {"4294967295", "0xFFFFFFFF", "read:4294967295",
                                     "1-2@4294967295", "4294967295-1"}) {
                const std::string option = row.key + "=" + huge;
                SimSetup setup;
                std::string error;
                EXPECT_FALSE(buildSimulation(option, setup, error)) << option;
                // The error must start by naming the row, even when the value's shape is wrong for
                // that row.
                EXPECT_TRUE(error.starts_with("option '" + row.key + "'"))
                    << option << ": " << error;
            }
        }
    }
}

TEST(OptionKit, ValuesReachTheirTargetsInTheOrderGiven) {
    SimSetup s;
    std::string error;
    // kb90lost is given twice, and the hexadecimal values decode as 0x100 = 256, 0x20 = 32 ms and
    // 0x10 = 16.
    ASSERT_TRUE(buildSimulation(
        "kb90badbyte=0x100,kb90lost=read:3,kb90lost=write:5,reset=0x20,greeting=0x10", s, error))
        << error;
    const Kb90Chip chip = s.ziv->withTarget<Kb90Chip>([](const Kb90Chip& t) { return t; });
    EXPECT_EQ(chip.flash.badByteAt, 0x100u);
    // Options are applied left to right, so the later write:5 replaces read:3.
    EXPECT_EQ(chip.flash.lostAt, (FlashBlockFault{FlashPass::Write, 5})) << "the last one holds";
    EXPECT_EQ(s.ziv->withTarget<ResetButton>([](const ResetButton& t) { return t.delay; }),
              std::chrono::milliseconds(32));
    EXPECT_EQ(s.ziv->withTarget<BootloaderFaults>(
                  [](const BootloaderFaults& t) { return t.greetingLength; }),
              16u);
}

// The passes a flash family can name; each family's row picks the ones it has.
TEST(OptionKit, PassFaultRowTakesOnlyItsPasses) {
    // The row knows only the erase and blank passes, with K from 1 to 8. Its callback records the
    // fault it parsed, so the test can see what apply passed on.
    FlashBlockFault seen;
    const OptionRow row = passFaultOption("lost", "help", {FlashPass::Erase, FlashPass::BlankCheck},
                                          8, [&seen](SimPlan&, FlashBlockFault f) { seen = f; });
    struct Case {
        const char* value;
        bool ok;
        FlashBlockFault fault;
    } cases[] = {
        {"erase:1", true, {FlashPass::Erase, 1}},
        {"blank:8", true, {FlashPass::BlankCheck, 8}},
        {"blank:0x8", true, {FlashPass::BlankCheck, 8}},
        {"blank:9", false, {}},
        {"read:1", false, {}},
        {"erase:1:2", false, {}},
        {":1", false, {}},
    };
    for (const auto& c : cases) {
        SimPlan plan;
        std::string error;
        // seen is cleared first, so a refused value cannot pass on a fault left by an earlier
        // case.
        seen = {};
        // Refused values include a third field (erase:1:2), an empty pass name (:1), a pass the
        // row lacks (read) and a K over 8. blank:0x8 shows that K may be hexadecimal.
        EXPECT_EQ(row.apply({"lost", c.value, true}, plan, error), c.ok) << c.value;
        if (c.ok)
            EXPECT_EQ(seen, c.fault) << c.value;
        else
            EXPECT_EQ(error, "option 'lost' needs erase:K or blank:K with K from 1 to 8");
    }
}

TEST(OptionKit, HelpTextStartsInOneColumnAndContinuesUnderIt) {
    // devices=N is padded so its help starts at column 17. edid=protected ends at column 16, so a
    // single space is left.
    EXPECT_EQ(helpEntry({"devices=N", "FTDI devices"}), "  devices=N      FTDI devices\n");
    EXPECT_EQ(helpEntry({"edid=protected", "on"}), "  edid=protected on\n");
    // A usage too long for the column pushes the first help line out. Later help lines still start
    // at the shared column.
    EXPECT_EQ(helpEntry({"kb_unfinished=N", "scan N\nnever ends"}),
              "  kb_unfinished=N  scan N\n                 never ends\n");
    // The edid choices each have their own help, so each gets its own line. The zentab choices
    // have none, so they join with '|' in one usage line that carries the row's help.
    const OptionRows rows = {
        choiceOption("edid", "", {{"absent", {}, "none"}, {"blank", {}, "0xFF"}}),
        choiceOption("zentab", "the answer", {{"12", {}, ""}, {"none", {}, ""}}),
    };
    // The group title comes first, on a line of its own, before the rows in order.
    EXPECT_EQ(optionsHelp("EDID:", rows),
              "EDID:\n"
              "  edid=absent    none\n"
              "  edid=blank     0xFF\n"
              "  zentab=12|none the answer\n");
}

// A key in two groups would shadow the later one, and an option without help is unknown to
// the user.
TEST(OptionKit, EveryKeyIsUniqueAndInTheHelp) {
    // Keys are collected over all groups, so a key repeated in any two groups fails the insert.
    std::set<std::string> keys;
    const std::string help = simOptionsHelp();
    for (const OptionGroup& group : optionGroups()) {
        for (const OptionRow& row : group.rows()) {
            EXPECT_TRUE(keys.insert(row.key).second) << row.key;
            ASSERT_FALSE(row.help.empty()) << row.key;
            for (const HelpLine& line : row.help) {
                // Each usage must start with its key and appear in simOptionsHelp, set off by two
                // leading spaces and one trailing space.
                EXPECT_TRUE(line.usage.starts_with(row.key)) << line.usage;
                EXPECT_NE(help.find("  " + line.usage + " "), std::string::npos) << line.usage;
            }
        }
    }
    // The lower bound keeps the loop from passing with nothing to check if optionGroups() came
    // back short or empty.
    EXPECT_GE(keys.size(), 30u);
}

}  // namespace
}  // namespace ziv::sim
