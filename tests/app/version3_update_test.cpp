/*
 * Tests the version-3 firmware update against a simulated M328 bootloader through
 * FirmwareWorkerFixture. Each test builds the simulator from an option string, writes the image
 * file, runs "MEC jtag", then checks the update memo, the start log, the recorded window lines and
 * the bytes the ZIV received. Several tests shorten version3Bounds_ before the run. Some start a
 * second thread that presses EXIT, requests a stop or unplugs the device while the worker waits.
 * Table-driven tests clear rec_ and delete Start_log.txt between cases, so each case checks only
 * its own run.
 */
#include "app/version3_update.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

#include "sim/demo_images.h"
#include "sim/image_identity.h"
#include "sim/m328_bootloader.h"
#include "support/firmware_worker_fixture.h"

namespace ziv {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// Firmware v18, which the update replaces; a ZIV already on v19 gets no update at all.
constexpr char kOldVersion3[] = "identity=M328_EPM240_v18";

class Version3UpdateTest : public test::FirmwareWorkerFixture {
protected:
    void writeImage(const Bytes& bytes) {
        // Writes the bytes unchanged into kVersion3File, the file the update loads.
        writeFile(kVersion3File, std::string(bytes.begin(), bytes.end()));
    }
    // The 128-byte blocks the ZIV received, in order.
    std::vector<Bytes> blocks() const {
        // Keeps only chunks of exactly one block's size, so the one-byte identity request and
        // other short sends are left out.
        std::vector<Bytes> out;
        for (const auto& c : sim_.ziv->receivedChunks())
            if (c.bytes.size() == kVersion3BlockSize)
                out.push_back(c.bytes);
        return out;
    }
    Bytes received() const { return sim_.ziv->receivedBytes(); }
    void expectFailed() {
        const auto lines = rec_.lines();
        // A failed update ends with EXIT enabled again, the main form shown and the link closed.
        EXPECT_EQ(Lines(lines.end() - 2, lines.end()), (Lines{"update EXIT:on", "show:TForm1"}));
        EXPECT_FALSE(sim_.ziv->isOpen());
    }
};

Bytes counting(std::size_t n) {
    Bytes b(n);
    // The multiply wraps modulo 256, e.g. i = 37 gives 260, stored as 4, so long images repeat a
    // non-constant pattern.
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return b;
}

TEST_F(Version3UpdateTest, Version19NeedsNoFileAndNoTraffic) {
    build("identity=M328_EPM240_v19");
    openAndRun("MEC jtag");
    // Only the identity request went out, because v19 needs no update.
    EXPECT_EQ(received(), Bytes{0x42});
    EXPECT_TRUE(updateLines().empty());
    EXPECT_EQ(rec_.lines(),
              (Lines{"show:TUPDATE_FORM", "hide:TUPDATE_FORM", "gauge:0", "Timer_RUN:on"}));
    EXPECT_TRUE(startLog().empty());
}

TEST_F(Version3UpdateTest, BlocksAreOneMoreThanWholeBlocksAndPaddedWithErasedBytes) {
    struct Case {
        std::size_t length;
        std::size_t blocks;
    } cases[] = {{256, 3}, {300, 3}, {127, 1}, {kVersion3ImageSize, 1025}};
    for (const auto& c : cases) {
        rec_.clear();
        build(std::string(kOldVersion3) + ",reset=0");
        const Bytes image = counting(c.length);
        writeImage(image);
        openAndRun("MEC jtag");
        const auto sent = blocks();
        ASSERT_EQ(sent.size(), c.blocks) << c.length;
        Bytes all;
        for (const auto& b : sent) all.insert(all.end(), b.begin(), b.end());
        Bytes expected = image;
        // Unfilled block space is 0xFF; for 300 bytes that is 384 - 300 = 84 padding bytes.
        expected.resize(c.blocks * kVersion3BlockSize, 0xFF);
        EXPECT_EQ(all, expected) << c.length;
        // The gauge maximum counts whole blocks only, yet the final position counts every block
        // sent: 300 bytes give max 2 and end at 3.
        EXPECT_TRUE(rec_.contains("gauge max:" + std::to_string(c.length / 128))) << c.length;
        EXPECT_TRUE(rec_.contains("gauge:" + std::to_string(c.blocks))) << c.length;
        EXPECT_EQ(rec_.lines().back(), "Timer_RUN:on") << c.length;
        // 'W' before each block and 'X' at the end.
        const auto bytes = received();
        // Each 'W' byte that happens to occur inside the image also counts, so the expected total
        // is those plus one prefix per block; the 0xFF padding adds none.
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 'W'),
                  static_cast<std::ptrdiff_t>(
                      std::count_if(image.begin(), image.end(), [](auto b) { return b == 'W'; }) +
                      c.blocks));
        EXPECT_EQ(bytes.back(), 'X') << c.length;
    }
}

TEST_F(Version3UpdateTest, LinesStartLogAndThePromptOnce) {
    build(std::string(kOldVersion3) + ",reset=400");
    // An image that names its firmware, 256 bytes in all.
    const std::size_t marker = sim::imageIdentityBytes(kVersion3Target).size();
    // Sizes the image so that the identity marker plus the rest make 256 bytes.
    writeImage(sim::demoImageBytes(kVersion3Target, 256 - marker));
    openAndRun("MEC jtag");
    const auto lines = updateLines();
    // Five fixed lines, then a timestamp line and the completion line.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(
        Lines(lines.begin(), lines.begin() + 5),
        (Lines{"Loaded to buffer bytes (dec): 256",
               "Founded FTDI device, wait answer. (RESET pushed?)", "Readed bytes answer -> 7",
               "Readed bytes (hex)  -> 563253 4D333238", "Bootloader M328 ANSWER_OK"}));
    // Checks only the prefix, since the time differs on each run.
    EXPECT_EQ(lines[5].rfind("Current time  ", 0), 0u);
    EXPECT_EQ(lines[6], "UPDATE completed successfully.");
    EXPECT_EQ(startLog(), (Lines{"ZIV ver3 start update FW", "Bootloader answer OK",
                                 "UPDATE FW successfully."}));
    // The prompt comes once, while the worker goes on probing until the reset.
    const auto all = rec_.lines();
    EXPECT_EQ(std::count(all.begin(), all.end(),
                         "information box: Please press the reset button on the ZIV!"),
              1);
    const auto prompt = std::find(all.begin(), all.end(),
                                  "information box: Please press the reset button on the ZIV!");
    const auto answered = std::find(all.begin(), all.end(), "update:Readed bytes answer -> 7");
    // The prompt comes before the bootloader's reply, so it was shown while the worker was still
    // probing.
    EXPECT_LT(prompt, answered);
    // The new firmware runs after 'X'.
    ProgrammerLink probe(*sim_.driver, 64);
    openMainLink(probe);
    EXPECT_EQ(probe.FirmwareIdentity, "M328_EPM240_v19");
}

TEST_F(Version3UpdateTest, FailuresBeforeTheBootloader) {
    enum class Kind { Bytes, Missing, Directory, Fifo };
    // One byte past kVersion3ImageSize; a cut image would run as something else, so the whole file
    // is refused.
    const std::string longFile = "ERROR long file: 131073 bytes, more than the ZIV's 131072.";
    struct Case {
        const char* name;
        std::string options;
        Kind kind;
        Bytes file;
        Lines lines;
        Lines log;
    } cases[] = {
        {"missing file", kOldVersion3, Kind::Missing, {}, {"ERROR open file {path}"}, {}},
        {"directory", kOldVersion3, Kind::Directory, {}, {"ERROR open file {path}"}, {}},
        {"FIFO", kOldVersion3, Kind::Fifo, {}, {"ERROR open file {path}"}, {}},
        {"empty file", kOldVersion3, Kind::Bytes, Bytes{}, {"ERROR short file."}, {}},
        // Cut to the ZIV's size it would run as something else: refused whole.
        {"one byte more than the ZIV holds",
         kOldVersion3,
         Kind::Bytes,
         counting(kVersion3ImageSize + 1),
         {longFile},
         {longFile}},
        {"two devices",
         std::string(kOldVersion3) + ",devices=2,ziv=0",
         Kind::Bytes,
         counting(10),
         {"Loaded to buffer bytes (dec): 10", "Please disconnect other device and replay!"},
         {"ZIV ver3 start update FW"}},
    };
    // The same path serves every case. remove_all also clears the folder left by the Directory
    // case.
    const auto path = dir_.path() / kVersion3File;
    for (const auto& c : cases) {
        rec_.clear();
        std::filesystem::remove(dir_.path() / "Start_log.txt");
        std::filesystem::remove_all(path);
        build(c.options);
        switch (c.kind) {
            case Kind::Bytes:
                writeImage(c.file);
                break;
            case Kind::Missing:
                break;
            case Kind::Directory:
                std::filesystem::create_directory(path);
                break;
            case Kind::Fifo:
                // A FIFO with no writer; the case expects the open error rather than a hang.
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
                break;
        }
        openAndRun("MEC jtag");
        Lines expected = c.lines;
        // Only the first expected line can hold the placeholder; 6 is the length of "{path}".
        if (auto at = expected[0].find("{path}"); at != std::string::npos)
            expected[0].replace(at, 6, path.string());
        EXPECT_EQ(updateLines(), expected) << c.name;
        EXPECT_EQ(startLog(), c.log) << c.name;
        // In each of these failures, nothing after the identity request reached the ZIV.
        EXPECT_EQ(received(), Bytes{0x42}) << c.name;
        expectFailed();
    }
}

TEST_F(Version3UpdateTest, DeviceThatWillNotOpen) {
    build(kOldVersion3);
    writeImage(counting(10));
    // The main link opens first, so the identity read succeeds. Refusing opens only afterwards
    // makes the update's own open fail.
    openMainLink(*link_);
    sim_.driver->setOpens(0, false);
    run("MEC jtag");
    EXPECT_EQ(updateLines().back(), "ERROR FT_Open != FT_OK");
    EXPECT_EQ(startLog(), (Lines{"ZIV ver3 start update FW", "ERROR FT_Open != FT_OK"}));
    expectFailed();
}

TEST_F(Version3UpdateTest, ProtocolErrorsAndSilence) {
    struct Case {
        const char* name;
        std::string options;
        Lines tail;
        std::string logTail;
    } cases[] = {
        {"block refused",
         std::string(kOldVersion3) + ",reset=0,refuse=1",
         {"ERROR protocol! Update stopped.(+)"},
         "ERROR protocol! Update stopped.(+)"},
        {"no go-ahead",
         std::string(kOldVersion3) + ",reset=0,stall=1",
         {"No reply from bootloader M328 within 300 ms", "ERROR protocol! Update stopped.(G)"},
         "ERROR protocol! Update stopped.(G)"},
        {"reset never pressed",
         std::string(kOldVersion3) + ",reset=never",
         {"Founded FTDI device, wait answer. (RESET pushed?)",
          "No answer from bootloader M328 within 500 ms"},
         "ZIV ver3 start update FW"},
    };
    for (const auto& c : cases) {
        rec_.clear();
        std::filesystem::remove(dir_.path() / "Start_log.txt");
        build(c.options);
        writeImage(counting(600));
        // Short bounds make the silent cases fail within half a second; both values appear in the
        // expected messages.
        version3Bounds_.blockReply = 300ms;
        version3Bounds_.wakeUp = 500ms;
        openAndRun("MEC jtag");
        const auto lines = updateLines();
        ASSERT_GE(lines.size(), c.tail.size()) << c.name;
        EXPECT_EQ(Lines(lines.end() - static_cast<std::ptrdiff_t>(c.tail.size()), lines.end()),
                  c.tail)
            << c.name;
        EXPECT_EQ(startLog().back(), c.logTail) << c.name;
        expectFailed();
    }
}

TEST_F(Version3UpdateTest, StopRequestEndsTheWakeUp) {
    build(std::string(kOldVersion3) + ",reset=never");
    writeImage(counting(10));
    std::thread stopper([this] {
        // The stop comes 100 ms in, while reset=never holds the worker in the wake-up. Ending
        // under 2 s shows the stop, not a bound, ended the wait.
        std::this_thread::sleep_for(100ms);
        stop_.request_stop();
    });
    const auto began = std::chrono::steady_clock::now();
    openAndRun("MEC jtag");
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - began, 2s);
    expectFailed();
}

// EXIT is enabled for the wait for the reset button only, and the wait says how long it has
// left; after a failure EXIT comes back as before.
TEST_F(Version3UpdateTest, ResetWaitCountsDownWithExitEnabled) {
    struct Case {
        const char* options;
        Lines waitLines;  // after "Founded FTDI device ..."
        Lines exit;       // the EXIT calls in order
    } cases[] = {
        {"reset=never",
         {"Waiting for the reset button: 750 ms left.",
          "Waiting for the reset button: 500 ms left.",
          "Waiting for the reset button: 250 ms left.",
          "No answer from bootloader M328 within 1 s"},
         {"update EXIT:on", "update EXIT:off", "update EXIT:on"}},
        {"reset=100", {"Readed bytes answer -> 7"}, {"update EXIT:on", "update EXIT:off"}},
    };
    for (const auto& c : cases) {
        rec_.clear();
        build(std::string(kOldVersion3) + "," + c.options);
        writeImage(counting(300));
        // With 1000 ms to wait and a tick every 250 ms, the lines read 750, 500 and 250 left, then
        // the timeout. A reset after 100 ms comes before the first tick, so no countdown line
        // appears.
        version3Bounds_.wakeUp = 1000ms;
        version3Bounds_.countdown = 250ms;
        openAndRun("MEC jtag");
        const auto lines = updateLines();
        ASSERT_GE(lines.size(), 2 + c.waitLines.size()) << c.options;
        EXPECT_EQ(lines[1], "Founded FTDI device, wait answer. (RESET pushed?)") << c.options;
        EXPECT_EQ(Lines(lines.begin() + 2, lines.begin() + 2 + c.waitLines.size()), c.waitLines)
            << c.options;
        const auto all = rec_.lines();
        Lines exit;
        std::copy_if(all.begin(), all.end(), std::back_inserter(exit),
                     [](const std::string& l) { return l.rfind("update EXIT:", 0) == 0; });
        // EXIT goes on when the wait begins and off when it ends. After a timeout it comes on once
        // more with the failure.
        EXPECT_EQ(exit, c.exit) << c.options;
        // Enabled once the wait has begun, disabled before the first block.
        const auto founded =
            std::find(all.begin(), all.end(), "update:" + std::string(v3_text::kWaitAnswer));
        const auto enabled = std::find(all.begin(), all.end(), "update EXIT:on");
        const auto disabled = std::find(all.begin(), all.end(), "update EXIT:off");
        EXPECT_LT(founded, enabled) << c.options;
        EXPECT_LT(disabled, std::find(all.begin(), all.end(), "gauge:1")) << c.options;
    }
}

// EXIT during the wait cancels it: the ZIV gets no byte more, the memo and the start log say
// so, and EXIT then closes the window as after any failure.
TEST_F(Version3UpdateTest, ExitCancelsTheResetWait) {
    build(std::string(kOldVersion3) + ",reset=never");
    writeImage(counting(300));
    // A 20 s bound cannot end the wait within this test's 5 s. The 100 ms tick makes "19900 ms
    // left" the first countdown line.
    version3Bounds_.wakeUp = 20s;
    version3Bounds_.countdown = 100ms;
    std::size_t bytesAtClick = 0;
    std::thread operatorThread([&] {
        // The first countdown line proves the wait is under way before the click.
        ASSERT_TRUE(rec_.waitFor("update:Waiting for the reset button: 19900 ms left.", 5s));
        // Snapshot of the received bytes at the click; afterwards at most the probe already in
        // progress may follow.
        bytesAtClick = received().size();
        clickExit();
    });
    const auto began = std::chrono::steady_clock::now();
    openAndRun("MEC jtag");
    operatorThread.join();
    EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
    EXPECT_EQ(updateLines().back(), "Update cancelled.");
    EXPECT_EQ(startLog(), (Lines{"ZIV ver3 start update FW", "Update cancelled."}));
    // Only wake-up probes after the identity request, and at most the one under way.
    const Bytes bytes = received();
    // After the identity request only '+' probes went out: no 'W' and no block.
    EXPECT_TRUE(std::all_of(bytes.begin() + 1, bytes.end(), [](auto b) { return b == '+'; }));
    EXPECT_LE(bytes.size(), bytesAtClick + 1);
    // The click itself neither cleared nor hid the window.
    EXPECT_FALSE(rec_.contains("update clear"));
    EXPECT_FALSE(rec_.contains("hide:TUPDATE_FORM"));
    expectFailed();

    rec_.clear();
    // Once the update has failed, EXIT closes the window as it does after any failure.
    clickExit();
    EXPECT_EQ(rec_.lines(), (Lines{"update clear", "update EXIT:off", "hide:TUPDATE_FORM"}));
}

// A ZIV pulled out during the update: the memo and the start log name the loss once, before
// the step's own line, and the update ends at once rather than after its bounds.
TEST_F(Version3UpdateTest, ALostLinkIsNamedOnceInMemoAndStartLog) {
    const std::string lost = kLinkLostReason;
    const std::string noGoAhead = "ERROR protocol! Update stopped.(G)";
    struct Case {
        const char* name;
        std::string options;
        std::string unplugAfter;
        Lines memoTail;
        Lines log;
    } cases[] = {
        {"during the reset wait",
         std::string(kOldVersion3) + ",reset=never",
         "update:" + std::string(v3_text::kWaitAnswer),
         {lost, "FTDI device does not respond"},
         {"ZIV ver3 start update FW", lost}},
        {"during the blocks",
         std::string(kOldVersion3) + ",reset=0,stall=1",
         "gauge:1",
         {lost, noGoAhead},
         {"ZIV ver3 start update FW", "Bootloader answer OK", lost, noGoAhead}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rec_.clear();
        std::filesystem::remove(dir_.path() / "Start_log.txt");
        build(c.options);
        writeImage(counting(600));
        // Both bounds are 10 s, so finishing under 3 s shows the loss ended the step at once.
        version3Bounds_.wakeUp = 10s;
        version3Bounds_.blockReply = 10s;
        // The line is captured by copy. The thread unplugs device 0 as soon as that line is
        // recorded.
        std::thread puller([this, line = c.unplugAfter] {
            EXPECT_TRUE(rec_.waitFor(line, 5s));
            sim_.driver->unplug(0);
        });
        const auto began = std::chrono::steady_clock::now();
        openAndRun("MEC jtag");
        const auto took = std::chrono::steady_clock::now() - began;
        puller.join();
        const auto lines = updateLines();
        ASSERT_GE(lines.size(), c.memoTail.size());
        EXPECT_EQ(Lines(lines.end() - static_cast<std::ptrdiff_t>(c.memoTail.size()), lines.end()),
                  c.memoTail);
        // The loss appears once in the memo, even when the step's own error line follows it.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), lost), 1);
        EXPECT_EQ(startLog(), c.log);
        EXPECT_LT(took, 3s);
        expectFailed();
    }
}

}  // namespace
}  // namespace ziv
