#include "app/version3_update.h"

#include <gtest/gtest.h>

#include <chrono>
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

constexpr char kOldVersion3[] = "identity=M328_EPM240_v18";

class Version3UpdateTest : public test::FirmwareWorkerFixture {
protected:
    void writeImage(const Bytes& bytes) {
        writeFile(kVersion3File, std::string(bytes.begin(), bytes.end()));
    }
    // The 128-byte blocks the ZIV received, in order.
    std::vector<Bytes> blocks() const {
        std::vector<Bytes> out;
        for (const auto& c : sim_.ziv->receivedChunks())
            if (c.bytes.size() == kVersion3BlockSize)
                out.push_back(c.bytes);
        return out;
    }
    Bytes received() const { return sim_.ziv->receivedBytes(); }
    void expectFailed() {
        const auto lines = rec_.lines();
        EXPECT_EQ(Lines(lines.end() - 2, lines.end()), (Lines{"update EXIT:on", "show:TForm1"}));
        EXPECT_FALSE(sim_.ziv->isOpen());
    }
};

Bytes counting(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return b;
}

TEST_F(Version3UpdateTest, Version19NeedsNoFileAndNoTraffic) {
    build("identity=M328_EPM240_v19");
    openAndRun("MEC jtag");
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
        expected.resize(c.blocks * kVersion3BlockSize, 0xFF);
        EXPECT_EQ(all, expected) << c.length;
        EXPECT_TRUE(rec_.contains("gauge max:" + std::to_string(c.length / 128))) << c.length;
        EXPECT_TRUE(rec_.contains("gauge:" + std::to_string(c.blocks))) << c.length;
        EXPECT_EQ(rec_.lines().back(), "Timer_RUN:on") << c.length;
        // 'W' before each block and 'X' at the end.
        const auto bytes = received();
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
    writeImage(sim::demoImageBytes(kVersion3Target, 256 - marker));
    openAndRun("MEC jtag");
    const auto lines = updateLines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(
        Lines(lines.begin(), lines.begin() + 5),
        (Lines{"Loaded to buffer bytes (dec): 256",
               "Founded FTDI device, wait answer. (RESET pushed?)", "Readed bytes answer -> 7",
               "Readed bytes (hex)  -> 563253 4D333238", "Bootloader M328 ANSWER_OK"}));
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
    EXPECT_LT(prompt, answered);
    // The new firmware runs after 'X'.
    ProgrammerLink probe(*sim_.driver, 64);
    openMainLink(probe);
    EXPECT_EQ(probe.FirmwareIdentity, "M328_EPM240_v19");
}

TEST_F(Version3UpdateTest, FailuresBeforeTheBootloader) {
    struct Case {
        const char* name;
        std::string options;
        std::optional<Bytes> file;
        Lines lines;
        Lines log;
    } cases[] = {
        {"missing file", kOldVersion3, std::nullopt, {"ERROR open file {path}"}, {}},
        {"empty file", kOldVersion3, Bytes{}, {"ERROR short file."}, {}},
        {"two devices",
         std::string(kOldVersion3) + ",devices=2,ziv=0",
         counting(10),
         {"Loaded to buffer bytes (dec): 10", "Please disconnect other device and replay!"},
         {"ZIV ver3 start update FW"}},
    };
    for (const auto& c : cases) {
        rec_.clear();
        std::filesystem::remove(dir_.path() / "Start_log.txt");
        std::filesystem::remove(dir_.path() / kVersion3File);
        build(c.options);
        if (c.file)
            writeImage(*c.file);
        openAndRun("MEC jtag");
        Lines expected = c.lines;
        if (auto at = expected[0].find("{path}"); at != std::string::npos)
            expected[0].replace(at, 6, (dir_.path() / kVersion3File).string());
        EXPECT_EQ(updateLines(), expected) << c.name;
        EXPECT_EQ(startLog(), c.log) << c.name;
        EXPECT_EQ(received(), Bytes{0x42}) << c.name;
        expectFailed();
    }
}

TEST_F(Version3UpdateTest, DeviceThatWillNotOpen) {
    build(kOldVersion3);
    writeImage(counting(10));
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
        std::this_thread::sleep_for(100ms);
        stop_ = true;
    });
    const auto began = std::chrono::steady_clock::now();
    openAndRun("MEC jtag");
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - began, 2s);
    expectFailed();
}

}  // namespace
}  // namespace ziv
