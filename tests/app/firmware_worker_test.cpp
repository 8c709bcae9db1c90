/*
 * Tests the firmware worker against the simulated ZIV through the fixture. Each case builds a ZIV
 * from an option string, writes the task's hex image into the working folder and runs the worker
 * for a window caption. It then checks the update memo lines, the bytes sent after the identity
 * request together with their baud rate, the last recorded window event and whether the simulated
 * link was closed. Success ends on "Timer_RUN:on"; failure ends on "update EXIT:on". Cases cover
 * wrong firmware replaced through the bootloader, reset prompts, greeting length, wait bounds,
 * stop requests, refused or stalled uploads, bad images and a pulled ZIV.
 */
#include "app/firmware_worker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <thread>

#include "sim/demo_images.h"
#include "sim/m88_bootloader.h"
#include "support/firmware_worker_fixture.h"

namespace ziv {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;
using Wire = std::vector<std::pair<std::uint32_t, std::string>>;

// The wire log pairs each send with its baud: the '?' identity probe goes at kFirmwareBaud, and
// every byte for the bootloader goes at kBootBaud.
constexpr std::uint32_t kFirmwareBaud = 921600;
constexpr std::uint32_t kBootBaud = 115200;

// 01 02 03 04 05 06 at 0x0000: the last used address is 0x0005.
const std::string kSixBytes = ":06000000010203040506E5\r\n:00000001FF\r\n";
// On the wire, the six bytes go as a full sixteen-byte record padded with FF and ended by a single
// LF rather than the file's CRLF.
const std::string kSixBytesRecord = ":10000000010203040506FFFFFFFFFFFFFFFFFFFFE5\n";
// 40 bytes 0x00..0x27 from 0x0000: three records.
std::string fortyBytes() {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 40; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
    // Forty bytes fill two sixteen-byte records and eight bytes of a third, so the last used
    // address is 0027.
    return sim::intelHexText(bytes);
}

class FirmwareWorkerTest : public test::FirmwareWorkerFixture {
protected:
    void writeDemoImages() {
        std::string error;
        ASSERT_TRUE(sim::writeDemoImages(dir_.path(), error)) << error;
    }
    // A fresh link on the same simulated driver asks which firmware runs once the worker has
    // finished.
    std::string identityNow() {
        ProgrammerLink probe(*sim_.driver, link_settings::kMainBufferSize);
        openMainLink(probe);
        return probe.FirmwareIdentity;
    }
    // The last recorded event tells how the run ended.
    bool ended(const std::string& how) const { return rec_.lines().back() == how; }
};

TEST_F(FirmwareWorkerTest, WrongFirmwareIsReplacedThroughTheBootloader) {
    // The ZIV answers with another firmware than the ITE task's, so the worker must go through the
    // bootloader.
    build("identity=NPCE");
    const auto file = writeFile("ITE2_PROJ_M88.hex", kSixBytes);
    openAndRun("ITE");
    EXPECT_EQ(
        updateLines(),
        (Lines{"Current version of FW -> NPCE", "User select -> ITE", "Command go to BOOT ... ",
               "424F4F545F4D38385F563211", "BOOT M88 connected - BOOT_M88_V2 ",
               "Update firmware ... ", "UPGRADE file loaded to buffer (" + file.string() + ")",
               "Bytes read from file " + std::to_string(kSixBytes.size()), "HEX position_buff 0005",
               "отправлено EOF корректно", "Exit from BOOT and RUN ... "}));
    // One record for address 0000, then the end record and "g", each with a single LF.
    EXPECT_EQ(wireAfterIdentity(), (Wire{{kFirmwareBaud, "?"},
                                         {kBootBaud, "U"},
                                         {kBootBaud, "pf\n"},
                                         {kBootBaud, kSixBytesRecord},
                                         {kBootBaud, ":00000001FF\n"},
                                         {kBootBaud, "g\n"}}));
    // After the update, the ZIV's read and write timeouts are left at 300 ms.
    const auto settings = sim_.ziv->currentSettings();
    EXPECT_EQ(settings.readTimeoutMs, 300u);
    EXPECT_EQ(settings.writeTimeoutMs, 300u);
    const Lines all = rec_.lines();
    // Success hides the update window and then starts the run timer, as the last two events.
    const Lines tail(all.end() - 2, all.end());
    EXPECT_EQ(tail, (Lines{"hide:TUPDATE_FORM", "Timer_RUN:on"}));
    // The gauge maximum is the last used address, 5, and the single full record moves the gauge to
    // 16.
    EXPECT_TRUE(rec_.contains("gauge:16"));
    EXPECT_TRUE(rec_.contains("gauge max:5"));
    EXPECT_FALSE(sim_.ziv->isOpen());
    // The six bytes land in flash, and the padding leaves the seventh at FF.
    const auto flash =
        sim_.ziv->withTarget<sim::M88Flash>([](const sim::M88Flash& t) { return t.bytes; });
    EXPECT_EQ(std::vector<std::uint8_t>(flash.begin(), flash.begin() + 7),
              (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 0xFF}));
}

TEST_F(FirmwareWorkerTest, RecordsCarryAddressDataAndChecksum) {
    build("identity=ITE2");
    writeFile("M88_NPCE288.hex", fortyBytes());
    openAndRun("NUVOTON spi");
    Wire records;
    // Data records are picked by length: ':', count, address, type, 32 data digits, checksum and
    // LF make 1+2+4+2+32+2+1 = 44 characters.
    for (const auto& w : wireAfterIdentity())
        if (w.second.size() == 44)
            records.push_back(w);
    // The third record holds 0x20 to 0x27 and eight FF pad bytes.
    EXPECT_EQ(records, (Wire{{kBootBaud, ":10000000000102030405060708090A0B0C0D0E0F78\n"},
                             {kBootBaud, ":10001000101112131415161718191A1B1C1D1E1F68\n"},
                             {kBootBaud, ":100020002021222324252627FFFFFFFFFFFFFFFFBC\n"}}));
    EXPECT_TRUE(rec_.contains("Timer_RUN:on"));
}

// Whatever the ZIV runs, Start ends with the task's firmware running.
TEST_F(FirmwareWorkerTest, AnyFirmwareIsBroughtToAnyTasksFirmware) {
    // Each row pairs a starting ZIV with a task caption and the identity expected afterwards,
    // including ZIVs that stay silent or refuse the boot command.
    struct Case {
        const char* options;
        const char* caption;
        const char* expected;
    } cases[] = {
        {"identity=ENE_EDID_KB", "ITE", "ITE2_PROJ_M88"},
        {"identity=ITE2", "MEC jtag", "M88_jtag_V42"},
        {"identity=V42", "NUVOTON jtag", "M88_NPCE288"},
        {"identity=M88_NPCE288", "Keyboard testing", "ENE_EDID_KB"},
        {"silent,reset=50", "EDID lcd", "ENE_EDID_KB"},
        {"identity=NPCE,noboot,reset=50", "ENE KB90XX", "ENE_EDID_KB"},
    };
    writeDemoImages();
    for (const auto& c : cases) {
        rec_.clear();
        build(c.options);
        openAndRun(c.caption);
        EXPECT_TRUE(ended("Timer_RUN:on")) << c.options;
        EXPECT_EQ(check_, FirmwareCheck::Updated) << c.options;
        EXPECT_EQ(identityNow(), c.expected) << c.options;
    }
}

TEST_F(FirmwareWorkerTest, BootEntryAndResetPrompts) {
    struct Case {
        const char* options;
        Lines before;  // lines between "User select" and the greeting
    } cases[] = {
        {"identity=NPCE", {"Command go to BOOT ... "}},
        {"identity=NPCE,noboot,reset=50",
         {"Command go to BOOT ... ", "*** FAULT ANSWER. PLEASE push reset button ***"}},
        {"silent,reset=50", {"*** PLEASE PUSH RESET BUTTON ! ***"}},
    };
    writeDemoImages();
    for (const auto& c : cases) {
        rec_.clear();
        build(c.options);
        openAndRun("ITE");
        const auto lines = updateLines();
        // Indexes 0 and 1 are the "Current version" and "User select" lines, so the case's lines
        // start at 2 and the greeting follows them.
        ASSERT_GE(lines.size(), 3 + c.before.size()) << c.options;
        EXPECT_EQ(Lines(lines.begin() + 2, lines.begin() + 2 + c.before.size()), c.before)
            << c.options;
        EXPECT_EQ(lines[2 + c.before.size()], "424F4F545F4D38385F563211") << c.options;
        EXPECT_TRUE(ended("Timer_RUN:on")) << c.options;
    }
}

TEST_F(FirmwareWorkerTest, GreetingLength) {
    struct Case {
        std::size_t length;
        bool connects;
    } cases[] = {{1, true}, {15, true}, {16, false}};
    writeDemoImages();
    for (const auto& c : cases) {
        rec_.clear();
        build("identity=NPCE,greeting=" + std::to_string(c.length));
        openAndRun("ITE");
        const auto lines = updateLines();
        if (c.connects) {
            // Index 4 follows the current version, user select, go-to-boot and greeting lines.
            EXPECT_EQ(lines[4],
                      "BOOT M88 connected - " + identityFromBytes(sim::m88Greeting(c.length)))
                << c.length;
            EXPECT_TRUE(ended("Timer_RUN:on")) << c.length;
            continue;
        }
        // A refused greeting is treated like a missing reset: two prompts, then the final line,
        // over three attempts.
        EXPECT_EQ(Lines(lines.begin() + 3, lines.end()),
                  (Lines{"*** PLEASE PUSH RESET BUTTON ! ***", "*** PLEASE PUSH RESET BUTTON ! ***",
                         "You did not press the reset button or error response BOOT_loader"}));
        // Three attempts, each one probe; nothing else is sent.
        EXPECT_EQ(
            wireAfterIdentity(),
            (Wire{{kFirmwareBaud, "?"}, {kBootBaud, "U"}, {kBootBaud, "U"}, {kBootBaud, "U"}}));
        EXPECT_TRUE(ended("update EXIT:on"));
        EXPECT_FALSE(sim_.ziv->isOpen());
    }
}

TEST_F(FirmwareWorkerTest, ResetNeverPressedEndsAfterTheFiveSecondsOrTheBound) {
    struct Case {
        std::chrono::milliseconds timer5Sec;
        std::chrono::milliseconds bound;
    } cases[] = {{300ms, 10000ms}, {60000ms, 300ms}};
    writeDemoImages();
    for (const auto& c : cases) {
        rec_.clear();
        build("silent,reset=never");
        views_.setTimer5SecInterval(c.timer5Sec);
        bounds_.wakeUp = c.bound;
        const auto began = std::chrono::steady_clock::now();
        openAndRun("ITE");
        const auto took = std::chrono::steady_clock::now() - began;
        EXPECT_EQ(updateLines(),
                  (Lines{"Current version of FW -> FTDI found, ERROR answer", "User select -> ITE",
                         "*** PLEASE PUSH RESET BUTTON ! ***",
                         "You did not press the reset button or error response BOOT_loader"}));
        EXPECT_TRUE(rec_.contains("Timer_5SEC:on"));
        EXPECT_TRUE(ended("update EXIT:on"));
        EXPECT_FALSE(sim_.ziv->isOpen());
        EXPECT_GE(took, std::min(c.timer5Sec, c.bound));
        EXPECT_LT(took, std::min(c.timer5Sec, c.bound) + 3s);
    }
}

// The stop comes 100 ms into a wait for a reset that never happens, and the worker must end within
// 2 s.
TEST_F(FirmwareWorkerTest, StopRequestEndsTheWakeUp) {
    build("silent,reset=never");
    writeDemoImages();
    std::thread stopper([this] {
        std::this_thread::sleep_for(100ms);
        stop_.request_stop();
    });
    const auto began = std::chrono::steady_clock::now();
    openAndRun("ITE");
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - began, 2s);
    EXPECT_TRUE(ended("update EXIT:on"));
    EXPECT_FALSE(sim_.ziv->isOpen());
}

TEST_F(FirmwareWorkerTest, UploadFailuresStillLeaveTheBootloader) {
    // After the refusal the worker still sends "g" last to leave the bootloader, and pf goes only
    // once.
    build("identity=NPCE,refuse=1");
    const auto path = writeFile("ITE2_PROJ_M88.hex", fortyBytes());
    openAndRun("ITE");
    const auto lines = updateLines();
    const auto update = std::find(lines.begin(), lines.end(), "Update firmware ... ");
    ASSERT_NE(update, lines.end());
    EXPECT_EQ(
        Lines(update + 1, lines.end()),
        (Lines{"UPGRADE file loaded to buffer (" + path.string() + ")", "Bytes read from file 132",
               "HEX position_buff 0027", "ERROR FW upgrade!", "Flashing M88 error!"}));
    const auto wire = wireAfterIdentity();
    EXPECT_EQ(wire.back(), (std::pair<std::uint32_t, std::string>{kBootBaud, "g\n"}));
    EXPECT_EQ(std::count_if(wire.begin(), wire.end(), [](auto& w) { return w.second == "pf\n"; }),
              1);
    EXPECT_TRUE(ended("update EXIT:on"));
    EXPECT_FALSE(sim_.ziv->isOpen());
    // The refused record was the second; the third was never sent.
    EXPECT_EQ(
        std::count_if(wire.begin(), wire.end(), [](auto& w) { return w.second.size() == 44; }), 2);
}

// Whatever is wrong with the task's image, it is found before the ZIV hears a byte, whether
// the ZIV runs another firmware or waits in its bootloader: it keeps what it had.
TEST_F(FirmwareWorkerTest, BadImagesAreRefusedBeforeTheZivIsTouched) {
    // A missing file, a directory and a FIFO are all reported as not found; a file that is there
    // but wrong is loaded, sized and then refused as a format error.
    enum class Kind { Text, Missing, Directory, Fifo };
    const auto formatError = [](std::size_t bytes) {
        return Lines{"UPGRADE file loaded to buffer ({path})",
                     "Bytes read from file " + std::to_string(bytes), "Wrong file format!",
                     "Error format .hex file for M88!"};
    };
    const Lines notFound{"Not found .hex file -> {path} for M88 in the program folder "};
    const std::string badChecksum = ":06000000010203040506E6\r\n:00000001FF\r\n";
    const std::string truncated = ":0600000001020304050";
    const std::string notHex = "ITE firmware, version 2\r\n";
    // A record at 0x1800 is refused as well, as the case shows.
    const std::string pastTheArea = ":011800005592\r\n:00000001FF\r\n";
    struct Case {
        const char* name;
        Kind kind;
        std::string text;
        Lines lines;  // after "User select"
    } cases[] = {
        {"bad checksum", Kind::Text, badChecksum, formatError(badChecksum.size())},
        {"truncated line", Kind::Text, truncated, formatError(truncated.size())},
        {"non-hex text", Kind::Text, notHex, formatError(notHex.size())},
        {"address 0x1800", Kind::Text, pastTheArea, formatError(pastTheArea.size())},
        {"empty", Kind::Text, "", formatError(0)},
        {"missing", Kind::Missing, "", notFound},
        {"directory", Kind::Directory, "", notFound},
        {"FIFO", Kind::Fifo, "", notFound},
    };
    const auto path = dir_.path() / "ITE2_PROJ_M88.hex";
    // Each image case runs against a ZIV in another firmware and against one waiting in its
    // bootloader.
    for (const char* ziv : {"identity=NPCE", "silent,reset=50"}) {
        for (const auto& c : cases) {
            const std::string name = std::string(c.name) + ", " + ziv;
            rec_.clear();
            // remove_all clears whatever the last case left at the path, whether a file, a
            // directory or a FIFO.
            std::filesystem::remove_all(path);
            switch (c.kind) {
                case Kind::Text:
                    writeFile(path.filename(), c.text);
                    break;
                case Kind::Missing:
                    break;
                case Kind::Directory:
                    std::filesystem::create_directory(path);
                    break;
                case Kind::Fifo:
                    // The FIFO is not a regular file, so the worker must report it without reading
                    // it.
                    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << name;
                    break;
            }
            build(ziv);
            openAndRun("ITE");
            const std::string identity = link_->FirmwareIdentity;
            Lines expected{"Current version of FW -> " + identity, "User select -> ITE"};
            for (auto line : c.lines) {
                // The six characters of "{path}" are replaced by the full path.
                if (auto at = line.find("{path}"); at != std::string::npos)
                    line.replace(at, 6, path.string());
                expected.push_back(line);
            }
            EXPECT_EQ(updateLines(), expected) << name;
            // Nothing after the identity request reaches the wire, and the identity read
            // afterwards is unchanged.
            EXPECT_TRUE(wireAfterIdentity().empty()) << name;
            EXPECT_FALSE(rec_.contains("Timer_5SEC:on")) << name;
            EXPECT_TRUE(ended("update EXIT:on")) << name;
            EXPECT_EQ(check_, FirmwareCheck::Failed) << name;
            EXPECT_FALSE(sim_.ziv->isOpen()) << name;
            EXPECT_EQ(identityNow(), identity) << name;
        }
    }
}

TEST_F(FirmwareWorkerTest, ABootloaderThatStopsAnsweringMidUploadEndsWithinTheBounds) {
    // The record at 0010 gets no answer; "g" is still sent afterwards and likewise goes unanswered
    // within its 200 ms.
    build("identity=NPCE,stall=1");
    writeFile("ITE2_PROJ_M88.hex", fortyBytes());
    bounds_.recordReply = 200ms;
    bounds_.runReply = 200ms;
    openAndRun("ITE");
    const auto lines = updateLines();
    EXPECT_EQ(Lines(lines.end() - 4, lines.end()),
              (Lines{"No answer from BOOT_loader to record 0010 within 200 ms", "ERROR FW upgrade!",
                     "Flashing M88 error!", "No answer from BOOT_loader to \"g\" within 200 ms"}));
    EXPECT_TRUE(ended("update EXIT:on"));
    EXPECT_FALSE(sim_.ziv->isOpen());
}

// A ZIV pulled out while the worker talks to it: the memo names the loss once, before the
// line of the step that failed, and the worker ends through its own failure path without
// waiting out the bounds of the steps after it (Timer_5SEC's 5 s, the 10 s of "g").
TEST_F(FirmwareWorkerTest, ALostLinkIsNamedOnceAndEndsTheUpdateAtOnce) {
    const std::string lost = kLinkLostReason;
    const std::string noReset = "You did not press the reset button or error response BOOT_loader";
    struct Case {
        const char* name;
        const char* options;
        // The recorded line after which the ZIV goes; none: before the worker starts.
        std::optional<std::string> unplugAfter;
        Lines memoTail;
    } cases[] = {
        {"before the boot entry",
         "identity=NPCE",
         std::nullopt,
         {"User select -> ITE", "Command go to BOOT ... ", lost,
          "*** FAULT ANSWER. PLEASE push reset button ***", noReset}},
        {"during the wake-up",
         "silent,reset=never",
         "Timer_5SEC:on",
         {"User select -> ITE", "*** PLEASE PUSH RESET BUTTON ! ***", lost, noReset}},
        {"during the upload",
         "identity=NPCE,stall=1",
         "gauge:16",
         {"HEX position_buff 0027", lost, "ERROR FW upgrade!", "Flashing M88 error!"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rec_.clear();
        build(c.options);
        writeFile("ITE2_PROJ_M88.hex", fortyBytes());
        bounds_.wakeUp = 10s;
        // The simulated ZIV wakes a wait under way only at its bound, so the record reply
        // that the upload awaits when the ZIV goes takes up to this long.
        bounds_.recordReply = 1s;
        bounds_.runReply = 10s;
        // The link is opened here and the worker started with run, so the pull can land after the
        // link opens but before the worker's first step.
        openMainLink(*link_);
        std::thread puller;
        if (c.unplugAfter) {
            // The puller waits up to 5 s for the recorded line, then unplugs device 0.
            puller = std::thread([this, line = *c.unplugAfter] {
                EXPECT_TRUE(rec_.waitFor(line, 5s));
                sim_.driver->unplug(0);
            });
        } else {
            sim_.driver->unplug(0);
        }
        const auto began = std::chrono::steady_clock::now();
        run("ITE");
        const auto took = std::chrono::steady_clock::now() - began;
        if (puller.joinable())
            puller.join();
        const auto lines = updateLines();
        ASSERT_GE(lines.size(), c.memoTail.size());
        EXPECT_EQ(Lines(lines.end() - static_cast<std::ptrdiff_t>(c.memoTail.size()), lines.end()),
                  c.memoTail);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), lost), 1);
        EXPECT_TRUE(ended("update EXIT:on"));
        EXPECT_EQ(check_, FirmwareCheck::Failed);
        // Three seconds is well under the 10 s wake-up and "g" bounds, so the worker must not wait
        // them out.
        EXPECT_LT(took, 3s);
    }
}

}  // namespace
}  // namespace ziv
