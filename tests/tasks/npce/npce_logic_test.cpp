/*
 * Tests the logic of the NPCE window against a simulated ZIV, checking what reaches the wire, the
 * memo, the gauge, the dialog and box lines, the button toggles and the files written. Each case
 * calls build() with an option string to set the simulated chip's behaviour, which also creates a
 * fresh NpceWindowLogic with short wait bounds. The case then queues a dialog answer and clicks a
 * button. Once EXIT_NPCE comes back on, it compares the recorder's lines and the ZIV's received
 * bytes with what is expected. Every pass on the wire starts with the check bytes and, unless it
 * falls out of step, ends with the finish command.
 */
#include "tasks/npce/npce_logic.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "core/time_line.h"
#include "sim/npce_flash.h"
#include "sim/sim_config.h"
#include "sim/zentab_board.h"
#include "support/family_harness.h"
#include "support/recording_view.h"

namespace ziv {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

// Short bounds keep the silent-ZIV cases quick; the protocol is the same.
constexpr npce::WaitBounds kTestBounds{250ms, 250ms, 250ms, 250ms, 250ms, 250ms};
// How long waitForPass waits for EXIT_NPCE to come back on before the case fails; well above what
// a full pass takes with kTestBounds.
constexpr auto kPassBound = 20s;
// Flash size in bytes; the tests move it as 512 pages of 256 bytes when writing and as 256 blocks
// of 512 bytes when reading.
constexpr std::size_t kFlash = 131072;

using test::readFile;
using test::writeFile;

// Deterministic test data. The i / 512 term keeps blocks from repeating: 512 * 29 is a multiple of
// 256, so without it byte 512 would equal byte 0, while with it byte 512 is one larger.
Bytes image(std::size_t size, std::uint8_t seed) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<std::uint8_t>(i * 29 + seed + i / 512);
    return b;
}

// Joins the parts in order, so an expected wire can be written step by step.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The identity request, the flash identifier and the check's signal.
Bytes checkBytes(std::uint8_t signal) {
    // The tests pass 'I' where the check succeeds and 'O' where it fails; the same bytes follow
    // '-' at the end of a read.
    return {0x42, 'Z', signal};
}
// Sent last on every pass that stays in step, including cancelled and failed ones.
const Bytes kFinish{'V', '2'};

// One 'r' per 512-byte block requested.
Bytes reads(std::size_t blocks) {
    return Bytes(blocks, 'r');
}

// `pages` whole pages of the image, each after its 'w'.
Bytes pages(const Bytes& flashImage, std::size_t count) {
    Bytes b;
    for (std::size_t k = 0; k < count; ++k) {
        b.push_back('w');
        // Reads bytes up to count * 256, so the image must hold at least that many bytes; callers
        // pass the full padded image for 512 pages.
        b.insert(b.end(), flashImage.begin() + static_cast<long>(k * 256),
                 flashImage.begin() + static_cast<long>((k + 1) * 256));
    }
    return b;
}

class NpceTest : public ::testing::Test {
protected:
    // Replaces the simulation and the logic and clears the recorder, so looping cases each start
    // from a fresh chip. The ASSERT leaves only this helper on failure.
    void build(const std::string& options) {
        std::string error;
        ASSERT_TRUE(sim::buildSimulation("identity=NPCE" + (options.empty() ? "" : "," + options),
                                         sim_, error))
            << error;
        // The same recording view fills both view roles of the deps.
        logic_ = std::make_unique<NpceWindowLogic>(
            NpceWindowDeps{sim_.driver, view_, view_, kTestBounds});
        // Cleared after the logic is made, so lines recorded by an earlier case are not counted.
        rec_.clear();
    }
    // A copy taken under the ZIV's lock; changes go through withTarget.
    const sim::NpceChip chip() {
        return sim_.ziv->withTarget<sim::NpceChip>([](const sim::NpceChip& c) { return c; });
    }
    // EXIT_NPCE:on is the last of the three buttons re-enabled at the end of a pass. Joining the
    // worker afterwards makes the state, the files and lastPassSucceeded settled before they are
    // checked.
    void waitForPass() {
        ASSERT_TRUE(rec_.waitFor("EXIT_NPCE:on", kPassBound)) << "the operation did not end";
        logic_->waitForWorker();
    }
    void read() {
        // The answer is queued before the click because the click asks for the file.
        view_.answerSaveDialog(dir_.path() / "dump.bin");
        logic_->NPCE_READClick();
        waitForPass();
    }
    void write(const Bytes& file) {
        writeFile(dir_.path() / "image.bin", file);
        view_.answerOpenDialog(dir_.path() / "image.bin");
        logic_->NPCE_WRITEClick();
        waitForPass();
    }
    Lines memo() const { return rec_.linesOf("memo:"); }
    // The memo with the time lines' clock text taken off.
    Lines memoWithoutClock() const {
        Lines out;
        // rfind with position 0 is a starts-with test; matching lines are replaced so clock text
        // never enters a comparison.
        for (auto l : memo()) out.push_back(l.rfind(kCurrentTimePrefix, 0) == 0 ? "<time>" : l);
        return out;
    }
    // The memo from the first line `from` on.
    Lines memoFrom(const std::string& from) const {
        const Lines all = memoWithoutClock();
        // If `from` is absent the result is empty, and the comparison then shows the whole
        // expected tail as missing.
        const auto at = std::find(all.begin(), all.end(), from);
        return Lines(at, all.end());
    }
    // Counts exact whole lines across every recorded channel, prefixes included.
    long count(const std::string& line) const {
        const auto all = rec_.lines();
        return std::count(all.begin(), all.end(), line);
    }
    Bytes wire() const { return sim_.ziv->receivedBytes(); }
    void expectIdleAndClosed() {
        EXPECT_EQ(logic_->state(), NpceState::NONE);
        EXPECT_FALSE(sim_.ziv->isOpen());
        const Lines all = rec_.lines();
        // The pass must end with the three buttons re-enabled in exactly this order.
        ASSERT_GE(all.size(), 3u);
        EXPECT_EQ(Lines(all.end() - 3, all.end()),
                  (Lines{"NPCE_READ:on", "NPCE_WRITE:on", "EXIT_NPCE:on"}));
    }

    test::ScopedTempDir dir_;
    test::Recorder rec_;
    test::RecordingTaskView view_{rec_};
    sim::SimSetup sim_;
    std::unique_ptr<NpceWindowLogic> logic_;
};

// Memo lines of the check step on a good chip with no board, shared by the full read and write
// cases.
const Lines kCheckMemo{"",
                       "Number of VCOM ports found on the machine: 1",
                       "Version FW -> NPCE",
                       "Communication with programmer installed.",
                       "Communication with NPCE installed.",
                       "ID FLASH EFh 4012h "};

TEST_F(NpceTest, FullReadWritesTheFlashToTheFileAndStepsTheGaugeByTwo) {
    build("");
    read();
    Lines expected = kCheckMemo;
    for (const std::string& l :
         {std::string("Save the file: "), (dir_.path() / "dump.bin").string(),
          std::string("Reading ..."), std::string("<time>"), std::string("Reading complete ..."),
          std::string("<time>")})
        expected.push_back(l);
    EXPECT_EQ(memoWithoutClock(), expected);
    const Bytes dump = readFile(dir_.path() / "dump.bin");
    EXPECT_EQ(dump.size(), kFlash);
    EXPECT_EQ(dump, chip().flash.bytes);
    // 256 blocks at two steps each: the gauge goes 0, 2, 4 ... up to 512.
    Lines gauge{"0"};
    for (int k = 1; k <= 256; ++k) gauge.push_back(std::to_string(2 * k));
    EXPECT_EQ(rec_.linesOf("gauge:"), gauge);
    EXPECT_EQ(rec_.linesOf("gauge colour:"), Lines{"0,255,0"});
    // The check, 256 block requests, '-' with the success signal 'I', then the finish command.
    EXPECT_EQ(wire(), cat({checkBytes('I'), reads(256), {'-', 'I'}, kFinish}));
    // During a read, WRITE and EXIT are disabled once and READ is never switched off.
    EXPECT_EQ(count("NPCE_WRITE:off"), 1);
    EXPECT_EQ(count("EXIT_NPCE:off"), 1);
    EXPECT_EQ(count("NPCE_READ:off"), 0);
    EXPECT_TRUE(logic_->lastPassSucceeded());
    expectIdleAndClosed();
}

TEST_F(NpceTest, FullWriteErasesProgramsEveryPageAndVerifies) {
    build("");
    const Bytes file = image(kFlash, 7);
    write(file);
    Lines expected = kCheckMemo;
    for (const char* l : {"Write to NPCE file:"}) expected.push_back(l);
    expected.push_back((dir_.path() / "image.bin").string());
    for (const char* l :
         {"<time>", "Erase ...", "Check clear data ...", "All data is clear!", "Write ...",
          "Verify ...", "Nuvoton chip is programmed succesfully!", "<time>"})
        expected.push_back(l);
    EXPECT_EQ(memoWithoutClock(), expected);
    EXPECT_EQ(chip().flash.bytes, file);
    // The failures below stop right after 'e' at the erase and right after 'x' at the clear check,
    // so this pair belongs to those two steps. The byte after the last page opens the verifying
    // reads.
    EXPECT_EQ(wire(), cat({checkBytes('I'),
                           {'e', 'x'},
                           pages(file, 512),
                           {0x07},
                           reads(256),
                           {'-', 'I'},
                           kFinish}));
    // Red while writing (1 per page), yellow while verifying (2 per block).
    Lines gauge{"0"};
    for (int k = 1; k <= 512; ++k) gauge.push_back(std::to_string(k));
    gauge.push_back("0");
    for (int k = 1; k <= 256; ++k) gauge.push_back(std::to_string(2 * k));
    EXPECT_EQ(rec_.linesOf("gauge:"), gauge);
    EXPECT_EQ(rec_.linesOf("gauge colour:"), (Lines{"255,0,0", "255,255,0"}));
    EXPECT_EQ(count("NPCE_READ:off"), 1);
    EXPECT_EQ(count("EXIT_NPCE:off"), 1);
    EXPECT_EQ(count("NPCE_WRITE:off"), 0);
    EXPECT_TRUE(logic_->lastPassSucceeded());
    expectIdleAndClosed();
}

// The verification expects 0xFF after the end of a short file.
TEST_F(NpceTest, ShortWriteFileIsPaddedWithErasedBytes) {
    build("");
    // 1000 bytes covers only part of the first 512-byte block; the remaining 130072 bytes are
    // expected to be 0xFF.
    const Bytes file = image(1000, 1);
    write(file);
    Bytes expected = file;
    expected.resize(kFlash, 0xFF);
    EXPECT_EQ(chip().flash.bytes, expected);
    EXPECT_EQ(count("memo:Nuvoton chip is programmed succesfully!"), 1);
    // The padded image is used here because pages() needs 131072 bytes.
    EXPECT_EQ(wire(), cat({checkBytes('I'),
                           {'e', 'x'},
                           pages(expected, 512),
                           {0x07},
                           reads(256),
                           {'-', 'I'},
                           kFinish}));
}

TEST_F(NpceTest, FlashIdentifierNeedsEf4012WithAnyFourthByte) {
    struct Case {
        const char* id;
        bool good;
        const char* line;
    } cases[] = {
        {"EF401200", true, "ID FLASH EFh 4012h "},
        {"EF4012A5", true, "ID FLASH EFh 4012h "},
        {"EF4013", false, "No connection to the NPCE! reading ID -> EF4013"},
        {"FFFFFFFF", false, "No connection to the NPCE! reading ID -> FFFFFF"},
        {"0040120C", false, "No connection to the NPCE! reading ID -> 004012"},
    };
    // Only the first three bytes of the identifier are judged and shown: "FFFFFFFF" is reported as
    // FFFFFF, and EF4012 with any fourth byte passes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        build(std::string("npceid=") + c.id);
        // Cancelling the save dialog ends a good check right after the dialog, so the wire holds
        // only the check and the finish. A bad identifier never reaches the dialog.
        view_.answerSaveDialog(std::nullopt);
        logic_->NPCE_READClick();
        EXPECT_TRUE(rec_.contains(std::string("memo:") + c.line));
        if (c.good) {
            EXPECT_TRUE(rec_.contains("save dialog:Save file"));
            EXPECT_EQ(memo().back(), "Write to file is interrupted.");
            EXPECT_EQ(wire(), cat({checkBytes('I'), kFinish}));
        } else {
            EXPECT_EQ(memo().back(), "Check soldering NPCE or chip damaged.");
            EXPECT_FALSE(rec_.contains("save dialog:Save file"));
            EXPECT_EQ(wire(), cat({checkBytes('O'), kFinish}));
        }
        // No ZENTAB: no board query and no wiring prompt.
        EXPECT_FALSE(rec_.contains("information box:" + npceWiringPrompt(false)));
        EXPECT_FALSE(sim_.ziv->isOpen());
        EXPECT_EQ(logic_->state(), NpceState::NONE);
    }
}

// Every failure of a pass, in the order of its messages and commands, with the ZIV told
// (or, out of step, not told) and everything handed back.
TEST_F(NpceTest, FailuresInEachStep) {
    // Worked cases from the table: npcenotready=4 sends three full pages and then a fourth 'w'
    // with no data. npcebadpage=5 sends five pages and then puts 'O' after the finish command.
    // Byte 1034 lies in the third block (1034 / 512 = 2), so three reads go out. A read silent at
    // block 5 keeps 4 * 512 = 2048 bytes. The out-of-step cases stop at the last 'w' with no
    // signal and no finish.
    const Bytes file = image(kFlash, 3);
    struct Case {
        const char* options;
        bool writing;
        Bytes wireAfterCheck;
        Lines memoTail;  // from its first line on, time lines as <time>
    } cases[] = {
        {"npceerasefail",
         true,
         {'e', 'O', 'V', '2'},
         {"Erase ...", "** Lost contact with the chip or ERROR timeout **", "<time>"}},
        {"npcesilent=erase:1",
         true,
         {'e', 'O', 'V', '2'},
         {"Erase ...", "** Lost contact with the chip or ERROR timeout **", "<time>"}},
        {"npcedirty",
         true,
         {'e', 'x', 'O', 'V', '2'},
         {"Check clear data ...", "** Data not clear !**", "<time>"}},
        {"npcesilent=blank:1",
         true,
         {'e', 'x', 'O', 'V', '2'},
         {"Check clear data ...", "** Data not clear !**", "<time>"}},
        // Out of step: neither the signal nor the finish command.
        {"npcenotready=1",
         true,
         {'e', 'x', 'w'},
         {"Write ...", "** HOST/M88 Protocol ERROR **", "<time>"}},
        {"npcenotready=4",
         true,
         cat({{'e', 'x'}, pages(file, 3), {'w'}}),
         {"Write ...", "** HOST/M88 Protocol ERROR **", "<time>"}},
        {"npcesilent=write:7",
         true,
         cat({{'e', 'x'}, pages(file, 6), {'w'}}),
         {"Write ...", "** HOST/M88 Protocol ERROR **", "<time>"}},
        {"npcebadpage=5",
         true,
         cat({{'e', 'x'}, pages(file, 5), {0x07, 'V', '2', 'O'}}),
         {"Write ...", "** ERROR write or ERROR timeout **", "<time>"}},
        {"npcebadpage=512",
         true,
         cat({{'e', 'x'}, pages(file, 512), {0x07, 'V', '2', 'O'}}),
         {"Write ...", "** ERROR write or ERROR timeout **", "<time>"}},
        // A mismatch in block 3 stops the requests; the end of read and its answer follow.
        {"npcebadbyte=1034",
         true,
         cat({{'e', 'x'}, pages(file, 512), {0x07}, reads(3), {'-', 'O', 'V', '2'}}),
         {"Verify ...", "*** Data is written incorrectly ***", "<time>"}},
        {"npcebadbyte=131071",
         true,
         cat({{'e', 'x'}, pages(file, 512), {0x07}, reads(256), {'-', 'O', 'V', '2'}}),
         {"Verify ...", "*** Data is written incorrectly ***", "<time>"}},
        {"npcesilent=verify:9",
         true,
         cat({{'e', 'x'}, pages(file, 512), {0x07}, reads(9), {'-', 'O', 'V', '2'}}),
         {"Verify ...", "Принято не 512 байт  0", "ERROR timeout. Corrupted data !? ", "<time>"}},
        // Only 1 ends a verification well.
        {"npceendstatus=0",
         true,
         cat({{'e', 'x'}, pages(file, 512), {0x07}, reads(256), {'-', 'O', 'V', '2'}}),
         {"Verify ...", "ERROR timeout. Corrupted data !? ", "<time>"}},
        {"npceendstatus=2",
         true,
         cat({{'e', 'x'}, pages(file, 512), {0x07}, reads(256), {'-', 'O', 'V', '2'}}),
         {"Verify ...", "ERROR timeout. Corrupted data !? ", "<time>"}},
        {"npceendstatus=0",
         false,
         cat({reads(256), {'-', 'O', 'V', '2'}}),
         {"Reading complete ...", "<time>", "ERROR timeout. Corrupted data !? ",
          "The partial dump is kept in DUMP.partial (131072 bytes)."}},
        {"npcesilent=read:5",
         false,
         cat({reads(5), {'O', 'V', '2'}}),
         {"Reading ...", "<time>", "ERROR timeout. Corrupted data !? ", "<time>",
          "The partial dump is kept in DUMP.partial (2048 bytes)."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        build(c.options);
        const auto started = std::chrono::steady_clock::now();
        if (c.writing)
            write(file);
        else
            read();
        // With 250 ms bounds, a pass that waited out every step would still take far less than
        // this; staying under 5 s shows the failure is not followed by long waits.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
        EXPECT_EQ(wire(), cat({checkBytes('I'), c.wireAfterCheck}));
        Lines tail = c.memoTail;
        // The "DUMP" placeholder in the expected memo becomes this case's real dump path.
        for (auto& l : tail) {
            if (const auto at = l.find("DUMP"); at != std::string::npos)
                l.replace(at, 4, (dir_.path() / "dump.bin").string());
        }
        EXPECT_EQ(memoFrom(tail.front()), tail);
        EXPECT_FALSE(logic_->lastPassSucceeded());
        // After a failed read the chosen file must not exist; the memo names where the partial
        // data went.
        if (!c.writing) {
            EXPECT_FALSE(std::filesystem::exists(dir_.path() / "dump.bin"));
        }
        expectIdleAndClosed();
    }
}

// After a ZIV fell silent, the closing signal and finish command still go out but their
// answers are not awaited: the buttons come back with the failure line, not two bounds later.
TEST_F(NpceTest, ButtonsComeBackWithTheFailureAfterASilentZiv) {
    constexpr npce::WaitBounds kSlowByteAnswers{2000ms, 200ms, 200ms, 200ms, 200ms, 200ms};
    struct Case {
        const char* options;
        bool writing;
        const char* line;
    } cases[] = {
        {"npcesilent=erase:1", true, "** Lost contact with the chip or ERROR timeout **"},
        {"npcesilent=blank:1", true, "** Data not clear !**"},
        {"npcesilent=read:5", false, "ERROR timeout. Corrupted data !? "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        build(c.options);
        // Replaces the logic from build() so the longer bound applies. The simulation and its
        // options are kept.
        logic_ = std::make_unique<NpceWindowLogic>(
            NpceWindowDeps{sim_.driver, view_, view_, kSlowByteAnswers});
        const auto started = std::chrono::steady_clock::now();
        if (c.writing)
            write(image(kFlash, 5));
        else
            read();
        // Ending before byteAnswer elapses shows that the closing signal and finish command were
        // sent without waiting for their answers.
        EXPECT_LT(std::chrono::steady_clock::now() - started, kSlowByteAnswers.byteAnswer);
        EXPECT_EQ(count(std::string("memo:") + c.line), 1);
        const Bytes w = wire();
        ASSERT_GE(w.size(), 3u);
        // Even after silence, the wire ends with the failure signal and the finish command.
        EXPECT_EQ(Bytes(w.end() - 3, w.end()), (Bytes{'O', 'V', '2'}));
        expectIdleAndClosed();
    }
}

// Any non-zero first byte ends a read well.
TEST_F(NpceTest, ReadEndStatusAcceptsAnyNonZeroByte) {
    // A read accepts end status 2, although the write-verify case with the same option fails.
    build("npceendstatus=2");
    read();
    EXPECT_TRUE(logic_->lastPassSucceeded());
    EXPECT_EQ(readFile(dir_.path() / "dump.bin"), chip().flash.bytes);
    EXPECT_EQ(wire(), cat({checkBytes('I'), reads(256), {'-', 'I'}, kFinish}));
}

// With the board box ticked, 0x42 and '9' go out first. A found board adds 'V' and the orientation
// byte ('0' for 12, '1' for 3132) before the usual 'Z' and signal. When no board is found, only
// 'O' and the finish follow and no flash query is made. Reads report the prompt in an information
// box and writes in an error box.
TEST_F(NpceTest, ZentabDetectionAndWiringPrompts) {
    struct Case {
        const char* options;
        bool writing;
        Bytes wire;
        const char* box;  // the wiring prompt shown; empty: none
    } cases[] = {
        // Found: the orientation command, then the identifier as without the board.
        {"zentab=12", false, {0x42, '9', 'V', '0', 'Z', 'I', 'V', '2'}, ""},
        {"zentab=3132", false, {0x42, '9', 'V', '1', 'Z', 'I', 'V', '2'}, ""},
        // Not found: no orientation has succeeded yet, so the (31-32) prompt.
        {"zentab=none",
         false,
         {0x42, '9', 'O', 'V', '2'},
         "information box: Please connect\n B26 C15 D23 E25 \n and try again!"},
        {"zentab=both",
         true,
         {0x42, '9', 'O', 'V', '2'},
         "error box: Please connect\n B26 C15 D23 E25 \n and try again!"},
        // Found (1-2), but the flash does not answer: the prompt of the orientation found.
        {"zentab=12,npceid=000000",
         true,
         {0x42, '9', 'V', '0', 'Z', 'O', 'V', '2'},
         "error box: Please connect\n B7 C18 D10 E8 \n and try again!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        build(c.options);
        logic_->CheckBox_EXTBOARDClick(true);
        view_.answerSaveDialog(std::nullopt);
        view_.answerOpenDialog(std::nullopt);
        if (c.writing)
            logic_->NPCE_WRITEClick();
        else
            logic_->NPCE_READClick();
        EXPECT_EQ(wire(), c.wire);
        Lines boxes;
        for (const auto& l : rec_.lines())
            if (l.find("box:") != std::string::npos)
                boxes.push_back(l);
        // An empty box string means no box line at all is expected.
        EXPECT_EQ(boxes, *c.box ? Lines{c.box} : Lines{});
        EXPECT_FALSE(sim_.ziv->isOpen());
    }
}

TEST_F(NpceTest, ZentabUntickedSendsNoQueryAndShowsNoPrompt) {
    build("npceid=EF4013");
    logic_->NPCE_WRITEClick();
    // Without the board box ticked, a bad identifier still produces no board query and no box of
    // any kind.
    EXPECT_EQ(wire(), cat({checkBytes('O'), kFinish}));
    for (const auto& l : rec_.lines()) EXPECT_EQ(l.find("box:"), std::string::npos) << l;
}

TEST_F(NpceTest, DialogCancelsAndFileErrorsSendTheFinishCommand) {
    struct Case {
        bool writing;
        std::optional<std::filesystem::path> chosen;
        std::string last;
    } cases[] = {
        {false, std::nullopt, "memo:Write to file is interrupted."},
        {true, std::nullopt, "memo:Write operation is interrupted."},
        {false, std::filesystem::path("no-such-dir/dump.bin"),
         "error box:Ошибка создания файла.\nno-such-dir/dump.bin: No such file or directory"},
        {true, std::filesystem::path("missing.bin"),
         "error box:Ошибка открытия файла.\nmissing.bin: No such file or directory"},
    };
    // In every case the check succeeds and the finish command is still sent. The last recorded
    // line is the cancel message, or an error box that names the path and the system error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        build("");
        if (c.writing) {
            view_.answerOpenDialog(c.chosen);
            logic_->NPCE_WRITEClick();
        } else {
            view_.answerSaveDialog(c.chosen);
            logic_->NPCE_READClick();
        }
        EXPECT_EQ(rec_.lines().back(), c.last);
        EXPECT_EQ(wire(), cat({checkBytes('I'), kFinish}));
        EXPECT_FALSE(sim_.ziv->isOpen());
        EXPECT_EQ(logic_->state(), NpceState::NONE);
    }
}

TEST_F(NpceTest, SecondReadWhileReadingDoesNothing) {
    // This option keeps the read running, so the extra clicks arrive while the state is still
    // Reading_NPCE.
    build("npcereadus=2000");
    view_.answerSaveDialog(dir_.path() / "dump.bin");
    logic_->NPCE_READClick();
    EXPECT_EQ(logic_->state(), NpceState::Reading_NPCE);
    const auto before = rec_.lines().size();
    logic_->NPCE_READClick();
    logic_->NPCE_WRITEClick();
    logic_->EXIT_NPCEClick();
    waitForPass();
    // The extra clicks left no trace: there was only one save dialog and one completed read, and
    // exit did not show the main window.
    EXPECT_EQ(count("save dialog:Save file"), 1);
    EXPECT_EQ(count("memo:Reading complete ..."), 1);
    EXPECT_FALSE(rec_.contains("show:TForm1"));
    EXPECT_GT(rec_.lines().size(), before);
    EXPECT_EQ(readFile(dir_.path() / "dump.bin"), chip().flash.bytes);
}

TEST_F(NpceTest, ExitShowsTheMainWindowAndKeepsTheMemo) {
    build("");
    logic_->EXIT_NPCEClick();
    // Exit while idle records only these two lines, in this order, and leaves the memo untouched.
    EXPECT_EQ(rec_.lines(), (Lines{"show:TForm1", "hide:TNPCE_FORM"}));
}

}  // namespace
}  // namespace ziv
