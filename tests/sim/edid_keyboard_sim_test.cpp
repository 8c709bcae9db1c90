// The simulated EDID EEPROM and keyboard matrix, and their simulator options.
#include <gtest/gtest.h>

#include <numeric>

#include "sim/edid_eeprom.h"
#include "sim/keyboard_matrix.h"
#include "sim/sim_config.h"

namespace ziv::sim {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Each int is narrowed to uint8_t, so byte lists can mix characters and small numbers; values
// outside 0 to 255 wrap modulo 256.
Bytes bytes(std::initializer_list<int> values) {
    Bytes b;
    for (int v : values) b.push_back(static_cast<std::uint8_t>(v));
    return b;
}

TEST(SimulatedPanel, EdidBlocksHaveHeaderExtensionCountAndChecksums) {
    const EdidImage image = simulatedPanelEdid();
    // The first eight bytes must be the fixed EDID header.
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 8),
              bytes({0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}));
    EXPECT_EQ(image[126], 1) << "one extension block follows";
    EXPECT_EQ(image[128], 0x02) << "CTA-861 extension tag";
    // Each 128-byte block must sum to a multiple of 256. Starting the sum at 0u keeps it unsigned,
    // and the largest possible sum is 128 * 255 = 32640.
    for (int block = 0; block < 2; ++block) {
        const auto* start = image.data() + 128 * block;
        EXPECT_EQ(std::accumulate(start, start + 128, 0u) % 256, 0u) << "block " << block;
    }
}

// Each case pairs an option with whether buildSimulation accepts it. edid_cut accepts 0 to 257 and
// refuses 258. edid_status needs two characters. A key's two lines must differ and lie from 1 to
// 32. In the nested F-S[@START[+HOLD[/PERIOD]]] form, HOLD needs START and PERIOD needs HOLD.
// short takes no times.
TEST(SimOptions, EdidAndKeyboardOptionsAreCheckedBeforeAnythingIsBuilt) {
    struct Case {
        const char* options;
        bool ok;
    } cases[] = {
        {"edid=absent", true},
        {"edid=protected", true},
        {"edid=blank", true},
        {"edid_cut=0", true},
        {"edid_cut=257", true},
        {"edid_noready", true},
        {"edid_nostatus", true},
        {"edid_status=XY", true},
        {"edid=gone", false},
        {"edid_cut=258", false},
        {"edid_cut=x", false},
        {"edid_status=X", false},
        {"edid_file=/no/such", false},
        {"key=3-7", true},
        {"key=3-7@100", true},
        {"key=3-7@100+50", true},
        {"key=3-7@100+50/200", true},
        {"short=30-31", true},
        {"kb_demo", true},
        {"kb_split", true},
        {"kb_nobeep", true},
        {"kb_unfinished=2", true},
        {"kb_overlong=1", true},
        {"kb_scan=5", true},
        {"kb_beep=0", true},
        {"key=3-3", false},
        {"key=0-5", false},
        {"key=5-33", false},
        {"key=3-7@x", false},
        {"key=3-7+50/40", false},
        {"key=3-7@10/200", false},
        {"key=3", false},
        {"short=1-2@5", false},
        {"kb_unfinished=0", false},
        {"kb_overlong", false},
        {"kb_scan=fast", false},
    };
    for (const auto& c : cases) {
        SimSetup setup;
        std::string error;
        // Acceptance and an empty error must agree, so every refusal carries a message and no
        // success leaves one behind.
        EXPECT_EQ(buildSimulation(c.options, setup, error), c.ok) << c.options << ": " << error;
        EXPECT_EQ(error.empty(), c.ok) << c.options;
    }
}

TEST(SimOptions, KeyOptionBuildsItsPress) {
    SimSetup setup;
    std::string error;
    ASSERT_TRUE(buildSimulation("key=3-7@100+50/200,short=1-2", setup, error)) << error;
    // The script is returned by value from the lambda, so the checks read a copy of the target's
    // press list.
    const auto script =
        setup.ziv->withTarget<KeyboardMatrix>([](const KeyboardMatrix& t) { return t.script; });
    ASSERT_EQ(script.size(), 2u);
    EXPECT_EQ(script[0].first, 3);
    EXPECT_EQ(script[0].second, 7);
    EXPECT_EQ(script[0].start, 100ms);
    EXPECT_EQ(script[0].hold, std::optional(50ms));
    EXPECT_EQ(script[0].period, 200ms);
    // short=1-2 adds a press that starts at 0 and has no hold, so it stays connected from the
    // start.
    EXPECT_EQ(script[1].start, 0ms);
    EXPECT_EQ(script[1].hold, std::nullopt);
}

// once is connected in [100, 150) ms. repeated starts again every 200 ms: at 310, (310 - 100) %
// 200 = 10 < 50, so it is connected; at 360 the offset is 60, so it is not; at 500 the offset is
// 0, so it is. held has no hold and stays connected from 100 ms on.
TEST(KeyboardMatrixScript, PressesOverTime) {
    KeyPress once;
    once.first = 3;
    once.second = 7;
    once.start = 100ms;
    once.hold = 50ms;
    KeyPress repeated = once;
    repeated.period = 200ms;
    KeyPress held = once;
    held.hold.reset();
    struct Case {
        const KeyPress& press;
        std::chrono::milliseconds at;
        bool connected;
    } cases[] = {
        {once, 99ms, false},      {once, 100ms, true},     {once, 149ms, true},
        {once, 150ms, false},     {once, 310ms, false},    {repeated, 310ms, true},
        {repeated, 360ms, false}, {repeated, 500ms, true}, {held, 99ms, false},
        {held, 100ms, true},      {held, 100000ms, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.press.connectedAt(c.at), c.connected) << c.at.count() << " ms";
}

TEST(KeyboardMatrixScript, FramesReportEachConnectionFromBothLines) {
    KeyboardMatrix m;
    // With no presses, the frame is only its closing '&'.
    EXPECT_EQ(m.frameAt(0ms), bytes({'&'}));
    KeyPress a;
    a.first = 3;
    a.second = 7;
    KeyPress b;
    b.first = 9;
    b.second = 3;
    m.script = {a, b};
    EXPECT_EQ(m.frameAt(0ms), bytes({'>', 3, 7, 9, '>', 7, 3, '>', 9, 3, '&'}));
}

}  // namespace
}  // namespace ziv::sim
