/*
 * Exercises the KB90 window logic against a simulated ZIV programmer, a recording view and a
 * temporary folder, checking memo text, gauge steps, button states, files on disk and the exact
 * bytes sent on the wire. Each test builds the simulator from an option string, writes the board
 * database and creates a fresh logic object. The read and write helpers answer the file dialog in
 * advance, click the button, then wait until the EXIT button is back on and the worker has been
 * joined. Expected wire sequences are assembled from checkBytes, readPassBytes and writePassBytes,
 * so a change to the command order must be mirrored there. Failure cases cover lost or silent
 * links, verify mismatches, bad files, missing or unusable databases and the ZENTAB board.
 */
#include "tasks/kb901x_form/kb90_logic.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>

#include "core/time_line.h"
#include "sim/ene_kb90.h"
#include "sim/firmware.h"
#include "support/family_harness.h"
#include "tasks/kb901x_form/kb90_recording_view.h"

namespace ziv {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

// Short bounds keep the silent-ZIV cases quick; the protocol is the same.
constexpr kb90::WaitBounds kTestBounds{250ms, 250ms, 250ms};
// How long waitForPass waits for the EXIT button to come back on; a full 512-block pass must end
// within it.
constexpr auto kPassBound = 10s;

// Three boards: LF and CRLF line ends both appear, and board C carries the pin text "1x", which
// WiringFollowsTheSelectorsAndTheBox expects to be rejected as an integer. Loaded behind the fixed
// ZENTAB entry, they make four board entries.
const char kDatabase[] =
    "Example board A KSO3=12 KSI4=20 KSI7=23 KSI6=22 KSI5=21\n"
    "Example board B KSI5=3 KSI6=4 KSI7=5 KSI4=6 KSO3=7\r\n"
    "Example board C KSO3=1x KSI4=2 KSI7=3 KSI6=4 KSI5=5\n";

using test::readFile;
using test::writeFile;

// Builds a deterministic image in which byte i is i*31 + seed + i/256, cut to 8 bits. Because
// 256*31 is a multiple of 256, every 256-byte block would be identical without the i/256 term.
// With it, block k starts at seed + k: seed 5 gives 5 at offset 0 and 6 at offset 256, so a block
// written to the wrong place shows up.
Bytes image(std::size_t size, std::uint8_t seed) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<std::uint8_t>(i * 31 + seed + i / 256);
    return b;
}

void append(Bytes& to, std::initializer_list<std::uint8_t> bytes) {
    to.insert(to.end(), bytes);
}
// Appends n copies of byte, as for the 512 'R' commands of a verify pass.
void repeat(Bytes& to, std::uint8_t byte, std::size_t n) {
    to.insert(to.end(), n, byte);
}

// The wire from the identity request to the end of the check and its signal.
Bytes checkBytes(bool zentab, std::uint8_t signal) {
    // The identity request opens every check.
    Bytes b{0x42};
    // With the ZENTAB board selected, the check's 'v' is bracketed by 'V','1' before it and
    // 'V','0' after it.
    if (zentab)
        append(b, {'V', '1'});
    append(b, {'v'});
    if (zentab)
        append(b, {'V', '0'});
    append(b, {signal});
    return b;
}

// A read pass on the wire: one 'R' for the first block and an 'N' for each further one, so 3
// blocks give R N N.
Bytes readPassBytes(std::size_t blocks) {
    Bytes b{'R'};
    repeat(b, 'N', blocks - 1);
    return b;
}

// A write pass on the wire: for each block a 'W' followed by its 256 image bytes, block k taken
// from offset k*256. flashImage must hold at least blocks*256 bytes.
Bytes writePassBytes(const Bytes& flashImage, std::size_t blocks) {
    Bytes b;
    for (std::size_t k = 0; k < blocks; ++k) {
        b.push_back('W');
        b.insert(b.end(), flashImage.begin() + static_cast<long>(k * 256),
                 flashImage.begin() + static_cast<long>((k + 1) * 256));
    }
    return b;
}

// gtest makes a new fixture for each TEST_F, so the temporary folder and the recorder start empty
// in every test. Loops inside one test reuse them and call build again for each case.
class Kb90Test : public ::testing::Test {
protected:
    // Must run before any click. It configures the simulator from options (an empty string gives a
    // chip that passes every step) and writes the database unless database is null. It then
    // replaces the logic and clears the recorder last, so the logic's construction lines never
    // appear in a test's expectations. The ASSERT only leaves this helper, not the calling test.
    void build(const std::string& options, const char* database = kDatabase) {
        ASSERT_TRUE(ziv_.build(options));
        if (database) {
            std::ofstream(dir_.path() / kEneDatabaseName, std::ios::binary) << database;
        }
        logic_ = std::make_unique<Kb90WindowLogic>(
            Kb90WindowDeps{ziv_.driver(), view_, view_, kEneDatabaseName, kTestBounds});
        rec_.clear();
    }
    // A copy taken under the ZIV's lock; changes go through withTarget.
    const sim::Kb90Chip chip() {
        return ziv_.ziv().withTarget<sim::Kb90Chip>([](const sim::Kb90Chip& c) { return c; });
    }
    // Waits for EXIT to come back on, which the tests treat as the end of a pass, then joins the
    // worker so that files, wire and state are final before any check.
    void waitForPass() {
        ASSERT_TRUE(rec_.waitFor("EXIT_KB901X:on", kPassBound)) << "the pass did not end";
        logic_->waitForWorker();
    }
    // The save dialog's answer is queued before the click because the click asks for the file only
    // after the check has passed.
    void read() {
        view_.answerSaveDialog(dir_.path() / "dump.bin");
        logic_->KB901X_READClick();
        waitForPass();
    }
    // The image is written to disk and offered through the open dialog; the click reads it and
    // starts the write and verify passes.
    void write(const Bytes& file) {
        writeFile(dir_.path() / "image.bin", file);
        view_.answerOpenDialog(dir_.path() / "image.bin");
        logic_->KB901X_WRITEClick();
        waitForPass();
    }
    Lines memo() const { return rec_.linesOf("memo:"); }
    // Counts whole recorded lines equal to line, across memo, buttons and dialogs alike.
    long count(const std::string& line) const {
        const auto all = rec_.lines();
        return std::count(all.begin(), all.end(), line);
    }
    // The memo with the time lines' clock text taken off.
    Lines memoWithoutClock() const {
        Lines out;
        // rfind at position 0 is a starts-with test, so only lines beginning with the clock prefix
        // become "<time>".
        for (auto l : memo()) out.push_back(l.rfind(kCurrentTimePrefix, 0) == 0 ? "<time>" : l);
        return out;
    }
    // Every byte the logic sent to the simulated ZIV since build or the last clearWire.
    Bytes wire() const { return ziv_.wire(); }
    // The end state every finished pass must leave: no pass running, the link closed, and the last
    // three recorded lines switching READ, WRITE and EXIT back on in that order.
    void expectIdleAndClosed() {
        EXPECT_EQ(logic_->state(), Kb90State::NONE);
        EXPECT_TRUE(test::linkClosed(ziv_));
        EXPECT_TRUE(test::linesEndWith(rec_.lines(),
                                       {"KB901X_READ:on", "KB901X_WRITE:on", "EXIT_KB901X:on"}));
    }

    // Members are destroyed in reverse order, so logic_ goes first while the simulator, view and
    // recorder it uses are still alive, and the folder goes last. view_ is declared after rec_
    // because it is built with it.
    test::ScopedTempDir dir_;
    test::Recorder rec_;
    test::RecordingKb90View view_{rec_};
    test::SimulatedZiv ziv_;
    std::unique_ptr<Kb90WindowLogic> logic_;
};

TEST_F(Kb90Test, FullReadFillsTheFileAndStepsTheGauge) {
    build("");
    read();
    EXPECT_EQ(memoWithoutClock(),
              (Lines{"Number of VCOM ports found on the machine: 1", "Version FW -> ENE_EDID_KB",
                     "Communication with programmer installed.",
                     "Communication with KB90XX installed.", "Embedded Debug Version ID = 12",
                     "Save the file: ", (dir_.path() / "dump.bin").string(), "Reading KB90XX ...",
                     "<time>", "Reading completed successfully.", "<time>"}));
    // The dump must equal the simulated flash byte for byte.
    EXPECT_EQ(readFile(dir_.path() / "dump.bin"), chip().flash.bytes);
    std::vector<std::string> gauge = rec_.linesOf("gauge:");
    std::vector<std::string> expected{"0"};
    // The gauge starts at 0 and adds 64 per 256-byte block, so after 512 blocks it reads 32768.
    for (int k = 1; k <= 512; ++k) expected.push_back(std::to_string(64 * k));
    EXPECT_EQ(gauge, expected);
    EXPECT_EQ(rec_.linesOf("gauge colour:"), Lines{"0,255,0"});
    // After the check's 'I' come the 512 read commands, then 'X' and a final 'I' that close the
    // pass.
    Bytes expectedWire = checkBytes(false, 'I');
    const Bytes pass = readPassBytes(512);
    expectedWire.insert(expectedWire.end(), pass.begin(), pass.end());
    append(expectedWire, {'X', 'I'});
    EXPECT_EQ(wire(), expectedWire);
    // A read switches off only WRITE and EXIT; READ is never switched off.
    EXPECT_EQ(count("KB901X_WRITE:off"), 1);
    EXPECT_EQ(count("EXIT_KB901X:off"), 1);
    EXPECT_EQ(count("KB901X_READ:off"), 0);
    expectIdleAndClosed();
}

// The failed read's blocks are kept beside the target as NAME.partial, and the memo names it.
TEST_F(Kb90Test, ReadLostAtBlockKKeepsKBlocksAndSendsNoEndOfPass) {
    // k = 1, 200 and 512 cover the first block, a middle one and the last.
    for (std::uint32_t k : {1u, 200u, 512u}) {
        SCOPED_TRACE(k);
        build("kb90lost=read:" + std::to_string(k));
        read();
        const Bytes dump = readFile(dir_.path() / "dump.bin.partial");
        // The dump kept holds k whole blocks from the start of the flash, k*256 bytes: 51200 for k
        // = 200.
        ASSERT_EQ(dump.size(), k * 256u);
        EXPECT_TRUE(std::equal(dump.begin(), dump.end(), chip().flash.bytes.begin()));
        // On failure the file the operator chose is never created.
        EXPECT_FALSE(std::filesystem::exists(dir_.path() / "dump.bin"));
        Bytes expectedWire = checkBytes(false, 'I');
        const Bytes pass = readPassBytes(k);
        expectedWire.insert(expectedWire.end(), pass.begin(), pass.end());
        // The k commands are followed by the failure signal 'O' alone, with no 'X'.
        append(expectedWire, {'O'});
        EXPECT_EQ(wire(), expectedWire);
        const Lines m = memo();
        ASSERT_GE(m.size(), 3u);
        // The third-to-last memo line is the lost line, and the one after it names the partial
        // dump and its size.
        EXPECT_EQ(m[m.size() - 3], "!!! Lost Communication with ENE or timeout !!! ");
        EXPECT_EQ(m[m.size() - 2], "The partial dump is kept in " +
                                       (dir_.path() / "dump.bin.partial").string() + " (" +
                                       std::to_string(k * 256) + " bytes).");
        EXPECT_EQ(count("memo:Reading completed successfully."), 0);
        EXPECT_EQ(rec_.linesOf("gauge:").back(), std::to_string(64 * k));
        expectIdleAndClosed();
    }
}

// A read that fails part-way leaves the file the operator chose byte for byte as it was.
TEST_F(Kb90Test, ReadFailingOverAnExistingFileLeavesItAlone) {
    // Losing the link at block 10 keeps 10 blocks, 2560 bytes.
    build("kb90lost=read:10");
    // 5000 bytes that differ from the flash, so any overwrite would show.
    const Bytes before = image(5000, 4);
    writeFile(dir_.path() / "dump.bin", before);
    read();
    EXPECT_EQ(readFile(dir_.path() / "dump.bin"), before);
    const Bytes partial = readFile(dir_.path() / "dump.bin.partial");
    ASSERT_EQ(partial.size(), 2560u);
    EXPECT_TRUE(std::equal(partial.begin(), partial.end(), chip().flash.bytes.begin()));
    EXPECT_EQ(count("memo:The partial dump is kept in " +
                    (dir_.path() / "dump.bin.partial").string() + " (2560 bytes)."),
              1);
    // Nothing else is left in the folder: no temporary file.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_.path()))
        ++files;
    EXPECT_EQ(files, 3u);  // the database, the file and the partial dump
    expectIdleAndClosed();
}

TEST_F(Kb90Test, FullWriteThenVerifyWithSuccessSignal) {
    build("");
    // The image fills the flash exactly, kb90::kFlashSize bytes, which the memo texts below give
    // as 131072.
    const Bytes file = image(kb90::kFlashSize, 5);
    write(file);
    EXPECT_EQ(chip().flash.bytes, file);
    EXPECT_EQ(memoWithoutClock(),
              (Lines{"Number of VCOM ports found on the machine: 1", "Version FW -> ENE_EDID_KB",
                     "Communication with programmer installed.",
                     "Communication with KB90XX installed.", "Embedded Debug Version ID = 12",
                     "Write in KB90XX file:", (dir_.path() / "image.bin").string(),
                     "There is a writing KB90XX...", "<time>", "Writing is completed ...",
                     "Verification ...", "!!! Data is written correctly !!! ", "<time>"}));
    // The wire holds the check, then 512 'W' blocks, an 'X' ending the write, 512 'R' for
    // verification, and finally 'X' and the success 'I'.
    Bytes expectedWire = checkBytes(false, 'I');
    const Bytes pass = writePassBytes(file, 512);
    expectedWire.insert(expectedWire.end(), pass.begin(), pass.end());
    append(expectedWire, {'X'});
    repeat(expectedWire, 'R', 512);
    append(expectedWire, {'X', 'I'});
    EXPECT_EQ(wire(), expectedWire);
    // The gauge is red while writing and yellow while verifying.
    EXPECT_EQ(rec_.linesOf("gauge colour:"), (Lines{"255,0,0", "255,255,0"}));
    const Lines gauge = rec_.linesOf("gauge:");
    // Write and verify each reset the gauge to 0 and step it 512 times. Entry 512 therefore ends
    // the write at 32768, and entry 513 is the reset for verification.
    ASSERT_EQ(gauge.size(), 1u + 512u + 1u + 512u);
    EXPECT_EQ(gauge[512], "32768");
    EXPECT_EQ(gauge[513], "0");
    EXPECT_EQ(gauge.back(), "32768");
    // A write pass switches off READ, not WRITE.
    EXPECT_EQ(count("KB901X_READ:off"), 1);
    EXPECT_EQ(count("KB901X_WRITE:off"), 0);
    expectIdleAndClosed();
}

// A short file leaves the rest erased; a long one is cut at the flash size. One memo line,
// after the file's name, says which.
TEST_F(Kb90Test, WriteFileOfOtherLengths) {
    struct Case {
        std::size_t size;
        const char* note;
    } cases[] = {
        {1000, "The file holds 1000 bytes; 131072 bytes are written, the rest 0xFF."},
        {kb90::kFlashSize + 777, "The file holds 131849 bytes; only the first 131072 are written."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        build("");
        const Bytes file = image(c.size, 9);
        write(file);
        // The expected flash is the file's bytes up to 131072 followed by 0xFF. For 1000 bytes
        // that is 1000 file bytes and 130072 bytes of 0xFF.
        Bytes expected(kb90::kFlashSize, 0xFF);
        std::copy_n(file.begin(), std::min<std::size_t>(c.size, kb90::kFlashSize),
                    expected.begin());
        EXPECT_EQ(chip().flash.bytes, expected);
        EXPECT_TRUE(rec_.contains("memo:!!! Data is written correctly !!! "));
        const Lines m = memo();
        // The size note sits right after the file's path in the memo and right before the writing
        // line.
        const auto named = std::find(m.begin(), m.end(), (dir_.path() / "image.bin").string());
        ASSERT_NE(named, m.end());
        ASSERT_LT(named + 2, m.end());
        EXPECT_EQ(*(named + 1), c.note);
        EXPECT_EQ(*(named + 2), "There is a writing KB90XX...");
    }
}

// What is not a regular, readable, non-empty file never reaches the flash: the file-open
// error with the path and the reason, and not one write command on the wire.
TEST_F(Kb90Test, BadImageFilesAreRefusedBeforeAnyWrite) {
    // Each case sets up one kind of unusable path: a directory, a FIFO, an empty file, a missing
    // name and a file with no permissions.
    std::filesystem::create_directory(dir_.path() / "folder");
    ASSERT_EQ(::mkfifo((dir_.path() / "fifo").c_str(), 0600), 0);
    writeFile(dir_.path() / "empty.bin", {});
    writeFile(dir_.path() / "secret.bin", Bytes(100, 1));
    std::filesystem::permissions(dir_.path() / "secret.bin", std::filesystem::perms::none);
    struct Case {
        const char* name;
        std::string reason;
        bool needsUnprivileged;  // root reads any file
    } cases[] = {
        {"folder", "Is a directory", false},
        {"empty.bin", "empty file", false},
        {"fifo", "not a regular file (a FIFO)", false},
        {"missing.bin", "No such file or directory", false},
        {"secret.bin", "Permission denied", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Root can read a file even without permissions, so that case is skipped when running as
        // root.
        if (c.needsUnprivileged && ::geteuid() == 0)
            continue;
        build("");
        const Bytes flashBefore = chip().flash.bytes;
        const auto path = dir_.path() / c.name;
        view_.answerOpenDialog(path);
        const auto started = std::chrono::steady_clock::now();
        logic_->KB901X_WRITEClick();
        // Finishing under two seconds shows the FIFO was not opened for reading, which would block
        // with no writer.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
        EXPECT_EQ(rec_.lines().back(),
                  "error box:Error open file!\n" + path.string() + ": " + c.reason);
        // Only the check and its success signal reach the ZIV; no 'W' follows.
        EXPECT_EQ(wire(), checkBytes(false, 'I'));
        EXPECT_EQ(chip().flash.bytes, flashBefore);
        EXPECT_FALSE(rec_.contains("memo:There is a writing KB90XX..."));
        EXPECT_EQ(logic_->state(), Kb90State::NONE);
        EXPECT_FALSE(ziv_.ziv().isOpen());
    }
}

TEST_F(Kb90Test, MismatchInLastBlockEndsThePassBeforeTheFailureSignal) {
    // Offset 131071 is the last byte of block 511, so verification reads all 512 blocks before it
    // fails.
    build("kb90badbyte=131071");
    const Bytes file = image(kb90::kFlashSize, 1);
    write(file);
    EXPECT_EQ(count("memo:!!! Data is written incorrectly !!! "), 1);
    EXPECT_EQ(count("memo:!!! Data is written correctly !!! "), 0);
    const Bytes w = wire();
    Bytes tail;
    repeat(tail, 'R', 512);
    // After the 512 'R' the pass still ends with 'X', and only then comes the failure 'O'.
    append(tail, {'X', 'O'});
    ASSERT_GE(w.size(), tail.size());
    EXPECT_EQ(Bytes(w.end() - static_cast<long>(tail.size()), w.end()), tail);
    expectIdleAndClosed();
}

TEST_F(Kb90Test, MismatchInAnEarlyBlockReadsNoFurther) {
    // Offset 700 falls in block 2 (700 / 256), the third block, so verification stops after three
    // reads.
    build("kb90badbyte=700");
    const Bytes file = image(kb90::kFlashSize, 1);
    write(file);
    Bytes expectedWire = checkBytes(false, 'I');
    const Bytes pass = writePassBytes(file, 512);
    expectedWire.insert(expectedWire.end(), pass.begin(), pass.end());
    append(expectedWire, {'X', 'R', 'R', 'R', 'X', 'O'});
    EXPECT_EQ(wire(), expectedWire);
}

// Status 0x65 and a ZIV that falls silent, in each pass: the same failure path, the buttons
// back, the link closed; a silent ZIV costs only the bounds.
TEST_F(Kb90Test, LostCommunicationInEachPass) {
    struct Case {
        const char* options;
        bool writing;
        // The number of blocks kept in the partial dump; the write cases keep none.
        std::size_t blocksInFile;
    } cases[] = {
        {"kb90lost=read:5", false, 5},  {"kb90silent=read:5", false, 4},
        {"kb90lost=write:7", true, 0},  {"kb90silent=write:7", true, 0},
        {"kb90lost=verify:9", true, 0}, {"kb90silent=verify:9", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        build(c.options);
        const auto started = std::chrono::steady_clock::now();
        if (c.writing)
            write(image(kb90::kFlashSize, 3));
        else
            read();
        // A silent ZIV must end the pass within a few of the 250 ms bounds, well under three
        // seconds.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
        EXPECT_EQ(count("memo:!!! Lost Communication with ENE or timeout !!! "), 1);
        EXPECT_EQ(count("memo:!!! Data is written correctly !!! "), 0);
        EXPECT_EQ(count("memo:Reading completed successfully."), 0);
        if (!c.writing) {
            EXPECT_EQ(readFile(dir_.path() / "dump.bin.partial").size(), c.blocksInFile * 256);
            EXPECT_TRUE(rec_.contains("memo:The partial dump is kept in " +
                                      (dir_.path() / "dump.bin.partial").string() + " (" +
                                      std::to_string(c.blocksInFile * 256) + " bytes)."));
        }
        const Bytes w = wire();
        // Every failure leaves 'O' as the last byte on the wire.
        EXPECT_EQ(w.back(), 'O');
        // A write pass stops at the failing block; verification never follows it.
        if (std::string(c.options).find("write") != std::string::npos) {
            EXPECT_FALSE(rec_.contains("memo:Writing is completed ..."));
        }
        expectIdleAndClosed();
    }
}

TEST_F(Kb90Test, CheckWithoutControllerWritesFourLinesAndSendsTheFailureSignal) {
    build("kb90nochip");
    view_.answerSaveDialog(dir_.path() / "dump.bin");
    logic_->KB901X_READClick();
    // When the check fails, an empty line and three advice lines follow. The memo is complete
    // right after the click, so the check runs before the click returns.
    EXPECT_EQ(memo(),
              (Lines{"Number of VCOM ports found on the machine: 1", "Version FW -> ENE_EDID_KB",
                     "Communication with programmer installed.", "", "No connection to the KB90XX!",
                     "Check the settings !", "Motherboard is connected / powered ?"}));
    // The 'v' check gets the failure signal 'O' instead of 'I'.
    EXPECT_EQ(wire(), checkBytes(false, 'O'));
    // Without a controller no file is asked for.
    EXPECT_FALSE(rec_.contains("save dialog:Save file"));
    EXPECT_FALSE(ziv_.ziv().isOpen());
    EXPECT_EQ(logic_->state(), Kb90State::NONE);
}

TEST_F(Kb90Test, WrongFirmwareStopsBeforeTheCheck) {
    // The simulator reports another firmware identity, so nothing follows the identity request.
    build("identity=ITE2");
    logic_->KB901X_WRITEClick();
    EXPECT_EQ(memo().back(), "It is necessary to update the firmware programmer!");
    EXPECT_EQ(wire(), Bytes{0x42});
    EXPECT_FALSE(rec_.contains("open dialog:Read file"));
}

TEST_F(Kb90Test, DialogCancelsAndFileErrors) {
    struct Case {
        bool writing;
        // nullopt answers the dialog as cancelled. A path is the operator's choice, given relative
        // so that the error text shows it as is.
        std::optional<std::filesystem::path> chosen;
        Lines tail;
    } cases[] = {
        {false,
         std::nullopt,
         {"save dialog:Save file", "memo:Write to file is interrupted.", "memo:"}},
        {true, std::nullopt, {"open dialog:Read file", "memo:Write operation is interrupted."}},
        {false,
         std::filesystem::path("no-such-dir/dump.bin"),
         {"save dialog:Save file",
          "error box:Ошибка создания файла.\nno-such-dir/dump.bin: No such file or directory"}},
        {true,
         std::filesystem::path("missing.bin"),
         {"open dialog:Read file",
          "error box:Error open file!\nmissing.bin: No such file or directory"}},
    };
    for (const auto& c : cases) {
        // Each case is traced by its last expected line, since the cases have no name.
        SCOPED_TRACE(c.tail.back());
        build("");
        if (c.writing) {
            view_.answerOpenDialog(c.chosen);
            logic_->KB901X_WRITEClick();
        } else {
            view_.answerSaveDialog(c.chosen);
            logic_->KB901X_READClick();
        }
        const Lines all = rec_.lines();
        ASSERT_GE(all.size(), c.tail.size());
        // Only the tail is compared, since the check's memo lines come before it.
        EXPECT_EQ(Lines(all.end() - static_cast<long>(c.tail.size()), all.end()), c.tail);
        // The ZIV heard the good check and its success signal, and no pass command.
        EXPECT_EQ(wire(), checkBytes(false, 'I'));
        EXPECT_FALSE(ziv_.ziv().isOpen());
        EXPECT_EQ(logic_->state(), Kb90State::NONE);
    }
}

TEST_F(Kb90Test, ButtonsDuringAPassDoNothing) {
    // At 1500 per block, by the same scale as the 4000 below, the read takes roughly 0.77 s over
    // 512 blocks. That is long enough for the clicks below to land mid-pass.
    build("kb90readus=1500");
    view_.answerSaveDialog(dir_.path() / "dump.bin");
    logic_->KB901X_READClick();
    EXPECT_EQ(logic_->state(), Kb90State::Reading);
    // Clicks during a pass are ignored: no second link, dialog, memo clear or window switch.
    logic_->KB901X_READClick();
    logic_->KB901X_WRITEClick();
    logic_->EXIT_KB901XClick();
    EXPECT_EQ(ziv_.ziv().openCount(), 1u);
    EXPECT_EQ(count("save dialog:Save file"), 1);
    EXPECT_FALSE(rec_.contains("open dialog:Read file"));
    EXPECT_FALSE(rec_.contains("memo clear"));
    EXPECT_FALSE(rec_.contains("show:TForm1"));
    waitForPass();
    EXPECT_TRUE(rec_.contains("memo:Reading completed successfully."));
    // The firmware line appears once, so the ignored READ ran no second check.
    EXPECT_EQ(count("memo:Version FW -> ENE_EDID_KB"), 1);

    rec_.clear();
    // With the pass over, EXIT clears the memo, shows the main form, hides this one and resets the
    // gauge. It also switches the selectors back on, and the loaded database keeps them yellow.
    logic_->EXIT_KB901XClick();
    EXPECT_EQ(rec_.lines(), (Lines{"memo clear", "show:TForm1", "hide:TKB901X_forms", "gauge:0",
                                   "cable prompt:Select FFC cable you used", "cable colour:yellow",
                                   "cable:on", "board prompt:Select MB or ZENTAB here",
                                   "board colour:yellow", "pin1:on", "label:on"}));
}

TEST_F(Kb90Test, ZentabBracketsTheCheckAndEveryPassOnlyForEntryZero) {
    struct Case {
        int entry;  // -1: nothing selected
        bool zentab;
    } cases[] = {{0, true}, {1, false}, {-1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        build("");
        // An entry of -1 leaves the selection untouched.
        if (c.entry >= 0)
            logic_->ComboBox_KB901XSelect(c.entry);
        // Clearing here drops the bytes that selecting entry 0 sent while detecting the board.
        ziv_.clearWire();
        read();
        Bytes expectedWire = checkBytes(c.zentab, 'I');
        // For entry 0, each pass is wrapped in 'V','1' and 'V','0' as well, after the check's own
        // pair. For entry 1 or no choice, no 'V' is sent at all.
        if (c.zentab)
            append(expectedWire, {'V', '1'});
        const Bytes pass = readPassBytes(512);
        expectedWire.insert(expectedWire.end(), pass.begin(), pass.end());
        append(expectedWire, {'X', 'I'});
        if (c.zentab)
            append(expectedWire, {'V', '0'});
        EXPECT_EQ(wire(), expectedWire);

        ziv_.clearWire();
        const Bytes file = image(kb90::kFlashSize, 2);
        write(file);
        expectedWire = checkBytes(c.zentab, 'I');
        if (c.zentab)
            append(expectedWire, {'V', '1'});
        const Bytes writePass = writePassBytes(file, 512);
        expectedWire.insert(expectedWire.end(), writePass.begin(), writePass.end());
        append(expectedWire, {'X'});
        repeat(expectedWire, 'R', 512);
        append(expectedWire, {'X', 'I'});
        if (c.zentab)
            append(expectedWire, {'V', '0'});
        EXPECT_EQ(wire(), expectedWire);
        EXPECT_TRUE(rec_.contains("memo:!!! Data is written correctly !!! "));
    }
}

TEST_F(Kb90Test, ZentabDetection) {
    struct Case {
        const char* board;
        Bytes wire;
        Lines tail;
        // True only for the board that answers in the 1-2 orientation.
        bool orientation12;
    } cases[] = {
        {"zentab=12",
         {0x42, 'V', '9', 'V', '5'},
         {"memo:ZENTAB found! (1-2)", "wiring: Selected ZENTAB board ",
          "information box: Please connect\n B13 C14 D17 E12 \n then  READ or WRITE!"},
         true},
        {"zentab=3132",
         {0x42, 'V', '9', 'V', '6'},
         {"memo:ZENTAB found! (31-32)", "wiring: Selected ZENTAB board ",
          "information box: Please connect\n B20 C19 D16 E21 \n then  READ or WRITE!"},
         false},
        {"zentab=none",
         {0x42, 'V', '9'},
         {"memo:ZENTAB not found! Connected?", "wiring: Error sending settings"},
         false},
        {"zentab=both",
         {0x42, 'V', '9'},
         {"memo:ERROR connected to ZENTAB!", "wiring: Error sending settings"},
         false},
        {"silent", {0x42}, {"memo:The programmer is not found or does not respond"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.board);
        build(c.board);
        logic_->ComboBox_KB901XSelect(0);
        const Lines all = rec_.lines();
        // Selecting ZENTAB first disables and greys both selectors; these four lines come first
        // whatever the outcome.
        ASSERT_GE(all.size(), c.tail.size() + 4);
        EXPECT_EQ(Lines(all.begin(), all.begin() + 4),
                  (Lines{"cable:off", "pin1:off", "cable colour:grey", "board colour:grey"}));
        EXPECT_EQ(Lines(all.end() - static_cast<long>(c.tail.size()), all.end()), c.tail);
        EXPECT_EQ(wire(), c.wire);
        EXPECT_EQ(logic_->zentabOrientation12(), c.orientation12);
        // The ZENTAB entry counts as selected even when detection failed.
        EXPECT_TRUE(logic_->externalBoardSelected());
        // Detection opens the link only for its own exchange and closes it again.
        EXPECT_FALSE(ziv_.ziv().isOpen());
    }
}

TEST_F(Kb90Test, ZentabThatNeverAnswersEndsThroughTheLostLine) {
    build("");
    // The ZIV answers its identity, then nothing more.
    ziv_.ziv().setPersonality(
        std::make_unique<sim::FirmwarePersonality>(sim::bytesOf("ENE_EDID_KB")));
    // Detection runs within the select call, and its end shows as the lost line followed by the
    // settings error.
    logic_->ComboBox_KB901XSelect(0);
    const Lines m = memo();
    EXPECT_EQ(m.back(), "!!! Lost Communication with ENE or timeout !!! ");
    EXPECT_EQ(rec_.lines().back(), "wiring: Error sending settings");
    EXPECT_FALSE(ziv_.ziv().isOpen());
}

TEST_F(Kb90Test, LoadingTheDatabase) {
    build("");
    // A second logic on the same view, built inside the test, so its constructor's lines are
    // recorded.
    Kb90WindowLogic loaded(
        Kb90WindowDeps{ziv_.driver(), view_, view_, kEneDatabaseName, kTestBounds});
    // Loading lists "External board - ZENTAB" first, then each database line as is, without the
    // second line's CR. The prompts are then repeated and the wiring text emptied.
    EXPECT_EQ(
        rec_.lines(),
        (Lines{"cable prompt:Select FFC cable you used", "board prompt:Select MB or ZENTAB here",
               "cable colour:yellow", "board colour:yellow", "board:on", "cable:on", "pin1:on",
               "board items:External board - ZENTAB|Example board A KSO3=12 KSI4=20 KSI7=23 "
               "KSI6=22 KSI5=21|Example board B KSI5=3 KSI6=4 KSI7=5 KSI4=6 KSO3=7|Example "
               "board C KSO3=1x KSI4=2 KSI7=3 KSI6=4 KSI5=5",
               "cable prompt:Select FFC cable you used", "board prompt:Select MB or ZENTAB here",
               "wiring:"}));
    EXPECT_EQ(loaded.boardEntries().size(), 4u);

    rec_.clear();
    // A database name that does not exist: the selectors are greyed and switched off, the wiring
    // asks for the database to be created, and no memo line is written.
    Kb90WindowLogic missing(Kb90WindowDeps{ziv_.driver(), view_, view_, "absent.txt", kTestBounds});
    EXPECT_EQ(
        rec_.lines(),
        (Lines{"cable prompt:Select FFC cable you used", "board prompt:Select MB or ZENTAB here",
               "cable colour:yellow", "board colour:yellow",
               "wiring:Create base of connections KB90XX !", "cable colour:grey",
               "board colour:grey", "board:off", "cable:off", "pin1:off"}));
    EXPECT_TRUE(missing.boardEntries().empty());
    // READ still works without a selection, and no board command is sent.
    view_.answerSaveDialog(dir_.path() / "dump.bin");
    rec_.clear();
    missing.KB901X_READClick();
    ASSERT_TRUE(rec_.waitFor("EXIT_KB901X:on", kPassBound));
    // Joined directly, since this logic is not logic_, which waitForPass uses.
    missing.waitForWorker();
    const Bytes w = wire();
    // No 'V' byte shows that no board bracket was sent.
    EXPECT_EQ(std::count(w.begin(), w.end(), std::uint8_t{'V'}), 0);
    EXPECT_EQ(readFile(dir_.path() / "dump.bin").size(), kb90::kFlashSize);
}

// A database that is there but cannot be read is treated as missing, and the memo names it
// with the reason; a missing one adds nothing (above).
TEST_F(Kb90Test, DatabaseThatCannotBeUsedIsNamedWithItsReason) {
    build("");
    const std::filesystem::path database = dir_.path() / "folder.txt";
    // A directory stands where the database file is expected.
    std::filesystem::create_directory(database);
    rec_.clear();
    Kb90WindowLogic unusable(Kb90WindowDeps{ziv_.driver(), view_, view_, database, kTestBounds});
    EXPECT_TRUE(unusable.boardEntries().empty());
    EXPECT_TRUE(rec_.contains("wiring:Create base of connections KB90XX !"));
    // The memo gets the path and the reason, whereas a missing file gives no memo line at all.
    EXPECT_EQ(memo(), Lines{database.string() + ": Is a directory"});
}

// Without a database EXIT leaves the selectors as creation left them: nothing to choose.
TEST_F(Kb90Test, ExitWithoutADatabaseKeepsTheSelectorsOff) {
    // nullptr skips writing the database, so the logic finds none.
    build("", nullptr);
    read();
    rec_.clear();
    // Unlike ButtonsDuringAPassDoNothing, the selectors come back grey and off instead of yellow
    // and on.
    logic_->EXIT_KB901XClick();
    EXPECT_EQ(rec_.lines(), (Lines{"memo clear", "show:TForm1", "hide:TKB901X_forms", "gauge:0",
                                   "cable prompt:Select FFC cable you used", "cable colour:grey",
                                   "cable:off", "board prompt:Select MB or ZENTAB here",
                                   "board colour:grey", "pin1:off", "label:on"}));
}

TEST_F(Kb90Test, WiringFollowsTheSelectorsAndTheBox) {
    build("");
    // Board A is chosen; with no cable chosen yet, only the selectors change and no wiring text
    // appears.
    logic_->ComboBox_KB901XSelect(1);
    EXPECT_EQ(rec_.lines(), (Lines{"cable:on", "pin1:on", "board colour:grey"}));
    rec_.clear();
    // With board A the expected pins are the database's numbers, mapped by name: KSO3 to A, KSI4
    // to B, KSI7 to C, KSI6 to D and KSI5 to E.
    logic_->ComboBox_KB901X_FFCSelect(6);  // 30 pin
    EXPECT_EQ(rec_.lines(),
              (Lines{"cable colour:grey", "wiring:Please connect GND and:  A12 B20 C23 D22 E21"}));
    rec_.clear();
    // Clearing the box mirrors the pins: each expected one is 31 minus the database's for this
    // cable, so KSO3=12 gives A19.
    logic_->CheckBox_KB901XClick(false);
    EXPECT_EQ(rec_.lines(), Lines{"wiring:Please connect GND and:  A19 B11 C8 D9 E10"});
    rec_.clear();
    // Board B lists its pins in another order, but the letters follow the names: KSO3=7 gives A24
    // (31 - 7) and KSI5=3 gives E28.
    logic_->ComboBox_KB901XSelect(2);
    EXPECT_EQ(rec_.lines().back(), "wiring:Please connect GND and:  A24 B25 C26 D27 E28");
    rec_.clear();
    // On the 18-pin cable the mirror is 19 minus the pin: KSO3=7 gives A12 and KSI5=3 gives E16.
    logic_->ComboBox_KB901X_FFCSelect(0);  // 18 pin
    EXPECT_EQ(rec_.lines().back(), "wiring:Please connect GND and:  A12 B13 C14 D15 E16");
    // An invalid pin number shows the conversion error and leaves the instruction alone.
    rec_.clear();
    logic_->ComboBox_KB901XSelect(3);
    EXPECT_EQ(rec_.lines(), (Lines{"cable:on", "pin1:on", "board colour:grey",
                                   "error box:'1x' is not a valid integer value"}));
    // The box alone recomputes only with both choices made.
    logic_->EXIT_KB901XClick();
    rec_.clear();
    logic_->CheckBox_KB901XClick(true);
    EXPECT_TRUE(rec_.lines().empty());
    // Not one opening of the link happened in the whole test, so wiring text is computed without
    // the ZIV.
    EXPECT_EQ(ziv_.ziv().openCount(), 0u);
}

// The link belongs to the running pass: choosing the ZENTAB board meanwhile asks nothing of
// the ZIV, and the pass keeps the board choice it started with.
TEST_F(Kb90Test, ChoosingTheBoardDuringAPassLeavesTheLinkToThePass) {
    build("kb90readus=1500");
    view_.answerSaveDialog(dir_.path() / "dump.bin");
    logic_->KB901X_READClick();
    // Selecting ZENTAB mid-pass reports the settings error instead of running detection.
    logic_->ComboBox_KB901XSelect(0);
    EXPECT_TRUE(rec_.contains("wiring: Error sending settings"));
    waitForPass();
    EXPECT_TRUE(rec_.contains("memo:Reading completed successfully."));
    // The single opening is the pass's own.
    EXPECT_EQ(ziv_.ziv().openCount(), 1u);
    const Bytes w = wire();
    // No 'V' on the wire: the pass started without ZENTAB and kept that choice.
    EXPECT_EQ(std::count(w.begin(), w.end(), std::uint8_t{'V'}), 0);
}

// The file system refuses the dump past its first blocks (a file size limit stands in for a
// full disk): the pass is no success, and what was written is kept and named.
TEST_F(Kb90Test, DumpFileThatCannotBeWrittenIsNoSuccess) {
    build("");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignoring SIGXFSZ makes an oversized write fail with an error instead of ending the process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // 4096 bytes is 16 blocks, the size the partial dump is expected to have.
    limited.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    view_.answerSaveDialog(dir_.path() / "dump.bin");
    logic_->KB901X_READClick();
    waitForPass();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(count("memo:!!! Error writing the file !!! "), 1);
    // The system's reason follows the line.
    EXPECT_EQ(count("memo:File too large"), 1);
    EXPECT_EQ(count("memo:Reading completed successfully."), 0);
    EXPECT_EQ(count("memo:The partial dump is kept in " +
                    (dir_.path() / "dump.bin.partial").string() + " (4096 bytes)."),
              1);
    EXPECT_FALSE(logic_->lastPassSucceeded());
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "dump.bin"));
    const Bytes w = wire();
    // Unlike a lost link, this failure still ends the pass with 'X' before the failure 'O'.
    EXPECT_EQ(Bytes(w.end() - 2, w.end()), (Bytes{'X', 'O'}));
    expectIdleAndClosed();
}

// A target that is there but is no regular file is refused before the pass, without
// opening it: a FIFO would block, a device or a folder is no dump.
TEST_F(Kb90Test, DumpTargetThatIsNoRegularFileIsRefused) {
    std::filesystem::create_directory(dir_.path() / "folder");
    ASSERT_EQ(::mkfifo((dir_.path() / "fifo").c_str(), 0600), 0);
    struct Case {
        std::filesystem::path target;
        std::string reason;
    } cases[] = {
        {dir_.path() / "folder", "Is a directory"},
        {dir_.path() / "fifo", "not a regular file (a FIFO)"},
        {"/dev/null", "not a regular file (a device)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        build("");
        view_.answerSaveDialog(c.target);
        logic_->KB901X_READClick();
        // The refusal is the last recorded line, and it comes before any pass command.
        EXPECT_EQ(rec_.lines().back(),
                  "error box:Ошибка создания файла.\n" + c.target.string() + ": " + c.reason);
        EXPECT_EQ(wire(), checkBytes(false, 'I'));
        EXPECT_EQ(logic_->state(), Kb90State::NONE);
        EXPECT_FALSE(ziv_.ziv().isOpen());
    }
}

// Closing the window mid-pass must not wait for the whole pass.
TEST_F(Kb90Test, DestroyingTheLogicEndsARunningPassPromptly) {
    build("kb90readus=4000");  // about two seconds for the whole read
    view_.answerSaveDialog(dir_.path() / "dump.bin");
    logic_->KB901X_READClick();
    ASSERT_EQ(logic_->state(), Kb90State::Reading);
    const auto started = std::chrono::steady_clock::now();
    // Destroying the logic must stop and join the worker; finishing in under a second shows it
    // stops mid-read rather than completing the read.
    logic_.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    EXPECT_FALSE(ziv_.ziv().isOpen());
    // The partial dump is shorter than the flash, so the read was cut short, and the chosen file
    // never appears.
    EXPECT_LT(std::filesystem::file_size(dir_.path() / "dump.bin.partial"), kb90::kFlashSize);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "dump.bin"));
    // Even a stop by destruction sends the failure signal last.
    EXPECT_EQ(wire().back(), 'O');
}

}  // namespace
}  // namespace ziv
