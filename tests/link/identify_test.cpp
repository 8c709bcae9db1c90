/*
 * These tests cover identifyProgrammer and the identity-text helpers against the simulated driver.
 * Each test builds a simulation from an option string, attaches a ProgrammerLink to its driver and
 * identifies with a recording message sink. It then checks the result, the memo lines, which
 * simulated devices were opened and left open, and the serial settings the simulated ZIV saw.
 * Devices are probed from the highest index down, and each probe sends the single byte 0x42. A
 * variant accepts an identity when that identity contains the variant's word.
 */
#include "link/identify.h"

#include <gtest/gtest.h>

#include "sim/firmware.h"
#include "sim/sim_config.h"
#include "support/recorder.h"

namespace ziv {
namespace {

using sim::SimSetup;
using test::Recorder;
using test::RecordingMessages;

// A bad option string fails the expectation, but the setup is still returned, so later checks
// report the fault.
SimSetup simulate(const std::string& options) {
    SimSetup setup;
    std::string error;
    EXPECT_TRUE(sim::buildSimulation(options, setup, error)) << error;
    return setup;
}

// ASCII digits, letters, '.' and '_' are kept; every other byte becomes a space. The cases include
// '@', '[', '`', '{' and '/', which sit just outside those ranges.
TEST(IdentityChar, KeepsDigitsLettersDotAndUnderscoreOnly) {
    struct Case {
        std::uint8_t byte;
        const char* shown;
    } cases[] = {{'0', "0"},  {'9', "9"}, {'A', "A"}, {'Z', "Z"}, {'a', "a"},  {'z', "z"},
                 {'.', "."},  {'_', "_"}, {'-', " "}, {' ', " "}, {'\r', " "}, {0x00, " "},
                 {0xFF, " "}, {'@', " "}, {'[', " "}, {'`', " "}, {'{', " "},  {'/', " "}};
    // The byte is printed as a number so that control bytes can be read in a failure message.
    for (const auto& c : cases) EXPECT_EQ(toIdentityChar(c.byte), c.shown) << int(c.byte);
    const std::uint8_t answer[] = {'V', '4', '2', '\r', '\n'};
    // CR and LF each become a space, giving two trailing spaces.
    EXPECT_EQ(identityFromBytes(answer), "V42  ");
}

// Which variants accept which identities; the test is always "contains", never equality.
TEST(IdentifyProgrammer, AcceptsByVariantWord) {
    // Kb90 accepts "xxENE_EDID_KBv2" because "ENE_EDID_KB" appears inside it. Mec16 accepts any
    // identity at all.
    struct Case {
        LinkVariant variant;
        const char* identity;
        IdentifyResult expected;
    } cases[] = {
        {LinkVariant::Kb90, "xxENE_EDID_KBv2", IdentifyResult::Ready},
        {LinkVariant::Edid, "ENE_EDID_KB", IdentifyResult::Ready},
        {LinkVariant::Keyboard, "ENE_EDID_KB", IdentifyResult::Ready},
        {LinkVariant::Kb90, "NPCE", IdentifyResult::WrongFirmware},
        {LinkVariant::Ite, "ITE2", IdentifyResult::Ready},
        {LinkVariant::Ite, "M328_EPM240_v19", IdentifyResult::Ready},
        {LinkVariant::Ite, "NPCE", IdentifyResult::WrongFirmware},
        {LinkVariant::Npce, "M88_NPCE288", IdentifyResult::Ready},
        {LinkVariant::NuvotonJtag, "M328_EPM240_v19", IdentifyResult::Ready},
        {LinkVariant::NuvotonJtag, "NPCE", IdentifyResult::Ready},
        {LinkVariant::NuvotonJtag, "ITE2", IdentifyResult::WrongFirmware},
        {LinkVariant::Mec16, "anything at all", IdentifyResult::Ready},
    };
    for (const auto& c : cases) {
        auto s = simulate(std::string("identity=") + c.identity);
        ProgrammerLink link(*s.driver, 64);
        Recorder r;
        RecordingMessages m(r);
        EXPECT_EQ(identifyProgrammer(link, c.variant, m), c.expected) << c.identity;
        // The link stays open only on Ready; a wrong firmware leaves it closed.
        EXPECT_EQ(link.isOpen(), c.expected == IdentifyResult::Ready) << c.identity;
    }
}

TEST(IdentifyProgrammer, MessagesInOrder) {
    struct Case {
        const char* options;
        LinkVariant variant;
        std::vector<std::string> memo;
    } cases[] = {
        {"devices=0", LinkVariant::Kb90, {"VCOM port is not found on the machine!"}},
        {"listfail", LinkVariant::Kb90, {"I can not get a list of VCOM ports"}},
        {"identity=ENE_EDID_KB",
         LinkVariant::Kb90,
         {"Number of VCOM ports found on the machine: 1", "Version FW -> ENE_EDID_KB",
          "Communication with programmer installed."}},
        {"identity=ITE2",
         LinkVariant::Kb90,
         {"Number of VCOM ports found on the machine: 1", "Version FW -> ITE2",
          "It is necessary to update the firmware programmer!"}},
        {"silent",
         LinkVariant::Edid,
         {"Number of VCOM ports found on the machine: 1",
          "-->  The programmer is not found or does not respond"}},
        {"silent",
         LinkVariant::Npce,
         {"Number of VCOM ports found on the machine: 1",
          "The programmer is not found or does not respond"}},
        // The MEC16xx form writes neither the count nor the success line.
        {"identity=V42", LinkVariant::Mec16, {"Version FW -> V42"}},
        {"identity=NPCE",
         LinkVariant::NuvotonJtag,
         {"Version FW -> NPCE", "Communication with programmer installed."}},
        // The keyboard window writes nothing at all.
        {"identity=ITE2", LinkVariant::Keyboard, {}},
        {"devices=0", LinkVariant::Keyboard, {}},
    };
    for (const auto& c : cases) {
        auto s = simulate(c.options);
        ProgrammerLink link(*s.driver, 64);
        Recorder r;
        RecordingMessages m(r);
        // The result is ignored here; only the memo lines are compared.
        identifyProgrammer(link, c.variant, m);
        EXPECT_EQ(r.linesOf("memo:"), c.memo) << c.options;
    }
}

// Passing false makes the Nuvoton JTAG form write no lines at all, although it still reports
// Ready.
TEST(IdentifyProgrammer, QuietNuvotonJtagFormLeavesOutIdentityAndSuccess) {
    auto s = simulate("identity=NPCE");
    ProgrammerLink link(*s.driver, 64);
    Recorder r;
    RecordingMessages m(r);
    EXPECT_EQ(identifyProgrammer(link, LinkVariant::NuvotonJtag, m, false), IdentifyResult::Ready);
    EXPECT_TRUE(r.lines().empty());
}

TEST(IdentifyProgrammer, IteWritesRussianAndEnglishIdentityLines) {
    // Overriding identityLine replaces the "Version FW ->" memo line for the ITE variant; the
    // other lines still arrive through addLine and go to both memos.
    struct TwoMemos final : LinkMessages {
        Recorder& r;
        explicit TwoMemos(Recorder& rec) : r(rec) {}
        void addLine(const std::string& l) override {
            r.add("ru:" + l);
            r.add("en:" + l);
        }
        void identityLine(const std::string& id) override {
            r.add("ru:Версия FW программатора -> " + id);
            r.add("en:Programmer FW version -> " + id);
        }
    };
    auto s = simulate("identity=ITE2");
    ProgrammerLink link(*s.driver, 64);
    Recorder r;
    TwoMemos m(r);
    ASSERT_EQ(identifyProgrammer(link, LinkVariant::Ite, m), IdentifyResult::Ready);
    EXPECT_EQ(r.linesOf("ru:"),
              (std::vector<std::string>{"Number of VCOM ports found on the machine: 1",
                                        "Версия FW программатора -> ITE2",
                                        "Communication with programmer installed."}));
    // Index 1 is the identity line: it comes after the count line.
    EXPECT_EQ(r.linesOf("en:")[1], "Programmer FW version -> ITE2");
}

// Three devices with the ZIV at 0: each was opened once and received only 0x42, so devices 2 and 1
// were tried and closed before device 0 answered.
TEST(IdentifyProgrammer, ProbesFromHighestIndexAndClosesSilentDevices) {
    auto s = simulate("devices=3,ziv=0");
    ProgrammerLink link(*s.driver, 64);
    Recorder r;
    RecordingMessages m(r);
    ASSERT_EQ(identifyProgrammer(link, LinkVariant::Kb90, m), IdentifyResult::Ready);
    for (std::uint32_t i = 0; i < 3; ++i) {
        auto dev = s.driver->device(i);
        EXPECT_EQ(dev->openCount(), 1u) << i;
        EXPECT_EQ(dev->receivedBytes(), std::vector<std::uint8_t>{0x42}) << i;
        // Only the ZIV stays open.
        EXPECT_EQ(dev->isOpen(), i == 0) << i;
    }
}

// The ZIV at index 1 answers NPCE, which Kb90 rejects. Probing stops there: device 0 is never
// opened, and device 1 is closed again.
TEST(IdentifyProgrammer, WrongFirmwareStopsWithoutTryingLowerIndexes) {
    auto s = simulate("devices=2,ziv=1,identity=NPCE");
    ProgrammerLink link(*s.driver, 64);
    Recorder r;
    RecordingMessages m(r);
    EXPECT_EQ(identifyProgrammer(link, LinkVariant::Kb90, m), IdentifyResult::WrongFirmware);
    EXPECT_EQ(s.driver->device(0)->openCount(), 0u);
    EXPECT_FALSE(s.driver->device(1)->isOpen());
}

// The refused device 1 is never counted as opened, and identification goes on to device 0.
TEST(IdentifyProgrammer, DeviceThatWillNotOpenIsSkipped) {
    auto s = simulate("devices=2,ziv=0,noopen=1");
    ProgrammerLink link(*s.driver, 64);
    Recorder r;
    RecordingMessages m(r);
    EXPECT_EQ(identifyProgrammer(link, LinkVariant::Kb90, m), IdentifyResult::Ready);
    EXPECT_EQ(s.driver->device(1)->openCount(), 0u);
}

// Settings in force when the identity request went out, and afterwards.
TEST(IdentifyProgrammer, LinkSettingsByVariant) {
    // Npce uses 500ms read and write timeouts, the others 300ms. Keyboard sets a 2ms latency
    // before the request, the others 16ms.
    struct Case {
        LinkVariant variant;
        std::uint32_t timeoutMs;
        std::uint8_t latencyAtRequest;
    } cases[] = {
        {LinkVariant::Kb90, 300, 16},
        {LinkVariant::Npce, 500, 16},
        {LinkVariant::Keyboard, 300, 2},  // latency set before the timeouts
    };
    for (const auto& c : cases) {
        auto s = simulate("identity=ENE_EDID_KB_NPCE");
        ProgrammerLink link(*s.driver, 64);
        Recorder r;
        RecordingMessages m(r);
        ASSERT_EQ(identifyProgrammer(link, c.variant, m), IdentifyResult::Ready);
        // One chunk only: the identity request went out in a single write.
        const auto chunks = s.ziv->receivedChunks();
        ASSERT_EQ(chunks.size(), 1u);
        const auto& st = chunks[0].settings;
        EXPECT_EQ(st.baudRate, 921600u);
        EXPECT_EQ(st.wordLength, 8);
        EXPECT_EQ(st.stopBits, 0);
        EXPECT_EQ(st.parity, 0);
        EXPECT_EQ(st.readTimeoutMs, c.timeoutMs);
        EXPECT_EQ(st.writeTimeoutMs, c.timeoutMs);
        EXPECT_EQ(st.latencyTimerMs, c.latencyAtRequest);
        // Whatever the latency at the request, every variant leaves it at 2ms.
        EXPECT_EQ(s.ziv->currentSettings().latencyTimerMs, 2);
    }
}

// The answer is 11 + 2 + 36 = 49 bytes. The first 32 give 11 characters, two spaces for CR LF and
// "0123456789ABCDEFGHI" (19 characters), which leaves 17 bytes queued.
TEST(IdentifyProgrammer, AnswerIsCutAtThirtyTwoBytesAndControlBytesShowAsSpaces) {
    auto s = simulate("identity=ENE_EDID_KB\\r\\n0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    ProgrammerLink link(*s.driver, 64);
    Recorder r;
    RecordingMessages m(r);
    ASSERT_EQ(identifyProgrammer(link, LinkVariant::Kb90, m), IdentifyResult::Ready);
    EXPECT_EQ(link.FirmwareIdentity, "ENE_EDID_KB  0123456789ABCDEFGHI");
    // The rest of the answer stays queued.
    ASSERT_TRUE(link.queueStatus());
    EXPECT_EQ(link.receiveQueueCount, 17u);
}

// Any answer counts whatever it says; a silent device or an empty list gives false, and the link
// stays open only when true.
TEST(IdentifyProgrammer, AnyAnswerFormReportsOnlyWhetherADeviceAnswered) {
    for (const auto& [options, expected] :
         std::vector<std::pair<std::string, bool>>{{"identity=V42", true},
                                                   {"identity=NPCE", true},
                                                   {"silent", false},
                                                   {"devices=0", false}}) {
        auto s = simulate(options);
        ProgrammerLink link(*s.driver, 64);
        Recorder r;
        RecordingMessages m(r);
        EXPECT_EQ(identifyProgrammerAnyAnswer(link, m), expected) << options;
        EXPECT_EQ(link.isOpen(), expected) << options;
    }
}

}  // namespace
}  // namespace ziv
