/*
 * Drives NuvJtagWindowLogic against a simulated ZIV and EC chip, pressing the window's buttons in
 * the order the window requires: Send settings, then Connect, then READ or WRITE, with EXIT
 * available at any step. Each test builds the simulation from an option string and puts a vector
 * file into a temporary folder. It then checks three records: the bytes the ZIV received, the
 * lines the recording view logged (memo, boxes, gauge), and chip state copied out of the
 * simulation. Operations run on a worker, so helpers wait for it, and READ and WRITE finish only
 * after the message timer fires. Memo time stamps are masked so expected lines stay fixed.
 */
#include "tasks/nuvoton_jtag_form/nuv_logic.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "core/time_line.h"
#include "sim/nuv_jtag.h"
#include "sim/sim_config.h"
#include "support/recording_view.h"

namespace ziv {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

// Short bounds handed to the logic keep waits for a silent ZIV brief; the freezing test measures
// elapsed time against the answer field.
constexpr nuv::WaitBounds kTestBounds{250ms, 250ms, 500ms};

// Adds the two form-only calls to the recording view, logging "timer:" plus onOff's text and
// "counter clear" among the other lines; one object is passed as both views in NuvWindowDeps.
class RecordingNuvView final : public test::RecordingTaskView, public NuvFormView {
public:
    explicit RecordingNuvView(test::Recorder& r) : RecordingTaskView(r) {}
    void setMessageTimerEnabled(bool on) override { r_.add(std::string("timer:") + onOff(on)); }
    void clearCounterText() override { r_.add("counter clear"); }
};

Bytes readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    // Reads the whole file as raw bytes; a file that cannot be opened gives an empty vector,
    // because the stream yields nothing.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& p, const std::string& text) {
    // Binary mode keeps "\r\n" and lone "\r" or "\n" exactly as the test wrote them; the temporary
    // stream closes at the end of the statement.
    std::ofstream(p, std::ios::binary) << text;
}

Bytes image(std::uint8_t seed) {
    Bytes b(nuv::kFlashSize);
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<std::uint8_t>(i * 7 + seed + i / 256);
    return b;
}

void append(Bytes& to, std::initializer_list<std::uint8_t> bytes) {
    to.insert(to.end(), bytes);
}

// Frames of SPI_OFF, SPI_ON, Test-Logic-Reset and a 32-bit DR shift of FFFFFFFFh, as the command
// table in the protocol tests gives them; every Connect starts with them after the leading 42h.
const Bytes kIdRead{0x4A, 0x58, 0x4A, 0x31, 0x4A, 0x44, 0xFF, 0xFF, 0xFF, 0xFF};

class NuvTest : public ::testing::Test {
protected:
    // With vectors null, nothing is written and the folder keeps whatever an earlier loop case
    // left there; the default is a two-line file ending in CRLF.
    void build(const std::string& options, const char* vectors = "i 02\r\nd 0B\r\n") {
        std::string error;
        ASSERT_TRUE(sim::buildSimulation(options, sim_, error)) << error;
        if (vectors)
            writeFile(dir_.path() / "NUVOTON.vss", vectors);
        // A new logic replaces the old one on each build; it looks for NUVOTON.vss in the
        // temporary folder.
        logic_ = std::make_unique<NuvJtagWindowLogic>(
            NuvWindowDeps{sim_.driver, view_, view_, dir_.path(), kTestBounds});
    }
    // A copy taken under the ZIV's lock; changes go through withTarget.
    const sim::NuvEcChip ec() {
        return sim_.ziv->withTarget<sim::NuvEcChip>([](const sim::NuvEcChip& e) { return e; });
    }
    // Drops recorded lines and received bytes, so the checks that follow see only the next step.
    void fresh() {
        rec_.clear();
        sim_.ziv->clearReceived();
    }
    void settings() { logic_->BitBtn_SETTINGSClick(); }
    void connect() {
        // Connect hands its work to the worker; waiting here lets the test see the whole result.
        logic_->BitBtn_CONNECTClick();
        logic_->waitForWorker();
    }
    // READ and WRITE leave the message timer pending; firing it starts the closing work, which
    // runs on the worker and needs a second wait.
    void finishOperation() {
        logic_->waitForWorker();
        ASSERT_TRUE(logic_->messageTimerPending());
        logic_->Timer_MSG_ERTimer();
        logic_->waitForWorker();
    }
    void read() {
        // The save dialog's answer is queued before the click, because the click asks the view for
        // a path.
        view_.answerSaveDialog(dir_.path() / "dump.bin");
        logic_->BitBtn_NUV_JTAG_RDClick();
        finishOperation();
    }
    void write(const Bytes& file) {
        // The image goes into a file first, because WRITE takes its data from the path that the
        // open dialog returns.
        std::ofstream(dir_.path() / "image.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(file.size()));
        view_.answerOpenDialog(dir_.path() / "image.bin");
        logic_->BitBtn_NUV_JTAG_WRClick();
        finishOperation();
    }
    // Memo lines in the order logged, with any line that starts with a stamped prefix cut to that
    // prefix plus "<time>".
    Lines memo() const {
        Lines out;
        for (auto l : rec_.linesOf("memo:")) {
            for (const char* stamped :
                 {kCurrentTimePrefix, nuv_text::kSendingStart, nuv_text::kSendingEnd,
                  nuv_text::kReading, nuv_text::kReadComplete, nuv_text::kErasing,
                  nuv_text::kWriteComplete}) {
                // rfind at position 0 is a starts-with test; a line equal to kWriting is kept
                // whole even when one of the prefixes matches it.
                if (l.rfind(stamped, 0) == 0 && l != nuv_text::kWriting) {
                    l = std::string(stamped) + "<time>";
                    break;
                }
            }
            out.push_back(l);
        }
        return out;
    }
    bool has(const std::string& line) const { return rec_.contains(line); }
    Bytes wire() const { return sim_.ziv->receivedBytes(); }
    // Only Send settings (and EXIT) lead on.
    void expectFirstStep() {
        EXPECT_EQ(logic_->state(), NuvState::NONE);
        EXPECT_FALSE(sim_.ziv->isOpen());
        EXPECT_TRUE(logic_->enabled(nuv_button::kSettings));
        EXPECT_FALSE(logic_->enabled(nuv_button::kConnect));
        EXPECT_FALSE(logic_->enabled(nuv_button::kRead));
        EXPECT_FALSE(logic_->enabled(nuv_button::kWrite));
    }

    // Members are built in declaration order, so rec_ exists before view_ takes it, and logic_ is
    // destroyed first, before the simulation and view it refers to.
    test::ScopedTempDir dir_;
    test::Recorder rec_;
    RecordingNuvView view_{rec_};
    sim::SimSetup sim_;
    std::unique_ptr<NuvJtagWindowLogic> logic_;
};

// Type B is the cable chosen when CheckBox1 is left alone; the thirteen register writes follow the
// order pinRegisterWrites gives for the type B image.
TEST_F(NuvTest, SettingsTypeBWriteTheThirteenRegistersInOrder) {
    build("identity=NUV_EPM240");
    settings();
    Bytes expected{0x42, 0x53, 0x52, 0x4A, 0x53};
    for (auto [reg, value] :
         std::initializer_list<std::pair<std::uint8_t, std::uint8_t>>{{0x40, 0x89},
                                                                      {0x24, 0x40},
                                                                      {0x20, 0x40},
                                                                      {0x25, 0x00},
                                                                      {0x21, 0x00},
                                                                      {0x26, 0x10},
                                                                      {0x22, 0x04},
                                                                      {0x27, 0x00},
                                                                      {0x23, 0x00},
                                                                      {0x10, 0x40},
                                                                      {0x11, 0x00},
                                                                      {0x12, 0x1C},
                                                                      {0x13, 0x00}})
        append(expected, {0x53, 0x57, reg, value});
    EXPECT_EQ(wire(), expected);
    // The memo block opens and closes with an empty line.
    EXPECT_EQ(memo(), (Lines{"", "Current time  <time>", "Selected 30 pin FFC (TYPE B)",
                             "Settings for NUVOTON send.", ""}));
    EXPECT_EQ(rec_.linesOf("information box:"), Lines{nuv_text::kPowerOn});
    EXPECT_EQ(ec().cpldRegisters[0x40], 0x89);
    EXPECT_EQ(ec().cpldRegisters[0x12], 0x1C);
    EXPECT_TRUE(logic_->enabled(nuv_button::kConnect));
    EXPECT_FALSE(logic_->enabled(nuv_button::kSettings));
    // The ZIV is closed again between steps.
    EXPECT_FALSE(sim_.ziv->isOpen());
}

// CheckBox1Click(false) selects type A; the values checked are bytes 12, 1, 5, 9 and 2 of
// cablePinImage(kTypeA).
TEST_F(NuvTest, SettingsTypeARouteTheMirroredPins) {
    build("identity=NUV_EPM240");
    logic_->CheckBox1Click(false);
    settings();
    EXPECT_TRUE(has("memo:Selected 30 pin FFC (TYPE A))"));
    EXPECT_EQ(ec().cpldRegisters[0x40], 0x94);
    EXPECT_EQ(ec().cpldRegisters[0x11], 0x0E);
    EXPECT_EQ(ec().cpldRegisters[0x25], 0x02);
    EXPECT_EQ(ec().cpldRegisters[0x21], 0x08);
    EXPECT_EQ(ec().cpldRegisters[0x12], 0x80);
}

TEST_F(NuvTest, SettingsWithoutCpldNameTheLeads) {
    // An identity with no CPLD gets only the leading 42h and no register writes; the user is told
    // which leads to wire instead.
    build("identity=NPCE");
    settings();
    EXPECT_EQ(wire(), Bytes{0x42});
    EXPECT_EQ(memo(), (Lines{"", "Current time  <time>", "Version FW -> NPCE",
                             "Communication with programmer installed.",
                             "User selected A7 B19 C10 D21 E20", ""}));
    EXPECT_EQ(rec_.linesOf("information box:"),
              (Lines{"Please connect GND and: \nA7 B19 C10 D21 E20", nuv_text::kPowerOn}));
    EXPECT_TRUE(logic_->enabled(nuv_button::kConnect));
}

TEST_F(NuvTest, ConnectChecksTheIdAndPlaysTheDefaultVectorFile) {
    build("identity=NUV_EPM240",
          "; comment\r\n\r\ni 02\r\nd 0B\r\nd 0D   12345678 5A\r\nd 0C   000107F0\r\nlast");
    settings();
    fresh();
    connect();
    Bytes expected{0x42};
    expected.insert(expected.end(), kIdRead.begin(), kIdRead.end());
    // IR shift of 02h and DR shift of 0Bh; the next frame is the single combined frame that "d 0D
    // 12345678 5A" becomes.
    append(expected, {0x4A, 0x69, 0x02, 0x4A, 0x64, 0x0B});
    append(expected, {0x4A, 0x54, 0x5A, 0x0D, 0x78, 0x56, 0x34, 0x12});
    // "d 0C   000107F0" becomes a DR shift of 0Ch and a 32-bit shift of 000107F0h, least
    // significant byte first.
    append(expected, {0x4A, 0x64, 0x0C, 0x4A, 0x44, 0xF0, 0x07, 0x01, 0x00});
    EXPECT_EQ(wire(), expected);  // the last line has no LF: not run
    EXPECT_EQ(memo(), (Lines{"Read NUVOTON ID 0FE2201F", " *** Default file -> NUVOTON.vss",
                             "Sending start: <time>", "Sending end:   <time>",
                             "I`m ready to READ or WRITE."}));
    // The maximum counts the six LF-terminated lines, the comment and the blank line included, and
    // the gauge steps through each of them.
    EXPECT_EQ(rec_.linesOf("gauge max:"), Lines{"6"});
    EXPECT_EQ(rec_.linesOf("gauge:"), (Lines{"0", "1", "2", "3", "4", "5", "6"}));
    // Only the "5A" line gives a combined frame, so the chip sees exactly one.
    EXPECT_EQ(ec().lineFrames, 1u);
    EXPECT_TRUE(logic_->enabled(nuv_button::kRead));
    EXPECT_TRUE(logic_->enabled(nuv_button::kWrite));
    EXPECT_EQ(logic_->state(), NuvState::NONE);
    EXPECT_FALSE(sim_.ziv->isOpen());
}

TEST_F(NuvTest, VectorFileEdgeCases) {
    struct Case {
        const char* name;
        const char* vectors;
        Lines memoBetween;  // between "Sending start" and "Sending end"
        Bytes sent;
        std::string gaugeMax;
    };
    // A lone LF ends a line as CRLF does, and a line whose word field is cut short is reported by
    // its number and skipped, while the lines around it still run.
    const Case cases[] = {
        {"a short d line", "d 0B\r\n", {}, {0x4A, 0x64, 0x0B}, "1"},
        {"LF alone", "d 0B\ni 03\n", {}, {0x4A, 0x64, 0x0B, 0x4A, 0x69, 0x03}, "2"},
        {"a cut word field",
         "i 01\r\nd 0D   1234\r\ni 03\r\n",
         {"Vector file line 2 skipped: its field is incomplete."},
         {0x4A, 0x69, 0x01, 0x4A, 0x69, 0x03},
         "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build("identity=NUV_EPM240", c.vectors);
        settings();
        fresh();
        connect();
        Bytes expected{0x42};
        expected.insert(expected.end(), kIdRead.begin(), kIdRead.end());
        expected.insert(expected.end(), c.sent.begin(), c.sent.end());
        EXPECT_EQ(wire(), expected);
        Lines m{"Read NUVOTON ID 0FE2201F", " *** Default file -> NUVOTON.vss",
                "Sending start: <time>"};
        m.insert(m.end(), c.memoBetween.begin(), c.memoBetween.end());
        m.insert(m.end(), {"Sending end:   <time>", "I`m ready to READ or WRITE."});
        EXPECT_EQ(memo(), m);
        EXPECT_EQ(rec_.linesOf("gauge max:"), Lines{c.gaugeMax});
        EXPECT_TRUE(logic_->enabled(nuv_button::kRead));
    }
}

// Not one line the ZIV can be sent: the target is not prepared, so the step fails and says
// why instead of leading on to READ and WRITE.
TEST_F(NuvTest, VectorFileWithoutAUsableLineFailsTheStep) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string vectors;
        std::string gaugeMax;
    } cases[] = {
        {"no lines", "", "0"},
        {"UTF-16", "\xFF\xFEi\0 \0000\0002\0\r\0\n\0d\0 \0000\0B\0\r\0\n\0"s, "2"},
        {"CR alone", "i 02\rd 0B\rd 0C   000107F0\r", "0"},
        {"binary",
         "\x7F"
         "ELF\x02\x01\n\0\0\x3E\0\n\x90\xFF\n"s,
         "3"},
        {"comments only", "; i 02\r\n\r\n", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases hold NUL bytes, which a const char* argument would cut, so the file is written
        // separately from its std::string.
        build("identity=NUV_EPM240", nullptr);
        writeFile(dir_.path() / "NUVOTON.vss", c.vectors);
        settings();
        fresh();
        connect();
        Bytes expected{0x42};
        expected.insert(expected.end(), kIdRead.begin(), kIdRead.end());
        // When no line is usable, the ID read is followed only by the BUZ_ER frame.
        const Bytes buzzer = nuv::jtagFrame("BUZ_ER", 0);
        expected.insert(expected.end(), buzzer.begin(), buzzer.end());
        EXPECT_EQ(wire(), expected);
        EXPECT_EQ(memo(), (Lines{"Read NUVOTON ID 0FE2201F", " *** Default file -> NUVOTON.vss",
                                 "Sending start: <time>",
                                 "!!! Not one usable line in the vector file " +
                                     (dir_.path() / "NUVOTON.vss").string() + ". Break. !!!"}));
        EXPECT_EQ(rec_.linesOf("gauge max:"), Lines{c.gaugeMax});
        expectFirstStep();
    }
}

// A vector file that is there but cannot be played keeps the window's line and adds the
// path with the reason.
TEST_F(NuvTest, VectorFileThatCannotBeOpenedIsNamedWithItsReason) {
    const std::filesystem::path file = dir_.path() / "NUVOTON.vss";
    struct Case {
        const char* name;
        void (*make)(const std::filesystem::path&);
        std::string reason;
    } cases[] = {
        {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
         "Is a directory"},
        {"a FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "not a regular file (a FIFO)"},
        {"a link to itself",
         [](const std::filesystem::path& p) { std::filesystem::create_symlink(p.filename(), p); },
         "Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build("identity=NUV_EPM240", nullptr);
        c.make(file);
        settings();
        fresh();
        connect();
        EXPECT_EQ(memo(), (Lines{"Read NUVOTON ID 0FE2201F", " *** Default file -> NUVOTON.vss",
                                 "Break! Open file (.vss) error or not found!",
                                 file.string() + ": " + c.reason}));
        expectFirstStep();
        // The temporary folder lasts across loop cases, so the file is removed before the next
        // case builds its own at the same path.
        std::filesystem::remove(file);
    }
}

TEST_F(NuvTest, ConnectRefusals) {
    struct Case {
        const char* name;
        std::string options;
        bool vectorFile;
        Lines memo;
        Lines errorBoxes;
    };
    const Case cases[] = {
        {"wrong ID",
         "identity=NUV_EPM240,nuvid=0x12345678",
         true,
         {"Read NUVOTON ID 12345678", "Wrong ID. Break.", ""},
         {nuv_text::kWrongIdReasons}},
        {"no vector file",
         "identity=NUV_EPM240",
         false,
         {"Read NUVOTON ID 0FE2201F", " *** Default file -> NUVOTON.vss",
          "Break! Open file (.vss) error or not found!"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.options, c.vectorFile ? "i 02\r\n" : nullptr);
        // A file left by the previous case would otherwise still be there, since the folder
        // outlives each build.
        std::filesystem::remove(dir_.path() / "NUVOTON.vss");
        if (c.vectorFile)
            writeFile(dir_.path() / "NUVOTON.vss", "i 02\r\n");
        settings();
        fresh();
        connect();
        Bytes expected{0x42};
        expected.insert(expected.end(), kIdRead.begin(), kIdRead.end());
        // Both refusals close with SPI_ON followed by BUZ_ER.
        append(expected, {0x4A, 0x53, 0x4F});
        EXPECT_EQ(wire(), expected);
        EXPECT_EQ(memo(), c.memo);
        EXPECT_EQ(rec_.linesOf("error box:"), c.errorBoxes);
        expectFirstStep();
    }
}

TEST_F(NuvTest, ReadGivesExactlyTheFlashAndEndsWithTheTimer) {
    build("identity=NUV_EPM240");
    settings();
    connect();
    fresh();
    read();
    const Bytes dump = readFile(dir_.path() / "dump.bin");
    ASSERT_EQ(dump.size(), 131072u);
    EXPECT_EQ(dump, ec().flash.bytes);
    Bytes expected{0x42};
    // One read frame per 256-byte block: 512 × 256 = 131072 bytes, the dump size asserted above.
    for (int k = 0; k < 512; ++k) append(expected, {0x4A, 0x52});
    // BUZ_OK, then the same closing bytes that EXIT sends.
    append(expected, {0x49, 0x53, 0x52, 0x4A, 0x53});
    EXPECT_EQ(wire(), expected);
    EXPECT_EQ(memo(),
              (Lines{"Data from NUVOTON save to file: " + (dir_.path() / "dump.bin").string(),
                     "Reading ...       <time>", "Reading complete. <time>"}));
    EXPECT_EQ(rec_.linesOf("information box:"), Lines{nuv_text::kPowerOff});
    EXPECT_EQ(rec_.linesOf("gauge:").back(), "512");
    EXPECT_EQ(logic_->result(), NuvResult::OK);
    expectFirstStep();
}

TEST_F(NuvTest, WriteThenReadRoundTripsThroughTheEc) {
    for (const char* identity : {"NUV_EPM240", "NPCE VC"}) {
        SCOPED_TRACE(identity);
        // "NPCE VC" judges no batch answer: answers of 00 still complete the write.
        build(std::string("identity=") + identity +
              (std::string(identity) == "NPCE VC" ? ",nuvbatch00" : ""));
        const Bytes file = image(3);
        settings();
        connect();
        fresh();
        write(file);
        EXPECT_EQ(logic_->result(), NuvResult::OK);
        // 512 pages of 256 bytes fill the flash; 32 sectors of 4096 bytes cover it.
        EXPECT_EQ(ec().sectorsErased, 32u);
        EXPECT_EQ(ec().pagesProgrammed, 512u);
        EXPECT_EQ(ec().flash.bytes, file);
        const Lines m = memo();
        ASSERT_GE(m.size(), 4u);
        EXPECT_EQ(m[1], "Erase blocks... <time>");
        EXPECT_EQ(m[2].substr(0, 16), "Erase complete! ");
        // Polled once per sector, "NPCE VC" reports the status that was still busy.
        EXPECT_EQ(m[2].substr(m[2].size() - 14),
                  std::string(identity) == "NPCE VC" ? "    status=01h" : "    status=00h");
        EXPECT_EQ(m[3], "Write bytes ... ");
        EXPECT_EQ(m.back(), "Write complete! <time>");
        EXPECT_EQ(rec_.linesOf("information box:"), Lines{nuv_text::kPowerOff});
        expectFirstStep();
        // A finished write leaves the window at its first step, so settings and connect are
        // repeated before reading back.
        settings();
        connect();
        read();
        EXPECT_EQ(readFile(dir_.path() / "dump.bin"), file);
    }
}

// Each fault ends through the write's or read's failure path: its memo line, "BUZ_ER", the
// error dialog of the timer, and the window back at its first step.
TEST_F(NuvTest, FaultsEndThroughTheFailurePath) {
    struct Case {
        const char* name;
        std::string options;
        bool reading;
        std::string line;
    };
    const Case cases[] = {
        {"batches answered 00", "nuvbatch00", false, "FAULT first !=22  00h"},
        {"CRC mismatch at page 3", "nuvcrc=3", false, "FAULT B_gr  !=22h  45h"},
        {"flash stays busy", "nuvbusy", false, "!!! The flash stays busy. Break. !!! status=03h"},
        {"silent at page commit 2", "nuvsilent=write:2", false, nuv_text::kNoAnswer},
        {"silent at block 5", "nuvsilent=read:5", true, nuv_text::kNoAnswer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build("identity=NUV_EPM240," + c.options);
        settings();
        connect();
        fresh();
        if (c.reading)
            read();
        else
            write(image(9));
        // Each case's own memo line proves which check stopped the operation.
        EXPECT_TRUE(has("memo:" + c.line));
        EXPECT_EQ(logic_->result(), NuvResult::ERROR);
        // A read erases and writes nothing: its box says so.
        EXPECT_EQ(rec_.linesOf("error box:"),
                  Lines{c.reading ? nuv_text::kReadProtocolError : nuv_text::kProtocolError});
        if (c.reading) {
            // The partial dump holds the 4 × 256 = 1024 bytes read before the ZIV went silent, and
            // the requested file is never created.
            EXPECT_EQ(readFile(dir_.path() / "dump.bin.partial").size(), 4u * 256);
            EXPECT_FALSE(std::filesystem::exists(dir_.path() / "dump.bin"));
        } else if (c.options != "nuvsilent=write:2") {
            const Bytes w = wire();
            // BUZ_ER, then the timer's RESET_ALTERA and SPI_ON.
            ASSERT_GE(w.size(), 5u);
            EXPECT_EQ(Bytes(w.end() - 5, w.end()), (Bytes{0x4F, 0x53, 0x52, 0x4A, 0x53}));
        }
        expectFirstStep();
    }
}

TEST_F(NuvTest, ExitReleasesTheCpldAndClearsTheWindow) {
    build("identity=NUV_EPM240");
    settings();
    fresh();
    logic_->BitBtn_EXIT_NUVClick();
    // EXIT sends 42h and then the same closing bytes that a read sends after BUZ_OK.
    EXPECT_EQ(wire(), (Bytes{0x42, 0x53, 0x52, 0x4A, 0x53}));
    const Lines all = rec_.lines();
    // The window's last five actions, in order: clear the counter, zero the gauge, clear the memo,
    // show the main form, hide this one.
    EXPECT_EQ(Lines(all.end() - 5, all.end()), (Lines{"counter clear", "gauge:0", "memo clear",
                                                      "show:TForm1", "hide:TForm_NUVOTON_JTAG"}));
    expectFirstStep();
}

// OK on the box of a read that lost the ZIV: the closing commands' answers are awaited
// neither on the user-interface thread nor at all from a ZIV known to be silent, and still
// both commands go out.
TEST_F(NuvTest, FailedReadBoxDoesNotFreezeTheWindow) {
    build("identity=NUV_EPM240,nuvsilent=read:5");
    settings();
    connect();
    fresh();
    view_.answerSaveDialog(dir_.path() / "dump.bin");
    logic_->BitBtn_NUV_JTAG_RDClick();
    logic_->waitForWorker();
    ASSERT_TRUE(logic_->messageTimerPending());
    const auto pressed = std::chrono::steady_clock::now();
    logic_->Timer_MSG_ERTimer();
    // The timer handler runs on the calling thread and must return in under half an answer wait,
    // so it cannot be blocking on the silent ZIV.
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, kTestBounds.answer / 2);
    logic_->waitForWorker();
    // Even the worker's share finishes within one answer wait, so no answer from the silent ZIV is
    // awaited at all.
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, kTestBounds.answer);
    EXPECT_EQ(rec_.linesOf("error box:"), Lines{nuv_text::kReadProtocolError});
    const Bytes w = wire();
    ASSERT_GE(w.size(), 5u);
    EXPECT_EQ(Bytes(w.end() - 5, w.end()), (Bytes{0x4F, 0x53, 0x52, 0x4A, 0x53}));
    expectFirstStep();
}

}  // namespace
}  // namespace ziv
