/*
 * Tests MEC16 flash programming through a simulated ZIV at three levels: the frame and value-text
 * builders, the register command layer over a ProgrammerLink, and MecWindowLogic's check, erase,
 * read and write operations. Each fixture builds a simulation from an option string. The identity
 * in that string selects the direct or CPLD generation, and the other options inject target
 * faults. Assertions compare the bytes the ZIV received, the memo, shape and gauge lines the
 * Recorder captured through the recording views, and the simulated chip's memory and registers.
 * Window operations run on a worker thread, so every helper waits for it before the test checks
 * anything.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <thread>

#include "sim/firmware.h"
#include "sim/mec16_target.h"
#include "sim/sim_config.h"
#include "support/family_harness.h"
#include "support/recording_view.h"
#include "tasks/mec16xx/mec_logic.h"

namespace ziv {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

// Short bounds keep the silent cases quick; the protocol is the same.
constexpr mec::WaitBounds kTestBounds{200ms, 100ms, 300ms, 1000ms, 1000ms};
// The identity that names EPM240 gives the CPLD generation; the other gives the direct one,
// following generationOf.
constexpr char kDirect[] = "identity=V42";
constexpr char kCpld[] = "identity=M328_EPM240_v19";

// Lets expected wire traffic be written as text.
Bytes text(std::string_view t) {
    return Bytes(t.begin(), t.end());
}
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

using test::readFile;
using test::writeFile;

// Without the i / 256 term every 256-byte page would repeat, because 29 × 256 is a multiple of
// 256. With it, page 0 starts at seed and page 1 at seed + 1, so a page written at the wrong
// offset shows up as a mismatch.
Bytes image(std::size_t size, std::uint8_t seed) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<std::uint8_t>(i * 29 + seed + i / 256);
    return b;
}
// True when needle appears as one contiguous run inside hay.
bool contains(const Bytes& hay, const Bytes& needle) {
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

// Records each shape colour as "shape FWP:<colour>" or "shape BootLock:<colour>"; any shape other
// than Fwp gets the BootLock label. Tests read these back with linesOf("shape "), which yields the
// text after that prefix.
class RecordingMecView final : public test::RecordingTaskView, public MecFormView {
public:
    explicit RecordingMecView(test::Recorder& r) : RecordingTaskView(r) {}
    void setShapeColour(MecShape shape, Rgb c) override {
        r_.add(std::string(shape == MecShape::Fwp ? "shape FWP:" : "shape BootLock:") +
               colourName(c));
    }
};

// ---- frames and value texts ----

TEST(MecFrames, RegisterFramesOfEachGeneration) {
    using mec::Generation;
    // Each CPLD frame is the direct frame with one extra byte in front, matching the 'M' prefix
    // the link tests see on the wire.
    EXPECT_EQ(mec::registerReadFrame(Generation::Cpld, mec::reg::kFlashStatus),
              (Bytes{0x4D, 0x72, 0x46, 0x46, 0x33, 0x39, 0x30, 0x43}));
    EXPECT_EQ(mec::registerReadFrame(Generation::Direct, mec::reg::kFlashStatus),
              (Bytes{0x72, 0x46, 0x46, 0x33, 0x39, 0x30, 0x43}));
    EXPECT_EQ(mec::registerWriteFrame(Generation::Cpld, mec::reg::kFlashCommand,
                                      mec::value::kEraseCommand),
              (Bytes{0x4D, 0x77, 0x46, 0x46, 0x33, 0x39, 0x30, 0x38, 0x30, 0x30, 0x30, 0x30, 0x30,
                     0x31, 0x30, 0x37}));
    EXPECT_EQ(mec::registerWriteFrame(Generation::Direct, mec::reg::kFlashCommand,
                                      mec::value::kEraseCommand),
              (Bytes{0x77, 0x46, 0x46, 0x33, 0x39, 0x30, 0x38, 0x30, 0x30, 0x30, 0x30, 0x30, 0x31,
                     0x30, 0x37}));
    // Bulk reads follow the same rule: "MR040000" is INFO on CPLD and "R000000" is MAIN on direct.
    EXPECT_EQ(mec::bulkReadFrame(Generation::Cpld, mec::kInfoAddress), text("MR040000"));
    EXPECT_EQ(mec::bulkReadFrame(Generation::Direct, mec::kMainAddress), text("R000000"));
}

// Any identity containing EPM240 is CPLD; every other identity, including the empty one, falls
// back to Direct.
TEST(MecFrames, GenerationComesFromTheIdentityWord) {
    EXPECT_EQ(mec::generationOf("M328_EPM240_v19"), mec::Generation::Cpld);
    EXPECT_EQ(mec::generationOf("xx EPM240"), mec::Generation::Cpld);
    EXPECT_EQ(mec::generationOf("V42"), mec::Generation::Direct);
    EXPECT_EQ(mec::generationOf(""), mec::Generation::Direct);
}

// Four bytes become two groups of four upper-case hex digits with an 'h' suffix, so 0x0a prints as
// "0A".
TEST(MecFrames, ValueTextIsTwoUpperCaseHalves) {
    const std::uint8_t a[] = {0x00, 0x00, 0x01, 0x05};
    const std::uint8_t b[] = {0xAB, 0xCD, 0xEF, 0x0a};
    EXPECT_EQ(mec::valueText(a), "0000 0105h");
    EXPECT_EQ(mec::valueText(b), "ABCD EF0Ah");
}

// ---- the command layer over the simulated ZIV ----

class MecLinkTest : public ::testing::Test {
protected:
    // Builds the simulation, opens a ProgrammerLink with kLinkBufferSize and identifies the
    // programmer. It then clears the received bytes and the recorder so assertions see only the
    // test's own traffic. Calling it again replaces the simulation and the link.
    void open(const std::string& options) {
        std::string error;
        ASSERT_TRUE(sim::buildSimulation(options, sim_, error)) << error;
        link_ = std::make_unique<ProgrammerLink>(*sim_.driver, mec::kLinkBufferSize);
        ASSERT_TRUE(identifyProgrammerAnyAnswer(*link_, messages_));
        sim_.ziv->clearReceived();
        rec_.clear();
    }
    // A copy taken under the ZIV's lock; changes go through withTarget.
    const sim::Mec16Chip chip() {
        return sim_.ziv->withTarget<sim::Mec16Chip>([](const sim::Mec16Chip& c) { return c; });
    }

    test::Recorder rec_;
    test::RecordingMessages messages_{rec_};
    sim::SimSetup sim_;
    std::unique_ptr<ProgrammerLink> link_;
};

TEST_F(MecLinkTest, RegisterReadAndWriteOnTheWireOfEachGeneration) {
    for (const char* identity : {kDirect, kCpld}) {
        SCOPED_TRACE(identity);
        open(identity);
        const bool cpld = std::string(identity) == kCpld;
        // Writes the read-command value, then reads the same register back.
        EXPECT_EQ(mec::mecWriteRegister(*link_, mec::reg::kFlashCommand, mec::value::kReadCommand,
                                        kTestBounds),
                  mec::kMecOk);
        const mec::RegisterRead read =
            mec::mecReadRegister(*link_, mec::reg::kFlashCommand, kTestBounds);
        EXPECT_EQ(read.result, "0000 0105h");
        // status() here is the last byte of the value that was read back.
        EXPECT_EQ(read.status(), 0x05);
        const Bytes prefix = cpld ? Bytes{'M'} : Bytes{};
        // Each generation sends the write and then the read as text; on CPLD both frames are
        // preceded by 'M'.
        EXPECT_EQ(sim_.ziv->receivedBytes(),
                  cat({prefix, text("wFF390800000105"), prefix, text("rFF3908")}));
    }
}

TEST_F(MecLinkTest, RegisterWriteAnsweredZeroOrNothingIsLost) {
    // mecwrite00=0xFF3908 makes the target answer writes to that one address with zero, which the
    // command layer reports as kMecLost. Writes to another address still return kMecOk.
    open(std::string(kDirect) + ",mecwrite00=0xFF3908");
    EXPECT_EQ(
        mec::mecWriteRegister(*link_, mec::reg::kFlashCommand, mec::value::kZero, kTestBounds),
        mec::kMecLost);
    EXPECT_EQ(mec::mecWriteRegister(*link_, mec::reg::kFlashEnable, mec::value::kZero, kTestBounds),
              mec::kMecOk);
    // With mecnotarget both the write and the read are lost.
    open(std::string(kDirect) + ",mecnotarget");
    EXPECT_EQ(mec::mecWriteRegister(*link_, mec::reg::kFlashEnable, mec::value::kZero, kTestBounds),
              mec::kMecLost);
    EXPECT_TRUE(mec::mecReadRegister(*link_, mec::reg::kFlashStatus, kTestBounds).lost());
}

// The direct generation sends 'O' and does not wait; the CPLD generation takes its answer.
TEST_F(MecLinkTest, SignalOfEachGeneration) {
    open(kDirect);
    auto start = std::chrono::steady_clock::now();
    mec::mecSignal(*link_, "ERROR", kTestBounds);
    // Staying under the queueAnswer bound shows that the direct signal awaits no answer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, kTestBounds.queueAnswer);
    EXPECT_EQ(sim_.ziv->receivedBytes(), Bytes{'O'});
    mec::mecSignal(*link_, "OK", kTestBounds);
    EXPECT_EQ(sim_.ziv->receivedBytes(), (Bytes{'O', 'I'}));

    open(kCpld);
    mec::mecSignal(*link_, "ERROR", kTestBounds);
    mec::mecSignal(*link_, "OK", kTestBounds);
    EXPECT_EQ(sim_.ziv->receivedBytes(), (Bytes{'O', 'I'}));
    // queueStatus refreshes receiveQueueCount; a count of zero shows that the CPLD answers to 'O'
    // and 'I' were consumed rather than left queued.
    ASSERT_TRUE(link_->queueStatus());
    EXPECT_EQ(link_->receiveQueueCount, 0u) << "the CPLD generation's answers are taken";
}

TEST_F(MecLinkTest, IdOfEachGenerationAndReleaseBytes) {
    // The direct ID request is '1','j' and its release is '0', and the answer to the first command
    // is logged in the memo.
    open(kDirect);
    mec::IdRead id = mec::mecReadId(*link_, messages_, kTestBounds);
    EXPECT_TRUE(id.complete);
    EXPECT_EQ(id.text(), "0016 004Bh");
    mec::mecRelease(*link_, kTestBounds);
    EXPECT_EQ(sim_.ziv->receivedBytes(), (Bytes{'1', 'j', '0'}));
    EXPECT_EQ(rec_.linesOf("memo:"), Lines{"получили ответ после команды 1"});

    open(kCpld);
    // The CPLD generation reads the same ID but sends its own longer request and release
    // sequences, the ones idBytes and release reproduce below.
    id = mec::mecReadId(*link_, messages_, kTestBounds);
    EXPECT_TRUE(id.complete);
    EXPECT_EQ(id.text(), "0016 004Bh");
    mec::mecRelease(*link_, kTestBounds);
    EXPECT_EQ(sim_.ziv->receivedBytes(), text("SRJXJ1MjJ1JS"));
}

// ---- the window's operations ----

class MecTest : public ::testing::Test {
protected:
    // Sends nothing by itself; each operation opens and closes the port on its own, which
    // expectIdleAndClosed checks. One recording view fills both view roles of MecWindowDeps.
    void build(const std::string& options) {
        std::string error;
        ASSERT_TRUE(sim::buildSimulation(options, sim_, error)) << error;
        logic_ =
            std::make_unique<MecWindowLogic>(MecWindowDeps{sim_.driver, view_, view_, kTestBounds});
        rec_.clear();
    }
    // A copy taken under the ZIV's lock; changes go through withTarget.
    const sim::Mec16Chip chip() {
        return sim_.ziv->withTarget<sim::Mec16Chip>([](const sim::Mec16Chip& c) { return c; });
    }
    // Reads the generation back from the simulated personality name, using the same EPM240 rule as
    // generationOf.
    bool cpld() const { return sim_.ziv->personalityName().find("EPM240") != std::string::npos; }

    // The helpers press the controls in the order an operation needs: option checkbox, queued
    // dialog answer, start button. Each then blocks on waitForWorker so assertions see the
    // finished operation.
    void check() {
        logic_->BitBtn_MEC16Click();
        logic_->waitForWorker();
    }
    void erase(bool info) {
        logic_->CheckBox_erase_mec16Click(info);
        logic_->BitBtn_MEC16_ERASEClick();
        logic_->waitForWorker();
    }
    void read(bool info) {
        logic_->CheckBox_MEC16_RDClick(info);
        // The save-dialog answer is queued before the click that will consume it.
        view_.answerSaveDialog(dir_.path() / "dump.bin");
        logic_->BitBtn_RD_MEC16Click();
        logic_->waitForWorker();
    }
    void write(const Bytes& file) {
        writeFile(dir_.path() / "image.bin", file);
        view_.answerOpenDialog(dir_.path() / "image.bin");
        logic_->BitBtn_MEC16_WRITEClick();
        logic_->waitForWorker();
    }
    // The memo from the identity line on, with the clocks taken off.
    Lines memo() const {
        Lines out;
        bool started = false;
        for (auto l : rec_.linesOf("memo:")) {
            // The "Version FW -> " line itself is dropped, as is everything before it.
            if (l.rfind("Version FW -> ", 0) == 0) {
                started = true;
                continue;
            }
            if (!started)
                continue;
            // Timestamps change from run to run, so the English and Russian ones are replaced by
            // fixed markers and whole memos can be compared.
            if (l.rfind(mec_text::kCurrentTime, 0) == 0)
                l = "<time>";
            else if (l.rfind(mec_text::kCurrentTimeRu, 0) == 0)
                l = "<время>";
            out.push_back(l);
        }
        return out;
    }
    // Matches whole recorded lines, prefix included, such as "memo:..." or "shape ...".
    long count(const std::string& line) const {
        const auto all = rec_.lines();
        return std::count(all.begin(), all.end(), line);
    }
    Bytes wire() const { return sim_.ziv->receivedBytes(); }
    // The wire after the identity request.
    Bytes traffic() const {
        Bytes w = wire();
        // Removes only a single leading 0x42 byte; tests that need the full wire use wire()
        // instead.
        if (!w.empty() && w[0] == 0x42)
            w.erase(w.begin());
        return w;
    }
    // These rebuild the expected frames for the current generation, e.g. reg("FF390C") is
    // "rFF390C" on direct and "MrFF390C" on CPLD.
    Bytes m() const { return cpld() ? Bytes{'M'} : Bytes{}; }
    Bytes reg(const char* address) const { return cat({m(), text("r"), text(address)}); }
    Bytes set(const char* address, const char* data) const {
        return cat({m(), text("w"), text(address), text(data)});
    }
    Bytes release() const { return cpld() ? text("J1JS") : text("0"); }
    Bytes idBytes() const { return cpld() ? text("SRJXJ1Mj") : text("1j"); }
    // After every operation the state is NONE, the port is closed, and the memo ends with an empty
    // line.
    void expectIdleAndClosed() {
        EXPECT_EQ(logic_->operation(), MecOperation::NONE);
        EXPECT_FALSE(sim_.ziv->isOpen());
        const Lines all = rec_.linesOf("memo:");
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.back(), "");
    }

    test::ScopedTempDir dir_;
    test::Recorder rec_;
    RecordingMecView view_{rec_};
    sim::SimSetup sim_;
    std::unique_ptr<MecWindowLogic> logic_;
};

TEST_F(MecTest, CheckOnEachGeneration) {
    for (const char* identity : {kDirect, kCpld}) {
        SCOPED_TRACE(identity);
        build(identity);
        check();
        Lines expected{"ID from MEC -> 0016 004Bh",
                       "REG FFFD00h -> 0000 0016h",
                       "REG FF3908h -> 0000 0000h",
                       "REG FF3910h -> 0000 0000h",
                       "REG FF390Ch -> 0000 0000h",
                       "--> Erase and Write allowed (FWP pin).",
                       "--> Erase and Write boot allowed.",
                       "Close VCOM port",
                       "<time>",
                       ""};
        // Only the direct generation logs the answer line, so it comes first in that memo.
        if (!cpld())
            expected.insert(expected.begin(), "получили ответ после команды 1");
        EXPECT_EQ(memo(), expected);
        // The unfiltered memo opens with the current-time line, which memo() skips.
        EXPECT_EQ(rec_.linesOf("memo:").front().rfind("Current time ", 0), 0u);
        // A passing check reads four registers, signals 'I', then releases; the shapes go from
        // black to green.
        EXPECT_EQ(traffic(), cat({idBytes(), reg("FFFD00"), reg("FF3908"), reg("FF3910"),
                                  reg("FF390C"), Bytes{'I'}, release()}));
        EXPECT_EQ(rec_.linesOf("shape "),
                  (Lines{"FWP:black", "BootLock:black", "FWP:green", "BootLock:green"}));
        EXPECT_TRUE(logic_->lastSucceeded());
        expectIdleAndClosed();
    }
}

// Status 18h: both protections reported, both shapes red; the check signals ERROR and the
// erase is cancelled before any register write.
TEST_F(MecTest, BothProtectionsInCheckAndErase) {
    for (const char* identity : {kDirect, kCpld}) {
        SCOPED_TRACE(identity);
        build(std::string(identity) + ",mecfwp,mecbootlock");
        check();
        EXPECT_EQ(count("memo:REG FF390Ch -> 0000 0018h"), 1);
        EXPECT_EQ(count("memo:--> FW write protect! (FWP ножка)"), 1);
        EXPECT_EQ(count("memo:--> Boot_Lock! (защита загрузочного блока)"), 1);
        EXPECT_EQ(rec_.linesOf("shape ").back(), "BootLock:red");
        EXPECT_EQ(count("shape FWP:red"), 1);
        // A failing check sends 'O' immediately before the release, and no 'I' appears anywhere on
        // the wire.
        EXPECT_TRUE(contains(wire(), cat({Bytes{'O'}, release()})));
        EXPECT_FALSE(contains(wire(), Bytes{'I'}));
        EXPECT_FALSE(logic_->lastSucceeded());

        // Clearing the recorder and the wire lets the erase be judged on its own, on the same
        // simulation.
        rec_.clear();
        sim_.ziv->clearReceived();
        const Bytes before = chip().main.bytes;
        erase(false);
        EXPECT_EQ(memo(),
                  (Lines{"получили ответ после команды 1", "Получен ID от MEC16 -> 0016 004Bh",
                         "Регистр FF390Ch -> 0000 0018h", "--> СТОИТ ЗАЩИТА ЗАПИСИ ! (FWP ножка)",
                         "--> Стоит Boot_Lock ! (защита загрузочного блока)",
                         "--> Каманда стирания отменена.", "Закрыли VCOM порт", "<время>", ""}));
        // The erase sends one status read and then gives up. No register is written, and MAIN
        // keeps its bytes.
        EXPECT_EQ(traffic(), cat({text("1j"), reg("FF390C"), text("O0")}));
        EXPECT_EQ(chip().main.bytes, before);
        EXPECT_EQ(count("shape FWP:red"), 1);
        EXPECT_EQ(count("shape BootLock:red"), 1);
        expectIdleAndClosed();
    }
}

// The erase asks for the ID and signals with bare bytes whatever the identity; its register
// frames follow the generation. The selector depends on "Also need erase INFO".
TEST_F(MecTest, EraseSelectorWithAndWithoutInfo) {
    for (const char* identity : {kDirect, kCpld}) {
        for (bool info : {false, true}) {
            SCOPED_TRACE(std::string(identity) + (info ? " with INFO" : " MAIN only"));
            build(identity);
            erase(info);
            const char* selector = info ? "00FC0000" : "00F80000";
            Bytes expected = cat({text("1j"), reg("FF390C"), set("FF3910", "00000001"),
                                  set("FF3908", "00000107"), set("FF3904", selector)});
            for (int k = 0; k < 4; ++k)  // three busy reads, then clear
                expected = cat({expected, reg("FF390C")});
            // After the busy wait, FF3908 is set to 00000100 and then 0, and FF3910 to 0, before
            // 'I' and the bare '0' release.
            expected = cat({expected, set("FF3908", "00000100"), set("FF3908", "00000000"),
                            set("FF3910", "00000000"), text("I0")});
            EXPECT_EQ(traffic(), expected);
            EXPECT_EQ(memo(),
                      (Lines{"получили ответ после команды 1", "Получен ID от MEC16 -> 0016 004Bh",
                             "Регистр FF390Ch -> 0000 0000h",
                             "--> Стирание и запись разрешена (FWP ножка)",
                             "--> Стирание и запись загрузочного блока разрешена",
                             "Записали в регистр FF3910h 1", "Записали в регистр FF3908h 107h",
                             "Отправили команду стирания.", "Стирание завершено успешно.",
                             "Записали в регистр FF3908h 100h", "Записали в регистр FF3908h 0",
                             "Записали в регистр FF3910h 0", "Закрыли VCOM порт", "<время>", ""}));
            const sim::Mec16Chip after = chip();
            EXPECT_TRUE(std::all_of(after.main.bytes.begin(), after.main.bytes.end(),
                                    [](std::uint8_t b) { return b == 0xFF; }));
            // MAIN ends fully blank (0xFF) in both cases; INFO ends blank exactly when it was
            // selected.
            EXPECT_EQ(std::all_of(after.info.begin(), after.info.end(),
                                  [](std::uint8_t b) { return b == 0xFF; }),
                      info);
            EXPECT_TRUE(logic_->lastSucceeded());
            expectIdleAndClosed();
        }
    }
}

TEST_F(MecTest, CheckOnATargetThatAnswersTheIdButNoRegister) {
    // mecnoregs answers the ID but no register read.
    build(std::string(kDirect) + ",mecnoregs");
    check();
    // Each of the four register reads fails with its own code, I100 to I103, so one failure does
    // not skip the reads after it.
    EXPECT_EQ(memo(), (Lines{"получили ответ после команды 1", "ID from MEC -> 0016 004Bh",
                             "Потеряна связь с MEC (I100)", "Потеряна связь с MEC (I101)",
                             "Потеряна связь с MEC (I102)", "Потеряна связь с MEC (I103)",
                             "Close VCOM port", "<time>", ""}));
    // No register value arrives, so the shapes never move past black and the check ends with 'O'
    // and the release.
    EXPECT_EQ(rec_.linesOf("shape "), (Lines{"FWP:black", "BootLock:black"}));
    EXPECT_EQ(traffic(), cat({text("1j"), reg("FFFD00"), reg("FF3908"), reg("FF3910"),
                              reg("FF390C"), text("O0")}));
    EXPECT_FALSE(logic_->lastSucceeded());
    expectIdleAndClosed();
}

TEST_F(MecTest, ReadMainAndInfoOnEachGeneration) {
    for (const char* identity : {kDirect, kCpld}) {
        for (bool info : {false, true}) {
            SCOPED_TRACE(std::string(identity) + (info ? " MAIN+INFO" : " MAIN only"));
            build(identity);
            read(info);
            const sim::Mec16Chip now = chip();
            Bytes expected = now.main.bytes;
            if (info)
                expected.insert(expected.end(), now.info.begin(), now.info.end());
            const Bytes dump = readFile(dir_.path() / "dump.bin");
            // MAIN is 192 blocks of 1024 = 196608 bytes; INFO adds 2048 bytes, giving 198656.
            EXPECT_EQ(dump.size(), info ? 198656u : 196608u);
            EXPECT_TRUE(dump == expected);
            Bytes wireExpected = cat({idBytes(), set("FF3910", "00000001"),
                                      set("FF3908", "00000105"), m(), text("R000000")});
            // 'N' follows each MAIN block except the last, which gets 'X': 191 × 'N' for 192
            // blocks.
            wireExpected.insert(wireExpected.end(), 191, 'N');
            wireExpected.push_back('X');
            if (info)
                wireExpected = cat({wireExpected, set("FF3908", "00000100"),
                                    set("FF3908", "00000105"), m(), text("R040000N"), text("X")});
            wireExpected = cat({wireExpected, set("FF3908", "00000100"), set("FF3908", "00000000"),
                                set("FF3910", "00000000"), text("I"), release()});
            EXPECT_EQ(traffic(), wireExpected);
            Lines expectedMemo{"<time>", "Write to file: ", (dir_.path() / "dump.bin").string(),
                               info ? "Read FLASH and INFO to file" : "Read only FLASH to file",
                               "Read FLASH MEC ..."};
            if (!cpld())
                expectedMemo.push_back("получили ответ после команды 1");
            for (const char* l : {"ID from MEC -> 0016 004Bh", "Write to reg FF3910h 1",
                                  "Write to reg FF3908h 105h", "Read FLASH complete."})
                expectedMemo.push_back(l);
            if (info)
                for (const char* l : {"Write to reg FF3908h 100h", "Read INFO ...",
                                      "Write to reg FF3908h 105h", "Read INFO complete."})
                    expectedMemo.push_back(l);
            for (const char* l : {"Write to reg FF3908h 100h", "Write to reg FF3908h 0",
                                  "Write to reg FF3910h 0", "Close VCOM port", "<time>", ""})
                expectedMemo.push_back(l);
            EXPECT_EQ(memo(), expectedMemo);
            const Lines gauge = rec_.linesOf("gauge:");
            // There are 193 gauge lines: a starting position, then one per block up to 192.
            ASSERT_EQ(gauge.size(), 193u);
            EXPECT_EQ(gauge[1], "1");
            EXPECT_EQ(gauge.back(), "192");
            EXPECT_EQ(rec_.linesOf("gauge max:"), Lines{"192"});
            EXPECT_EQ(rec_.linesOf("gauge colour:"), Lines{"0,255,0"});
            EXPECT_EQ(chip().flashCommand, 0u);
            EXPECT_EQ(chip().flashEnable, 0u);
            EXPECT_TRUE(logic_->lastSucceeded());
            expectIdleAndClosed();
        }
    }
}

// STOP during a MAIN read: the blocks received so far are kept, the ZIV gets 'X', the
// registers are restored and the signal is ERROR.
TEST_F(MecTest, StopDuringMainRead) {
    for (const char* identity : {kDirect, kCpld}) {
        SCOPED_TRACE(identity);
        // mecreadus=3000 leaves time to press STOP while MAIN blocks are still arriving.
        build(std::string(identity) + ",mecreadus=3000");
        logic_->CheckBox_MEC16_RDClick(true);
        view_.answerSaveDialog(dir_.path() / "dump.bin");
        logic_->BitBtn_RD_MEC16Click();
        ASSERT_TRUE(rec_.waitFor("gauge:5", 5s));
        // HELP must add nothing while a read runs; the PCB2 check below confirms this.
        logic_->BitBtn_MEC16_HELPClick();  // refused while reading
        // EXIT during an operation acts as STOP and leaves the window open.
        logic_->EXIT_MEC16Click();
        EXPECT_EQ(count("hide:TMEC16_Form"), 0);
        logic_->waitForWorker();
        const Bytes partial = readFile(dir_.path() / "dump.bin.partial");
        EXPECT_FALSE(std::filesystem::exists(dir_.path() / "dump.bin"));
        // The first gauge line is the starting position, so the remaining lines count the received
        // blocks. The partial file must hold exactly those blocks and match the start of MAIN.
        const std::size_t blocks = rec_.linesOf("gauge:").size() - 1;
        ASSERT_GE(blocks, 5u);
        ASSERT_LT(blocks, 192u);
        ASSERT_EQ(partial.size(), blocks * 1024);
        EXPECT_TRUE(std::equal(partial.begin(), partial.end(), chip().main.bytes.begin()));
        // After STOP the order is 'X', the register restores, the release, and the 'O' signal
        // last.
        Bytes tail = cat({text("X"), set("FF3908", "00000100"), set("FF3908", "00000000"),
                          set("FF3910", "00000000"), release(), text("O")});
        const Bytes w = wire();
        ASSERT_GE(w.size(), tail.size());
        EXPECT_EQ(Bytes(w.end() - static_cast<long>(tail.size()), w.end()), tail);
        // 'X' takes the place of the 'N' that would have followed the last kept block.
        EXPECT_EQ(std::count(w.begin(), w.end(), 'N'), static_cast<long>(blocks - 1));
        const Lines mm = memo();
        const auto at = std::find(mm.begin(), mm.end(), "User break read ...");
        ASSERT_NE(at, mm.end());
        EXPECT_EQ(
            Lines(at, mm.end()),
            (Lines{"User break read ...", "Write to reg FF3908h 100h", "Write to reg FF3908h 0",
                   "Write to reg FF3910h 0", "Close VCOM port",
                   "The partial dump is kept in " + (dir_.path() / "dump.bin.partial").string() +
                       " (" + std::to_string(blocks * 1024) + " bytes).",
                   "<time>", ""}));
        EXPECT_EQ(count("memo:Распиновка для расширенной версии (PCB2):"), 0);
        EXPECT_EQ(chip().flashCommand, 0u);
        EXPECT_EQ(chip().flashEnable, 0u);
        EXPECT_FALSE(logic_->lastSucceeded());
        expectIdleAndClosed();
        // Idle again, the same button leaves the window.
        logic_->EXIT_MEC16Click();
        EXPECT_EQ(count("show:TForm1"), 1);
        EXPECT_EQ(count("hide:TMEC16_Form"), 1);
    }
}

// STOP does not cut an erase short, and says so once; an erase that stays busy shows its wait
// every sixth of the bound until "(E104)".
TEST_F(MecTest, StopDuringAnEraseAndABusyEraseGiveFeedback) {
    // mecbusyforever keeps the status busy, so the erase can only end through its bound.
    build(std::string(kDirect) + ",mecbusyforever");
    logic_->BitBtn_MEC16_ERASEClick();
    // Two presses during the erase log kStopWaitsForStep only once and do not hide the window.
    logic_->EXIT_MEC16Click();
    logic_->EXIT_MEC16Click();
    logic_->waitForWorker();
    EXPECT_EQ(count(std::string("memo:") + mec_text::kStopWaitsForStep), 1);
    EXPECT_EQ(count("hide:TMEC16_Form"), 0);
    const Lines mm = memo();
    const auto lost = std::find(mm.begin(), mm.end(), "Потеряна связь с MEC16 (E104)");
    ASSERT_NE(lost, mm.end());
    const auto waiting = std::count_if(mm.begin(), lost, [](const std::string& l) {
        return l.rfind(mec_text::kEraseBusyWait, 0) == 0;
    });
    // A one-second bound with a line every sixth allows at most six waiting lines before E104; the
    // lower limit of three leaves room for timing.
    EXPECT_GE(waiting, 3);
    EXPECT_LE(waiting, 6);
    EXPECT_EQ(std::count_if(
                  lost, mm.end(),
                  [](const std::string& l) { return l.rfind(mec_text::kEraseBusyWait, 0) == 0; }),
              0);

    // A read honours STOP: no such line.
    build(std::string(kDirect) + ",mecreadus=3000");
    view_.answerSaveDialog(dir_.path() / "dump.bin");
    logic_->BitBtn_RD_MEC16Click();
    ASSERT_TRUE(rec_.waitFor("gauge:2", 5s));
    logic_->EXIT_MEC16Click();
    logic_->waitForWorker();
    EXPECT_EQ(count(std::string("memo:") + mec_text::kStopWaitsForStep), 0);
}

// STOP while a MAIN read awaits a block from a silent ZIV ends the wait at once, as the
// operator's break, and the closing bytes still go out without being awaited.
TEST_F(MecTest, StopDuringASilentBlockWaitEndsAtOnce) {
    // Only the fourth bound differs, raised to 5000 ms. Finishing within 500 ms of STOP therefore
    // shows the block wait was broken rather than timed out.
    constexpr mec::WaitBounds kLongBlockWait{200ms, 100ms, 300ms, 5000ms, 1000ms};
    build(std::string(kDirect) + ",mecsilent=read:5");
    // Replaces the logic that build created with kTestBounds.
    logic_ =
        std::make_unique<MecWindowLogic>(MecWindowDeps{sim_.driver, view_, view_, kLongBlockWait});
    view_.answerSaveDialog(dir_.path() / "dump.bin");
    logic_->BitBtn_RD_MEC16Click();
    ASSERT_TRUE(rec_.waitFor("gauge:4", 5s));
    // The pause puts the worker inside its wait for the silent block before STOP is pressed.
    std::this_thread::sleep_for(200ms);
    const auto pressed = std::chrono::steady_clock::now();
    logic_->EXIT_MEC16Click();
    logic_->waitForWorker();
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, 500ms);
    const Lines mm = memo();
    EXPECT_NE(std::find(mm.begin(), mm.end(), "User break read ..."), mm.end());
    EXPECT_EQ(std::find(mm.begin(), mm.end(), "Lost communication with MEC (P103)."), mm.end());
    // Four blocks arrived before the silent one, so the partial dump holds 4 × 1024 bytes.
    EXPECT_EQ(readFile(dir_.path() / "dump.bin.partial").size(), 4u * 1024);
    Bytes tail = cat({text("X"), set("FF3908", "00000100"), set("FF3908", "00000000"),
                      set("FF3910", "00000000"), release(), text("O")});
    const Bytes w = wire();
    ASSERT_GE(w.size(), tail.size());
    EXPECT_EQ(Bytes(w.end() - static_cast<long>(tail.size()), w.end()), tail);
    expectIdleAndClosed();
}

TEST_F(MecTest, WriteWholeFileAndShortFile) {
    for (const char* identity : {kDirect, kCpld}) {
        SCOPED_TRACE(identity);
        // A whole MAIN: 768 pages, no warning.
        build(std::string(identity));
        // The target is erased first, then the recorder and the wire are cleared so only the write
        // is compared.
        erase(false);
        rec_.clear();
        sim_.ziv->clearReceived();
        const Bytes whole = image(196608, 3);
        write(whole);
        EXPECT_EQ(chip().main.bytes, whole);
        EXPECT_EQ(count("memo:-> Предупреждение!"), 0);
        // The write uses the bare "1j" request, command 00000106 and selector 0, then 'W' starts
        // the pages.
        Bytes expected = cat({text("1j"), reg("FF390C"), set("FF3910", "00000001"),
                              set("FF3908", "00000106"), set("FF3904", "00000000"), text("W")});
        // 768 pages × 256 bytes = 196608. Each page is followed by 'N' except the last, which gets
        // 'X'.
        for (std::size_t p = 0; p < 768; ++p) {
            expected.insert(expected.end(), whole.begin() + static_cast<long>(p * 256),
                            whole.begin() + static_cast<long>((p + 1) * 256));
            expected.push_back(p < 767 ? 'N' : 'X');
        }
        expected = cat({expected, set("FF3908", "00000100"), set("FF3908", "00000000"),
                        set("FF3910", "00000000"), text("I"), release()});
        EXPECT_TRUE(traffic() == expected);
        Lines tail{"Write FLASH complete.",
                   "Write to reg FF3908h 100h",
                   "Write to reg FF3908h 0",
                   "Write to reg FF3910h 0",
                   "Close VCOM port",
                   "<time>",
                   ""};
        const Lines mm = memo();
        ASSERT_GE(mm.size(), tail.size());
        EXPECT_EQ(Lines(mm.end() - static_cast<long>(tail.size()), mm.end()), tail);
        EXPECT_EQ(Lines(mm.begin(), mm.begin() + 12),
                  (Lines{"<время>", "Записываем в файл: ", (dir_.path() / "image.bin").string(),
                         "Выбрана запись только MAIN блока", "Начали запись MEC16 main block ...",
                         "получили ответ после команды 1", "Получен ID от MEC16 -> 0016 004Bh",
                         "--> Стирание и запись разрешена (FWP ножка)",
                         "--> Стирание и запись загрузочного блока разрешена",
                         "Записали в регистр FF3910h 1", "Записали в регистр FF3908h 106h",
                         "Записали в регистр FF3904h 0"}));
        EXPECT_EQ(rec_.linesOf("gauge:").back(), "768");
        // A write colours the gauge red, where a read colours it green.
        EXPECT_EQ(rec_.linesOf("gauge colour:"), Lines{"255,0,0"});
        EXPECT_TRUE(logic_->lastSucceeded());
        expectIdleAndClosed();

        // 102400 bytes: 400 full pages, then one page of FF with the warning, then the end.
        build(std::string(identity));
        erase(false);
        rec_.clear();
        sim_.ziv->clearReceived();
        // 102400 / 256 = 400 full pages.
        const Bytes part = image(102400, 8);
        write(part);
        const Bytes flash = chip().main.bytes;
        EXPECT_TRUE(std::equal(part.begin(), part.end(), flash.begin()));
        EXPECT_TRUE(std::all_of(flash.begin() + 102400, flash.end(),
                                [](std::uint8_t b) { return b == 0xFF; }));
        Bytes shortWire = cat({text("1j"), reg("FF390C"), set("FF3910", "00000001"),
                               set("FF3908", "00000106"), set("FF3904", "00000000"), text("W")});
        for (std::size_t p = 0; p < 400; ++p) {
            shortWire.insert(shortWire.end(), part.begin() + static_cast<long>(p * 256),
                             part.begin() + static_cast<long>((p + 1) * 256));
            shortWire.push_back('N');
        }
        // The 0xFF padding is the 401st page, the one the mecpage=401 case below makes fail. Flash
        // past 102400 stays blank from the erase.
        shortWire.insert(shortWire.end(), 256, 0xFF);
        shortWire = cat({shortWire, text("X"), set("FF3908", "00000100"), set("FF3908", "00000000"),
                         set("FF3910", "00000000"), cpld() ? text("JSI") : text("I")});
        EXPECT_TRUE(traffic() == shortWire);
        const Lines m2 = memo();
        Lines shortTail{"-> Предупреждение!",
                        "-> Записываемый файл короче!",
                        "Write to reg FF3908h 100h",
                        "Write to reg FF3908h 0",
                        "Write to reg FF3910h 0",
                        "<time>",
                        ""};
        ASSERT_GE(m2.size(), shortTail.size());
        EXPECT_EQ(Lines(m2.end() - static_cast<long>(shortTail.size()), m2.end()), shortTail);
        // The gauge stops at 400, the number of data pages.
        EXPECT_EQ(rec_.linesOf("gauge:").back(), "400");
        EXPECT_TRUE(logic_->lastSucceeded());
        expectIdleAndClosed();
    }
}

// An ID of FF FF FF FF stops read and write before any register write.
TEST_F(MecTest, NoTargetStopsReadAndWrite) {
    for (const char* identity : {kDirect, kCpld}) {
        SCOPED_TRACE(identity);
        build(std::string(identity) + ",mecnotarget");
        read(false);
        EXPECT_EQ(count("memo:ID from MEC -> FFFF FFFFh"), 1);
        EXPECT_EQ(count("memo:Invalid ID. Read break!"), 1);
        // Read sends only the ID request, 'O' and the release, and writes no dump.
        EXPECT_EQ(traffic(), cat({idBytes(), text("O"), release()}));
        EXPECT_FALSE(std::filesystem::exists(dir_.path() / "dump.bin"));
        expectIdleAndClosed();

        rec_.clear();
        sim_.ziv->clearReceived();
        write(image(1000, 1));
        EXPECT_EQ(count("memo:Получен ID от MEC16 -> FFFF FFFFh"), 1);
        EXPECT_EQ(count("memo:Неверный ID. Операция прервана!"), 1);
        // Write sends only the bare ID request, 'O' and '0'.
        EXPECT_EQ(traffic(), text("1jO0"));
        EXPECT_EQ(memo().back(), "");
        expectIdleAndClosed();
    }
}

// Each fault ends its operation with its code, the ZIV told to stop, the link closed and the
// state back to NONE.
TEST_F(MecTest, LostCommunicationInEachStep) {
    enum class Op { Check, Erase, ReadMain, ReadInfo, Write };
    struct Case {
        const char* options;
        Op op;
        const char* line;    // the failure's own line
        const char* signal;  // the last signal byte on the wire: "I", "O" or "" for none
        bool succeeded;
        // Defaults to a whole MAIN; only the padded-page row passes a shorter file.
        std::size_t fileSize = 196608;
    };
    // Each row ties an injected option to the code that step must report; e.g. mecwrite00=0xFF3910
    // gives R100 in a read, E101 in an erase and W100 in a write.
    const Case cases[] = {
        {"mecwrite00=0xFF3910", Op::ReadMain, "Потеряна связь с MEC (R100)", "O", false},
        {"mecwrite00=0xFF3908", Op::ReadMain, "Потеряна связь с MEC (R101)", "O", false},
        {"meclost=read:1", Op::ReadMain, "Lost communication with MEC (P103).", "O", false},
        {"meclost=read:120", Op::ReadMain, "Lost communication with MEC (P103).", "O", false},
        {"mecsilent=read:7", Op::ReadMain, "Lost communication with MEC (P103).", "O", false},
        {"mecwrite00=0xFF3910", Op::Erase, "Потеряна связь с MEC16 (E101)", "", false},
        {"mecwrite00=0xFF3908", Op::Erase, "Потеряна связь с MEC16 (E102)", "", false},
        {"mecwrite00=0xFF3904", Op::Erase, "Потеряна связь с MEC16 (E103)", "", false},
        {"mecbusyforever", Op::Erase, "Потеряна связь с MEC16 (E104)", "", false},
        {"mecnoregs", Op::Erase, "Потеряна связь с MEC16 (E100)", "O", false},
        {"mecnoregs", Op::Write, "Потеряна связь с MEC16 (TW001)", "O", false},
        {"mecfwp", Op::Write, "--> Команда записи отменена (nFWP или BOOT_LOCK)", "O", false},
        {"mecbootlock", Op::Write, "--> Команда записи отменена (nFWP или BOOT_LOCK)", "O", false},
        {"mecwrite00=0xFF3910", Op::Write, "Потеряна связь с MEC16 (W100)", "O", false},
        {"mecwrite00=0xFF3908", Op::Write, "Потеряна связь с MEC16 (W101)", "O", false},
        {"mecwrite00=0xFF3904", Op::Write, "Потеряна связь с MEC16 (W101A)", "O", false},
        {"mecpage=1", Op::Write, "Потеряна связь с MEC16 (W103)", "O", false},
        {"mecpage=500", Op::Write, "Потеряна связь с MEC16 (W103)", "O", false},
        // The padded last page of a short file, not programmed: the failure is signalled.
        {"mecpage=401", Op::Write, "Потеряна связь с MEC16 (W102)", "O", false, 102400},
    };
    for (const char* identity : {kDirect, kCpld}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(identity) + " " + c.options);
            build(std::string(identity) + "," + c.options);
            switch (c.op) {
                case Op::Check:
                    check();
                    break;
                case Op::Erase:
                    erase(false);
                    break;
                case Op::ReadMain:
                case Op::ReadInfo:
                    read(c.op == Op::ReadInfo);
                    break;
                case Op::Write:
                    write(image(c.fileSize, 2));
                    break;
            }
            EXPECT_EQ(count(std::string("memo:") + c.line), 1);
            EXPECT_EQ(logic_->lastSucceeded(), c.succeeded);
            const Bytes w = wire();
            // For erase faults the table requires only that no 'I' was sent after the identity
            // request.
            if (std::string(c.signal).empty()) {
                EXPECT_FALSE(contains(traffic(), Bytes{'I'}));
            } else {
                // The last 'I' or 'O' byte on the whole wire must be the expected signal.
                const auto last = std::find_if(w.rbegin(), w.rend(),
                                               [](std::uint8_t b) { return b == 'I' || b == 'O'; });
                ASSERT_NE(last, w.rend());
                EXPECT_EQ(*last, static_cast<std::uint8_t>(c.signal[0]));
            }
            // A read lost as P103 keeps its partial file and leaves no final dump.
            if (c.op == Op::ReadMain && std::string(c.line).find("P103") != std::string::npos) {
                EXPECT_TRUE(std::filesystem::exists(dir_.path() / "dump.bin.partial"));
                EXPECT_FALSE(std::filesystem::exists(dir_.path() / "dump.bin"));
            }
            expectIdleAndClosed();
        }
    }
}

// The closing writes report their own codes and the read still ends with its file.
TEST_F(MecTest, ClosingWriteFailuresAreReportedAndTheReadGoesOn) {
    build(std::string(kDirect) + ",mecwrite00=0xFF3908");
    // FF3908h takes the read command, then no write.
    sim_.ziv->withTarget<sim::Mec16Chip>([](sim::Mec16Chip& c) { c.refusedAfterWrites = 1; });
    read(true);
    // Four refused FF3908 writes each log their own code. The restores after them are still tried,
    // so FF3910 is still reset and the full 198656-byte dump is saved.
    for (const char* line : {"Потеряна связь с MEC16 (P107).", "Потеряна связь с MEC16 (P108).",
                             "Потеряна связь с MEC16 (P110).", "Потеряна связь с MEC16 (P111)."})
        EXPECT_EQ(count(std::string("memo:") + line), 1) << line;
    EXPECT_EQ(count("memo:Write to reg FF3910h 0"), 1);
    EXPECT_EQ(readFile(dir_.path() / "dump.bin").size(), 198656u);
    expectIdleAndClosed();
}

TEST_F(MecTest, HelpAndExitWhenIdle) {
    build(kDirect);
    // HELP while idle prints sixteen memo lines, the pinout heading first.
    logic_->BitBtn_MEC16_HELPClick();
    const Lines help = rec_.linesOf("memo:");
    ASSERT_EQ(help.size(), 16u);
    EXPECT_EQ(help.front(), "Распиновка для расширенной версии (PCB2):");
    EXPECT_EQ(help.back(), "Не тестировалось с MEC1619 - могут быть проблемы с записью.");
    // EXIT while idle hides the window and does not set stopRequested.
    logic_->EXIT_MEC16Click();
    EXPECT_EQ(rec_.lines().back(), "hide:TMEC16_Form");
    EXPECT_FALSE(logic_->stopRequested());
}

}  // namespace
}  // namespace ziv
