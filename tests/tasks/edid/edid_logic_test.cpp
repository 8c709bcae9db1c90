/*
 * Tests the EDID window logic against a simulated ZIV programmer and EEPROM, along with the
 * hex-dump and dialog-filter helpers it relies on. Each fixture test builds a fresh simulation
 * from an option string and creates EdidWindowLogic over the simulated driver, with one recording
 * view serving as both of its views. It then clicks a button, waits for the worker, and compares
 * the recorded UI lines, the bytes the ZIV received, the EEPROM contents and any file written.
 * Looping tests call rec_.clear() and build() on every pass, so no case sees another's log or wire
 * traffic.
 */
#include "tasks/edid/edid_logic.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "sim/edid_eeprom.h"
#include "sim/sim_config.h"
#include "support/recording_view.h"

namespace ziv {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;
using test::Recorder;
using test::ScopedTempDir;

// Short bounds keep the silent-ZIV cases quick; the simulated ZIV answers well within them.
constexpr edid::Bounds kTestBounds{std::chrono::milliseconds(400), std::chrono::milliseconds(300),
                                   std::chrono::milliseconds(400)};

// The three memo lines the logic records once the simulated programmer is found and identified;
// every test that reaches the EEPROM expects them right after "memo clear".
const Lines kIdentified = {"Number of VCOM ports found on the machine: 1",
                           "Version FW -> ENE_EDID_KB", "Communication with programmer installed."};

// The recorder logs a line added to the memo as "memo:" plus its text, so expected logs can be
// written as plain text and passed through this.
Lines memo(const Lines& lines) {
    Lines out;
    for (const auto& l : lines) out.push_back("memo:" + l);
    return out;
}

// Takes the left list by value and appends the right one, so a chain such as Lines{...} +
// memo(...) + memo(...) builds one expected log in reading order.
Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Narrows each int to a byte, so character literals and hex numbers can be mixed in one list; a
// value above 255 keeps only its low 8 bits.
Bytes bytesOf(std::initializer_list<int> values) {
    Bytes b;
    for (int v : values) b.push_back(static_cast<std::uint8_t>(v));
    return b;
}

// Used to assemble expected wire traffic piece by piece: command bytes, then the image, then the
// closing byte.
Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An unopened stream yields no characters, so a missing file reads as an empty vector instead of
// throwing.
Bytes readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), {});
}

// Creates or truncates the file; an empty vector leaves a zero-length file, which the bad-file
// write test relies on.
void writeFile(const std::filesystem::path& p, const Bytes& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Bytes 0, 1, 2 … of the given length.
Bytes counting(std::size_t n) {
    // Byte i holds (i*7+1) modulo 256: 0 gives 1, 1 gives 8, 36 gives 253 and 37 wraps to 4, so
    // neighbouring bytes always differ by 7 modulo 256.
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return b;
}

// Builds the memo lines the logic writes for a dump: one empty line, then edid::hexDump of the
// image. copy_n reads img.size() bytes unchecked, so the input must be at least that long.
Lines dumpOf(const Bytes& image) {
    edid::Image img;
    std::copy_n(image.begin(), img.size(), img.begin());
    Lines lines = {""};
    for (const auto& l : edid::hexDump(img)) lines.push_back(l);
    return lines;
}

class EdidWindowTest : public ::testing::Test {
protected:
    // On a failed build, ASSERT_TRUE leaves this helper before logic_ is replaced; the error text
    // from buildSimulation goes into the failure message.
    void build(const std::string& options) {
        std::string error;
        ASSERT_TRUE(sim::buildSimulation(options, sim_, error)) << error;
        // Passing the one recording view for both view parameters puts all of the logic's output
        // into a single ordered log.
        logic_ = std::make_unique<EdidWindowLogic>(sim_.driver, view_, view_, kTestBounds);
    }
    // A click and the end of what it started.
    EdidOutcome read() {
        // The click only starts the exchange on a worker; waiting for it makes the helper
        // synchronous, so lastOutcome is read only after the exchange has ended.
        logic_->EDID_READClick();
        logic_->waitForWorker();
        return logic_->lastOutcome();
    }
    EdidOutcome write() {
        logic_->EDID_WRITEClick();
        logic_->waitForWorker();
        return logic_->lastOutcome();
    }
    // A copy taken under the ZIV's lock; changes go through withTarget.
    const sim::EdidEeprom eeprom() {
        return sim_.ziv->withTarget<sim::EdidEeprom>([](const sim::EdidEeprom& e) { return e; });
    }
    // Flattens the simulated EEPROM's image into a vector, so it can be compared with file
    // contents and expected byte lists.
    Bytes image() {
        const auto img = eeprom().image;
        return Bytes(img.begin(), img.end());
    }

    // Folder for the image files that the dialogs are answered with; each test gets its own.
    ScopedTempDir dir_;
    Recorder rec_;
    test::RecordingTaskView view_{rec_};
    // Holds the simulated driver and ZIV; build() fills it anew for every case.
    sim::SimSetup sim_;
    std::unique_ptr<EdidWindowLogic> logic_;
};

// Each case is one 16-byte row: the bytes in hex, then a text column in which letters, digits, '.'
// and '_' appear as themselves and every other byte appears as '.'.
TEST(EdidDump, LinesShowHexAndOnlyNamedCharactersAsThemselves) {
    struct Case {
        Bytes bytes;
        const char* line;
    } cases[] = {
        {bytesOf(
             {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x52, 0xCC, 0x6A, 0x15, 0, 0, 0, 0}),
         ": 00 FF FF FF FF FF FF 00 52 CC 6A 15 00 00 00 00 ........R.j....."},
        // A space, '-', '/' and '@' are not kept; '.', '_', digits and both cases are.
        {bytesOf({'A', ' ', 'z', '.', '_', '0', '9', '-', '/', '@', '[', '`', '{', 'Z', 'a', 0x7F}),
         ": 41 20 7A 2E 5F 30 39 2D 2F 40 5B 60 7B 5A 61 7F A.z._09......Za."},
        {Bytes(16, 0x20), ": 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 ................"},
    };
    // The leading ": " is part of the row; the same rows appear in the memo as "memo:: ...", as
    // the panel-header test checks.
    for (const auto& c : cases) EXPECT_EQ(edid::dumpLine(c.bytes), c.line);
}

// A filter string holds description|pattern pairs, and each pair is rendered as "description
// (pattern)"; for example "Text|*.txt" becomes "Text (*.txt)".
TEST(EdidDialogs, FiltersBecomeDescriptionWithPatterns) {
    EXPECT_EQ(dialogNameFilters(SaveDialog1.filter), Lines{"BIN файлы EEPROM (*.bin)"});
    EXPECT_EQ(dialogNameFilters(OpenDialog1.filter),
              (Lines{"BIN файлы EEPROM (*.bin)", "Другие (*)"}));
    EXPECT_EQ(dialogNameFilters("Text|*.txt"), Lines{"Text (*.txt)"});
}

TEST_F(EdidWindowTest, ReadCollectsTheAnswerInPiecesAndSavesTheImage) {
    // Whole, in 64-byte pieces, in pieces of 7, and with the status split from the image.
    for (std::size_t piece : {0u, 64u, 7u, 257u}) {
        SCOPED_TRACE("piece size " + std::to_string(piece));
        rec_.clear();
        build("");
        // pieceSize is set after build(), so it applies only to this case's EEPROM.
        sim_.ziv->withTarget<sim::EdidEeprom>([&](sim::EdidEeprom& e) { e.pieceSize = piece; });
        const auto file = dir_.path() / ("panel" + std::to_string(piece) + ".bin");
        view_.answerSaveDialog(file);

        EXPECT_EQ(read(), EdidOutcome::Done);

        const Bytes panel = image();
        // The save dialog appears only after the success line, the dump and an empty line, so a
        // read that fails never reaches it.
        EXPECT_EQ(rec_.lines(), Lines{"memo clear"} + memo(kIdentified) +
                                    memo({"Reading EEPROM ..."}) +
                                    memo({"Reading from the EEPROM is completed successfully."}) +
                                    memo(dumpOf(panel)) + memo({""}) +
                                    Lines{"save dialog:Укажите имя файла для сохранения."} +
                                    memo({"Save the file: ", file.string()}));
        EXPECT_EQ(readFile(file), panel);
        // A successful read ends with 'I' on the wire; the failing reads below end with 'O'
        // instead.
        EXPECT_EQ(sim_.ziv->receivedBytes(), bytesOf({'B', 'E', 'r', 'I'}));
        // The link is closed again once the worker has finished.
        EXPECT_FALSE(sim_.ziv->isOpen());
    }
}

TEST_F(EdidWindowTest, ReadOfTheSimulatedPanelStartsWithTheEdidHeader) {
    build("");
    view_.answerSaveDialog(dir_.path() / "p.bin");
    // The first dump row is checked literally, the same row used in the dumpLine test above.
    ASSERT_EQ(read(), EdidOutcome::Done);
    EXPECT_TRUE(
        rec_.contains("memo:: 00 FF FF FF FF FF FF 00 52 CC 6A 15 00 00 00 00 ........R.j....."));
}

// No EEPROM, or a ZIV that stops mid-answer: the same message, no file dialog.
TEST_F(EdidWindowTest, ReadWithoutAGoodAnswerShowsNoDialog) {
    // Each option leaves the answer absent or incomplete, and all four must end in the same
    // message, outcome and wire traffic.
    for (const char* options : {"edid=absent", "edid_cut=100", "edid_cut=257", "edid_cut=0"}) {
        SCOPED_TRACE(options);
        rec_.clear();
        build(options);
        view_.answerSaveDialog(dir_.path() / "never.bin");
        const auto started = std::chrono::steady_clock::now();

        EXPECT_EQ(read(), EdidOutcome::Failed);

        // With kTestBounds at 400, 300 and 400 ms, the two-second limit shows that the read gives
        // up on its bounds and does not hang.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        EXPECT_EQ(rec_.lines(),
                  Lines{"memo clear"} + memo(kIdentified) +
                      memo({"Reading EEPROM ...",
                            "EEPROM does not respond, check the connection !!!", ""}));
        // A failed read sends 'O' where a good one sends 'I'; no dialog is shown and no file is
        // written.
        EXPECT_EQ(sim_.ziv->receivedBytes(), bytesOf({'B', 'E', 'r', 'O'}));
        EXPECT_FALSE(sim_.ziv->isOpen());
        EXPECT_FALSE(std::filesystem::exists(dir_.path() / "never.bin"));
    }
}

TEST_F(EdidWindowTest, ReadWithAnUnknownStatusSaysSoAndStops) {
    // The status here is the two bytes 'O' and 0x01; the message prints the non-printing byte as
    // <01>.
    build("edid_status=O\x01");
    EXPECT_EQ(read(), EdidOutcome::Failed);
    EXPECT_EQ(rec_.lines(),
              Lines{"memo clear"} + memo(kIdentified) +
                  memo({"Reading EEPROM ...", "Unknown answer of the programmer, status: O<01>"}));
    // After an unknown status, neither 'I' nor 'O' follows the request bytes.
    EXPECT_EQ(sim_.ziv->receivedBytes(), bytesOf({'B', 'E', 'r'}));
    EXPECT_FALSE(sim_.ziv->isOpen());
}

// A cancelled dialog gives a memo line only. A path inside a missing folder gives an error box
// with the path and the system's reason, followed by an empty memo line.
TEST_F(EdidWindowTest, SaveCancelledOrImpossible) {
    struct Case {
        std::optional<std::filesystem::path> answer;
        Lines tail;
    } cases[] = {
        {std::nullopt, memo({"Write to file is interrupted."})},
        {dir_.path() / "no such folder" / "x.bin",
         Lines{"error box:Ошибка создания файла.\n" +
                   (dir_.path() / "no such folder" / "x.bin").string() +
                   ": No such file or directory",
               "memo:"}},
    };
    for (const auto& c : cases) {
        rec_.clear();
        build("");
        view_.answerSaveDialog(c.answer);
        // Only "not Done" is required of these outcomes, since the read succeeded and just the
        // save failed.
        EXPECT_NE(read(), EdidOutcome::Done);
        const Lines lines = rec_.lines();
        // At least one line must precede the tail, so that the save-dialog line just before it
        // exists.
        ASSERT_GE(lines.size(), c.tail.size() + 1);
        EXPECT_EQ(lines[lines.size() - c.tail.size() - 1],
                  "save dialog:Укажите имя файла для сохранения.");
        // The last tail.size() lines must equal the case's tail exactly.
        EXPECT_EQ(Lines(lines.end() - static_cast<long>(c.tail.size()), lines.end()), c.tail);
        // The read itself succeeded and was signalled before the dialog.
        EXPECT_EQ(sim_.ziv->receivedBytes(), bytesOf({'B', 'E', 'r', 'I'}));
    }
}

TEST_F(EdidWindowTest, SaveReplacesAnExistingFile) {
    build("");
    const auto file = dir_.path() / "old.bin";
    // A 1000-byte old file is longer than the new image; equality below shows that the file is
    // truncated, not overwritten in place.
    writeFile(file, Bytes(1000, 0x11));
    view_.answerSaveDialog(file);
    ASSERT_EQ(read(), EdidOutcome::Done);
    EXPECT_EQ(readFile(file), image());
}

// A short file is padded with 0xFF and a long one cut, each with one memo line saying so.
TEST_F(EdidWindowTest, WriteSendsTheFilePaddedOrCutTo256Bytes) {
    struct Case {
        std::size_t size;
        Lines note;
    } cases[] = {
        {100, {"The file holds 100 bytes; 256 bytes are written, the rest 0xFF."}},
        {256, {}},
        {300, {"The file holds 300 bytes; only the first 256 are written."}},
    };
    // Files of 100, 256 and 300 bytes: the first is padded, the second needs no note, and the
    // third is cut.
    for (const auto& c : cases) {
        SCOPED_TRACE("file of " + std::to_string(c.size) + " bytes");
        rec_.clear();
        build("");
        const auto file = dir_.path() / "in.bin";
        const Bytes content = counting(c.size);
        writeFile(file, content);
        view_.answerOpenDialog(file);

        EXPECT_EQ(write(), EdidOutcome::Done);

        // The file's first min(size, 256) bytes are laid over a 256-byte 0xFF background; for
        // example, 100 bytes leave 156 bytes of 0xFF at the end.
        Bytes expected(256, 0xFF);
        std::copy_n(content.begin(), std::min<std::size_t>(c.size, 256), expected.begin());
        EXPECT_EQ(image(), expected);
        // On the wire: 'B', then 'E' and 'w', then all 256 image bytes, then 'I'.
        EXPECT_EQ(sim_.ziv->receivedBytes(),
                  concat(concat(bytesOf({'B', 'E', 'w'}), expected), bytesOf({'I'})));
        EXPECT_EQ(rec_.lines(),
                  Lines{"memo clear"} + memo(kIdentified) +
                      Lines{"open dialog:Укажите файл за заливки."} + memo(c.note) +
                      memo({"Writing EEPROM ..."}) + memo(dumpOf(expected)) +
                      memo({"", "Writing data to EEPROM is completed successfully."}));
        EXPECT_FALSE(sim_.ziv->isOpen());
    }
}

TEST_F(EdidWindowTest, WriteFailures) {
    // The same message ends four of the five cases below, whatever the EEPROM did with the data.
    const char* wp = "EEPROM does not respond, or write error! WP 7 pin = '0' ?";
    // dataSent and stored keep apart what reached the wire and what the EEPROM kept. For example,
    // edid_nostatus stores the image yet still fails, and an unknown status ends with no closing
    // byte at all.
    struct Case {
        const char* options;
        bool dataSent;  // the ready byte came, so the image went out
        Lines tail;     // memo lines after the dump (or after "Writing EEPROM ...")
        Bytes signal;   // what ends the wire traffic
        bool stored;    // the EEPROM took the data although the answer was bad
    } cases[] = {
        {"edid=protected", true, {wp}, bytesOf({'O'}), false},
        {"edid=absent", true, {wp}, bytesOf({'O'}), false},
        {"edid_nostatus", true, {wp}, bytesOf({'O'}), true},
        {"edid_noready", false, {wp}, bytesOf({'O'}), false},
        {"edid_status=?K", true, {"Unknown answer of the programmer, status: ?K"}, Bytes{}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        rec_.clear();
        build(c.options);
        const Bytes before = image();
        const auto file = dir_.path() / "in.bin";
        writeFile(file, counting(256));
        view_.answerOpenDialog(file);

        EXPECT_EQ(write(), EdidOutcome::Failed);

        // An image that was not stored must leave the EEPROM exactly as it was before the write.
        EXPECT_EQ(image(), c.stored ? counting(256) : before);
        Lines expected = Lines{"memo clear"} + memo(kIdentified) +
                         Lines{"open dialog:Укажите файл за заливки."} +
                         memo({"Writing EEPROM ..."});
        // The dump and its empty line appear only when the image went out on the wire.
        if (c.dataSent)
            expected = expected + memo(dumpOf(counting(256))) + memo({""});
        EXPECT_EQ(rec_.lines(), expected + memo(c.tail));
        Bytes wire = bytesOf({'B', 'E', 'w'});
        if (c.dataSent)
            wire = concat(wire, counting(256));
        EXPECT_EQ(sim_.ziv->receivedBytes(), concat(wire, c.signal));
        EXPECT_FALSE(sim_.ziv->isOpen());
    }
}

// A cancelled dialog, or a file that is not a regular, readable, non-empty file: the file-open
// error with the path and the reason, and nothing but the identity request on the wire.
TEST_F(EdidWindowTest, WriteCancelledOrBadImageFileLeavesTheEepromAlone) {
    const auto folder = dir_.path() / "a folder";
    const auto fifo = dir_.path() / "fifo";
    const auto empty = dir_.path() / "empty.bin";
    const auto secret = dir_.path() / "secret.bin";
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    writeFile(empty, {});
    writeFile(secret, counting(256));
    // With perms::none, an unprivileged user cannot open the file; root still can, which is why
    // needsUnprivileged skips this case for root.
    std::filesystem::permissions(secret, std::filesystem::perms::none);
    // Builds a case's expected tail: the error box with the path and reason, then an empty memo
    // line.
    const auto refused = [](const std::filesystem::path& p, const std::string& reason) {
        return Lines{"error box:Ошибка открытия файла.\n" + p.string() + ": " + reason, "memo:"};
    };
    struct Case {
        std::optional<std::filesystem::path> answer;
        Lines tail;
        bool needsUnprivileged;  // root reads any file
    } cases[] = {
        {std::nullopt, memo({"Write operation is interrupted."}), false},
        {dir_.path() / "missing.bin",
         refused(dir_.path() / "missing.bin", "No such file or directory"), false},
        {folder, refused(folder, "Is a directory"), false},
        {fifo, refused(fifo, "not a regular file (a FIFO)"), false},
        {empty, refused(empty, "empty file"), false},
        {secret, refused(secret, "Permission denied"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail.front());
        // Under euid 0 the permission case would open fine, so it is skipped.
        if (c.needsUnprivileged && ::geteuid() == 0)
            continue;
        rec_.clear();
        build("");
        view_.answerOpenDialog(c.answer);
        EXPECT_NE(write(), EdidOutcome::Done);
        EXPECT_EQ(rec_.lines(), Lines{"memo clear"} + memo(kIdentified) +
                                    Lines{"open dialog:Укажите файл за заливки."} + c.tail);
        // Only 'B' is on the wire: the file is checked before any EEPROM command, and no closing
        // byte is sent.
        EXPECT_EQ(sim_.ziv->receivedBytes(), bytesOf({'B'}));
        EXPECT_FALSE(sim_.ziv->isOpen());
        // The simulated EEPROM counts its writes; zero shows that nothing at all was written.
        EXPECT_EQ(eeprom().writes, 0u);
    }
}

// While an exchange runs every button is refused; the worker's lines stay in their order.
TEST_F(EdidWindowTest, ButtonsDuringAnExchangeDoNothing) {
    build("edid_cut=100");  // the ZIV falls silent mid-answer: the read waits its bound
    view_.answerSaveDialog(dir_.path() / "x.bin");
    // The first click starts the worker; the clicks that follow arrive while the state is still
    // Reading and must change nothing.
    logic_->EDID_READClick();
    EXPECT_EQ(logic_->state(), EdidState::Reading);
    logic_->EDID_READClick();
    logic_->EDID_WRITEClick();
    logic_->EXIT_EDIDClick();
    logic_->waitForWorker();
    // The state returns to NONE only after the worker has finished its bounded wait.
    EXPECT_EQ(logic_->state(), EdidState::NONE);
    EXPECT_EQ(rec_.lines(), Lines{"memo clear"} + memo(kIdentified) +
                                memo({"Reading EEPROM ...",
                                      "EEPROM does not respond, check the connection !!!", ""}));
    // One open shows that the second read click started no second exchange.
    EXPECT_EQ(sim_.ziv->openCount(), 1u);
}

TEST_F(EdidWindowTest, NoProgrammerOrWrongFirmwareStopsAfterTheLinkMessages) {
    struct Case {
        const char* options;
        Lines memo;
    } cases[] = {
        {"devices=0", {"VCOM port is not found on the machine!"}},
        {"silent",
         {"Number of VCOM ports found on the machine: 1",
          "-->  The programmer is not found or does not respond"}},
        {"identity=ITE2",
         {"Number of VCOM ports found on the machine: 1", "Version FW -> ITE2",
          "It is necessary to update the firmware programmer!"}},
    };
    for (const auto& c : cases) {
        // Each failure is tried for both a read and a write, and both must stop at the same link
        // messages.
        for (bool reading : {true, false}) {
            SCOPED_TRACE(std::string(c.options) + (reading ? " read" : " write"));
            rec_.clear();
            build(c.options);
            // Both dialogs are answered, so a dialog shown by mistake would still return and leave
            // its line in the log.
            view_.answerOpenDialog(dir_.path() / "x.bin");
            view_.answerSaveDialog(dir_.path() / "x.bin");
            EXPECT_EQ(reading ? read() : write(), EdidOutcome::NotReady);
            EXPECT_EQ(rec_.lines(), Lines{"memo clear"} + memo(c.memo));
            // The link check runs only when the setup holds a ZIV.
            if (sim_.ziv) {
                EXPECT_FALSE(sim_.ziv->isOpen());
            }
        }
    }
}

TEST_F(EdidWindowTest, ExitClearsTheMemoAndGoesBackToTheMainWindow) {
    build("");
    logic_->EXIT_EDIDClick();
    // Exit clears the memo, shows TForm1 and hides TEDID_form, in exactly that order.
    EXPECT_EQ(rec_.lines(), (Lines{"memo clear", "show:TForm1", "hide:TEDID_form"}));
}

}  // namespace
}  // namespace ziv
