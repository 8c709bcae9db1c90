/*
 * Tests the ITE window logic in two layers. The first is the pure helpers: parsing a board's pin
 * entry, mirroring pins for a reverse cable, board codes, pin commands and batch byte forms. The
 * second is the whole window over a simulated ZIV and ITE chip. IteTest writes a four-board
 * database into a temp folder, builds the simulation with the ITE2 identity plus per-test options,
 * and creates IteWindowLogic with 300 ms bounds and the fixture's pauses. Most window tests call
 * prepare() to select a board, Apply and Check connection, then clear log and wire, so the checks
 * cover only the read or write that follows.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>

#include "core/operation_end.h"
#include "core/time_line.h"
#include "sim/firmware.h"
#include "sim/ite_controller.h"
#include "support/family_harness.h"
#include "support/recording_view.h"
#include "tasks/ite/ite_logic.h"
#include "tasks/shared/connection_database.h"

namespace ziv {
namespace {

using namespace ite;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

// ---- settings ----

TEST(IteSettings, ValueRuleAndMissingKeys) {
    // rest supplies every key after PD3, so each case below varies only PD3.
    const std::string rest =
        " PD4=5 PD5=6 PD6=7 PD7=8 BUSY=9 STB=10 AFD=11 INIT=12 SLIN=13 KSI4=14 KSI5=15";
    struct Case {
        std::string pd3;
        bool ok;
        std::uint8_t value;
    };
    // PD3 values of 7 and 12 are accepted; 0 and 40 are refused, with PD3= named as the failing
    // key.
    for (const Case& c : {Case{"PD3=7 ", true, 7}, Case{"PD3=12", true, 12},
                          Case{"PD3=0 ", false, 0}, Case{"PD3=40", false, 0}}) {
        Settings s;
        const ParseOutcome out = parseEntry("PD0=1 PD1=2 PD2=3 " + c.pd3 + rest, s);
        EXPECT_EQ(out.ok, c.ok) << c.pd3;
        if (c.ok)
            EXPECT_EQ(s.ITE_PinMap[PD3], c.value);
        else
            EXPECT_EQ(out.failedKey, "PD3=");
    }
    Settings s;
    // An empty entry fails at the first key, PD0=.
    EXPECT_EQ(parseEntry("", s).failedKey, "PD0=");
    // A number with trailing characters is reported with its own text quoted.
    EXPECT_EQ(parseEntry("PD0=1x", s).invalidNumber, "'1x' is not a valid integer value");
    // A line that contains EXTERNAL is accepted with only PD0 given, and is flagged as external.
    const ParseOutcome ext = parseEntry("PD0=1 my EXTERNAL thing", s);
    EXPECT_TRUE(ext.ok && ext.external);
    const std::string full = "PD0=3 PD1=2 PD2=3 PD3=4" + rest;
    // Without FLASH the size is 128 KB and not fixed; with FLASH it takes the given value and is
    // fixed. With "FLASH=192 FLASH=56" the result is 56.
    for (auto [flash, kb, fixed] :
         {std::tuple{"", 128, false}, std::tuple{" FLASH=56", 56, true},
          std::tuple{" FLASH=192", 192, true}, std::tuple{" FLASH=192 FLASH=56", 56, true}}) {
        Settings f;
        ASSERT_TRUE(parseEntry(full + flash, f).ok);
        EXPECT_EQ(f.ITE_FlashKB, kb) << flash;
        EXPECT_EQ(f.ITE_FlashFixed, fixed) << flash;
    }
}

TEST(IteSettings, MirrorIsItsOwnInverseAndRefusesContactsBeyondTheConnector) {
    const std::string entry =
        "PD0=3 PD1=2 PD2=3 PD3=4 PD4=5 PD5=6 PD6=7 PD7=8 BUSY=9 STB=10 AFD=11 INIT=12 SLIN=13 "
        "KSI4=14 KSI5=15 KB_pins=26";
    Settings s;
    ASSERT_TRUE(parseEntry(entry, s).ok);
    const PinMap forward = s.ITE_PinMap;
    // On a 26-contact connector, mirroring maps contact n to 26 - n + 1, so PD0=3 becomes 24; a
    // second mirror restores the forward map exactly.
    EXPECT_EQ(mirrorPins(entry, s.ITE_PinMap).result, MirrorResult::Done);
    EXPECT_EQ(s.ITE_PinMap[PD0], 24);
    EXPECT_EQ(mirrorPins(entry, s.ITE_PinMap).result, MirrorResult::Done);
    EXPECT_EQ(s.ITE_PinMap, forward);
    // Without KB_pins the mirror is refused; counts of 23 and 33 lie just outside the accepted
    // range.
    EXPECT_EQ(mirrorPins("no key", s.ITE_PinMap).result, MirrorResult::NoKbPins);
    EXPECT_EQ(mirrorPins("KB_pins=23", s.ITE_PinMap).result, MirrorResult::BadKbPins);
    EXPECT_EQ(mirrorPins("KB_pins=33", s.ITE_PinMap).result, MirrorResult::BadKbPins);
    PinMap wide = forward;
    // A contact of 30 on a 26-contact connector cannot be mirrored, and the map is left untouched,
    // with PD0 still 3.
    wide[KSI5] = 30;
    EXPECT_EQ(mirrorPins(entry, wide).result, MirrorResult::ContactBeyondConnector);
    EXPECT_EQ(wide[PD0], 3);
}

TEST(IteSettings, BoardCodesAndPinCommands) {
    // The four combinations of the two inputs give the codes 0 to 3.
    EXPECT_EQ(boardCode(0x40, 0x02), 0);
    EXPECT_EQ(boardCode(0x00, 0x02), 1);
    EXPECT_EQ(boardCode(0x40, 0x00), 2);
    EXPECT_EQ(boardCode(0x00, 0x00), 3);
    const ExternalAssignment r = externalAssignment(BoardOrientation::Reverse3132);
    EXPECT_EQ(r.pins[PD0], 1);
    EXPECT_EQ(r.pins[BUSY], 11);
    EXPECT_EQ(r.pw, 13);
    EXPECT_EQ(r.rs, 22);
    // With the external flag, command 4 carries PW with the pw contact and the last of the 16
    // commands is QQ 0x51; without it, command 4 starts with 'K'.
    const auto ext = pinCommands(r.pins, true, r.pw, r.rs);
    ASSERT_EQ(ext.size(), 16u);
    EXPECT_EQ(ext[4], (PinCommand{'P', 'W', 13}));
    EXPECT_EQ(ext[15], (PinCommand{'Q', 'Q', 0x51}));
    EXPECT_EQ(pinCommands(r.pins, false)[4][0], 'K');
}

TEST(IteProtocol, BatchForms) {
    // Each batch form is compared byte for byte with a fixed array, so any change in its framing
    // or byte order fails here.
    EXPECT_EQ(batchAddressBlock(0x7F, 0x0102),
              (std::array<std::uint8_t, 12>{0x38, 0x03, 0x0C, 0x07, 0x7F, 0x06, 0x01, 0x05, 0x02,
                                            0x04, 0x00, 0x09}));
    EXPECT_EQ(batchWriteSetup(), (std::array<std::uint8_t, 11>{0x38, 0x02, 0x0B, 0x07, 0x3F, 0x06,
                                                               0xFF, 0x04, 0xFF, 0x3D, 0x01}));
    EXPECT_EQ(batchWriteAddress(0x01AB00),
              (std::array<std::uint8_t, 18>{0x38, 0x01, 0x12, 0x06, 0x01, 0x05, 0x05, 0x04, 0xAA,
                                            0xB0, 0xFF, 0x06, 0x01, 0x05, 0xAB, 0x04, 0x00, 0x0A}));
}

// ---- the window's logic over the simulated ZIV ----

class RecordingIteView final : public test::RecordingTaskView, public IteFormView {
public:
    // Adds the ITE view's calls to the shared log under the prefixes ru:, en:, board: and "board
    // list:", so a test can pick one stream with linesOf.
    explicit RecordingIteView(test::Recorder& r) : RecordingTaskView(r) {}
    void addRussianLine(const std::string& l) override { r_.add("ru:" + l); }
    void addEnglishLine(const std::string& l) override { r_.add("en:" + l); }
    void selectMotherboard(int index) override { r_.add("board:" + std::to_string(index)); }
    void setMotherboardListEnabled(bool on) override {
        r_.add(std::string("board list:") + onOff(on));
    }
};

// The tests select these by combo index: 2 gives Board A, 3 gives Board B with its 56 KB flash, 4
// gives Board C with KSI5 beyond its 26 contacts, and 5 gives Board D with an out-of-range
// KB_pins.
const char kDatabase[] =
    "Board A PD0=30 PD1=29 PD2=28 PD3=27 PD4=26 PD5=25 PD6=24 PD7=23 BUSY=12 STB=5 AFD=4 "
    "INIT=3 SLIN=6 KSI4=20 KSI5=21 KB_pins=30\n"
    "Board B PD0=1 PD1=2 PD2=3 PD3=4 PD4=5 PD5=6 PD6=7 PD7=8 BUSY=9 STB=10 AFD=11 INIT=12 "
    "SLIN=13 KSI4=14 KSI5=15 FLASH=56\n"
    "Board C PD0=1 PD1=2 PD2=3 PD3=4 PD4=5 PD5=6 PD6=7 PD7=8 BUSY=9 STB=10 AFD=11 INIT=12 "
    "SLIN=13 KSI4=14 KSI5=30 KB_pins=26\n"
    "Board D PD0=1 PD1=2 PD2=3 PD3=4 PD4=5 PD5=6 PD6=7 PD7=8 BUSY=9 STB=10 AFD=11 INIT=12 "
    "SLIN=13 KSI4=14 KSI5=15 KB_pins=99\n";

class IteTest : public ::testing::Test {
protected:
    void build(const std::string& options) {
        // identity=ITE2 is prepended, so every build passes the firmware check unless a later
        // option overrides it.
        ASSERT_TRUE(ziv_.build("identity=ITE2," + options));
        // The database is written afresh on each build, so a logic built here always finds all
        // four boards.
        std::ofstream(dir_.path() / kIteDatabaseName, std::ios::binary) << kDatabase;
        logic_ = std::make_unique<IteWindowLogic>(IteWindowDeps{
            ziv_.driver(), view_, view_, dir_.path() / kIteDatabaseName, {300ms, 300ms}, pauses_});
    }
    // A copy taken under the ZIV's lock; changes go through withTarget.
    const sim::IteChip chip() {
        return ziv_.ziv().withTarget<sim::IteChip>([](const sim::IteChip& c) { return c; });
    }
    // Select, Apply settings and Check connection, as the operator does.
    void prepare(int entry) {
        logic_->ITE_ComboBox_MB_SWITCHSelect(entry);
        logic_->ITE_SETUP_BitBtnClick();
        // prepare ends early if Apply did not send the settings, before the connection check is
        // tried.
        ASSERT_TRUE(logic_->settingsSent());
        logic_->ITE_CHECK_CON_BitBtnClick();
        logic_->waitForWorker();
        // Clearing both the log and the wire leaves only the operation under test for the checks
        // that follow.
        rec_.clear();
        ziv_.clearWire();
    }
    void read() {
        view_.answerSaveDialog(dir_.path() / "dump.bin");
        logic_->ITE_READ_BitBtnClick();
        logic_->waitForWorker();
    }
    void write(const Bytes& image, bool blockErase = true) {
        std::ofstream out(dir_.path() / "image.bin", std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()),
                  static_cast<std::streamsize>(image.size()));
        out.close();
        view_.answerOpenDialog(dir_.path() / "image.bin");
        // true selects the block-erase write and false the chip-erase write, matching FaultTable's
        // BlockEraseWrite and ChipEraseWrite.
        logic_->CheckBox_BL_SECClick(blockErase);
        logic_->ITE_WRITE_BitBtnClick();
        logic_->waitForWorker();
    }
    Bytes file(const std::filesystem::path& p) { return test::readFile(p); }
    Lines en() const { return rec_.linesOf("en:"); }
    Lines ru() const { return rec_.linesOf("ru:"); }
    bool enHas(const std::string& l) const {
        const Lines e = en();
        return std::find(e.begin(), e.end(), l) != e.end();
    }
    Bytes wire() const { return ziv_.wire(); }
    long countOf(const Bytes& w, std::uint8_t b) const { return std::count(w.begin(), w.end(), b); }

    test::ScopedTempDir dir_;
    test::Recorder rec_;
    RecordingIteView view_{rec_};
    test::SimulatedZiv ziv_;
    std::unique_ptr<IteWindowLogic> logic_;
    // All pauses are zero except the last, which is 1 ms; BoardListIsLockedWhileAWorkerRuns raises
    // settle and beforeErase before calling build().
    Pauses pauses_{0ms, 0ms, 0ms, 0ms, 0ms, 1ms};
};

TEST_F(IteTest, ApplySendsTheSixteenPinCommandsAndTheMirror) {
    build("");
    logic_->ITE_ComboBox_MB_SWITCHSelect(2);
    // The cable box is clicked before Apply, so Board A's map is sent mirrored on its 30-contact
    // connector.
    logic_->ITE_CheckBoxClick();
    logic_->ITE_SETUP_BitBtnClick();
    EXPECT_TRUE(chip().settingsComplete);
    EXPECT_EQ(chip().pins.at("d0"), 1);   // 30 - 30 + 1
    EXPECT_EQ(chip().pins.at("K5"), 10);  // 30 - 21 + 1
    EXPECT_EQ(chip().pins.size(), 16u);
    EXPECT_TRUE(enHas("All settings sent."));
    EXPECT_TRUE(rec_.contains("ru:Настройки все отправлены."));
}

// A correction that cannot be made leaves the forward numbers while the box shows the other
// cable: Apply then sends nothing at all. Clicking the box back, or selecting the board again,
// makes the numbers and the box agree, and Apply sends the forward map.
TEST_F(IteTest, ApplySendsNothingWhileTheMirrorCouldNotBeMade) {
    struct Case {
        // Index 3 has no KB_pins, index 4 has a contact beyond the connector, and index 5 has a
        // count out of range, each with its own reason line.
        int entry;
        const char* reason;
    } cases[] = {
        {3, "Not found the information on the number of contacts on the keyboard connector MB!"},
        {4, "A contact number is larger than the keyboard connector! Nothing changed."},
        {5, "Wrong number of keyboard connector contacts (23 < acceptable <33)!"},
    };
    for (const auto& c : cases) {
        for (bool selectAgain : {false, true}) {
            SCOPED_TRACE(std::to_string(c.entry) +
                         (selectAgain ? " selected again" : " clicked back"));
            build("");
            logic_->ITE_ComboBox_MB_SWITCHSelect(c.entry);
            logic_->ITE_CheckBoxClick();
            EXPECT_TRUE(enHas(c.reason));
            logic_->ITE_SETUP_BitBtnClick();
            EXPECT_TRUE(wire().empty());
            EXPECT_FALSE(logic_->settingsSent());
            EXPECT_TRUE(enHas("The reverse cable correction was not made: no settings sent."));
            EXPECT_TRUE(rec_.contains(
                "ru:Коррекция под обратный шлейф не выполнена: настройки не отправлены."));
            // Selecting the board again resets the box to forward; clicking the box back does the
            // same. Either way the numbers and the box agree, and Apply sends the forward map.
            if (selectAgain)
                logic_->ITE_ComboBox_MB_SWITCHSelect(c.entry);
            else
                logic_->ITE_CheckBoxClick();
            logic_->ITE_SETUP_BitBtnClick();
            EXPECT_TRUE(logic_->settingsSent());
            EXPECT_EQ(chip().pins.at("d0"), 1);
            // Board C's forward map keeps KSI5 at 30; Boards B and D have 15.
            EXPECT_EQ(chip().pins.at("K5"), c.entry == 4 ? 30 : 15);
            rec_.clear();
        }
    }
}

TEST_F(IteTest, ExternalBoardDetection) {
    struct Case {
        const char* answer;
        const char* line;
        bool sent;
        std::uint8_t d0;
    };
    // The answers 12 and 3132 are the two board orientations, giving d0 as 32 and 1; none and both
    // send nothing.
    for (const Case& c : {Case{"12", "External board connected! (1-2)", true, 32},
                          Case{"3132", "External board connected! (31-32)", true, 1},
                          Case{"none", "External board not connected!", false, 0},
                          Case{"both", "Error recognition external board!", false, 0}}) {
        build(std::string("zentab=") + c.answer);
        logic_->ITE_ComboBox_MB_SWITCHSelect(1);
        logic_->ITE_SETUP_BitBtnClick();
        EXPECT_TRUE(enHas(c.line)) << c.answer;
        EXPECT_EQ(logic_->settingsSent(), c.sent) << c.answer;
        if (c.sent) {
            EXPECT_EQ(chip().pins.at("d0"), c.d0);
            // An external board's commands include PW and no K4, unlike a motherboard map.
            EXPECT_TRUE(chip().pins.count("PW") && !chip().pins.count("K4"));
        }
        rec_.clear();
    }
}

TEST_F(IteTest, IdentificationBusyAtFirstAndSecondAddress) {
    for (int k : {1, 2}) {
        build("itebusyid=" + std::to_string(k));
        logic_->ITE_ComboBox_MB_SWITCHSelect(2);
        logic_->ITE_SETUP_BitBtnClick();
        logic_->ITE_CHECK_CON_BitBtnClick();
        logic_->waitForWorker();
        EXPECT_TRUE(enHas("BUSY error ID read!"));
        EXPECT_TRUE(rec_.contains("ru:BUSY error при получении ID!"));
        // A busy first identification address leaves chipId at 0; a busy second keeps 0x8300.
        EXPECT_EQ(logic_->chipId(), k == 1 ? 0 : 0x8300);
        EXPECT_EQ(wire().back(), 'O');
        EXPECT_TRUE(rec_.contains("ITE_READ_BitBtn:off"));
        rec_.clear();
    }
}

TEST_F(IteTest, FiftySixKilobyteReadTakes224Blocks) {
    build("");
    prepare(3);
    read();
    const Bytes flash = chip().flash.bytes;
    // 56 KB is 57344 bytes, or 224 blocks of 256. Each block is one 'r' on the wire, and the gauge
    // maximum is set once, to 224.
    EXPECT_EQ(file(dir_.path() / "dump.bin"), Bytes(flash.begin(), flash.begin() + 57344));
    EXPECT_EQ(countOf(wire(), 'r'), 224);
    EXPECT_EQ(rec_.linesOf("gauge max:"), Lines{"224"});
    EXPECT_TRUE(enHas("Reading complete. "));
    EXPECT_TRUE(rec_.contains("ru:Мы все прочитали "));
    EXPECT_EQ(logic_->mode(), IteMode::NONE);
}

// A whole read, both logs: every Russian line is followed at once by its English partner.
// Time lines are matched by their prefix, the rest exactly.
TEST_F(IteTest, ReadLogsEveryRussianLineWithItsEnglishPartnerInOrder) {
    build("");
    prepare(3);
    read();
    struct Pair {
        std::string ru, en;
        bool prefix = false;
    };
    // The save path is logged in absolute form, so the expectation uses the absolute path as well.
    const std::string path = std::filesystem::absolute(dir_.path() / "dump.bin").string();
    const std::vector<Pair> expected = {
        {"", ""},
        {"Версия FW программатора -> ITE2", "Programmer FW version -> ITE2"},
        {"Текущее время  ", "Current time  ", true},
        {"Сохраняем в файл: " + path, "Write to file: " + path},
        {"Начинаем чтение ITE ...", "Reading start..."},
        {"Преподготовка ITE ...", "INIT ..."},
        {"Закончили преподготовку ...", "INIT complete."},
        {"Читаю, пожалуйста ждите ...", "READ, please wait ..."},
        {"Мы все прочитали ", "Reading complete. "},
        {"Текущее время  ", "Current time  ", true},
    };
    Lines logs;
    // Only the two log streams are kept; gauge, button and dialog lines are dropped before the
    // pairs are compared.
    for (const std::string& l : rec_.lines())
        if (l.rfind("ru:", 0) == 0 || l.rfind("en:", 0) == 0)
            logs.push_back(l);
    ASSERT_EQ(logs.size(), 2 * expected.size()) << ::testing::PrintToString(logs);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Pair& p = expected[i];
        const std::string& ru = logs[2 * i];
        const std::string& en = logs[2 * i + 1];
        if (p.prefix) {
            EXPECT_EQ(ru.rfind("ru:" + p.ru, 0), 0u) << i << ": " << ru;
            EXPECT_EQ(en.rfind("en:" + p.en, 0), 0u) << i << ": " << en;
            // The same moment in both logs.
            EXPECT_EQ(ru.substr(3 + p.ru.size()), en.substr(3 + p.en.size())) << i;
            // The time text after the prefix must not be empty.
            EXPECT_GT(ru.size(), 3 + p.ru.size()) << i;
        } else {
            EXPECT_EQ(ru, "ru:" + p.ru) << i;
            EXPECT_EQ(en, "en:" + p.en) << i;
        }
    }
}

// The exact wire of a 56 KB read: the identity request, the presence test, the thirteen
// register writes of the read preparation (each address and value its own exchange), one
// 'r' per block, each awaited before the next, and the success signal.
TEST_F(IteTest, FiftySixKilobyteReadSendsExactlyTheseBytes) {
    build("");
    prepare(3);
    read();
    // Register = value, R001..R013: the entry preamble, then the fast read from address 0.
    const std::pair<std::uint8_t, std::uint8_t> preparation[] = {
        {0x27, 0x01}, {0x27, 0x80}, {0x04, 0xFF}, {0x07, 0x7F}, {0x06, 0xFF},
        {0x05, 0xFE}, {0x08, 0x00}, {0x05, 0xFD}, {0x08, 0x0B}, {0x08, 0x00},
        {0x08, 0x00}, {0x08, 0x00}, {0x08, 0x00}};
    // Each register write is two exchanges, 'A' with the register and 'W' with the value. 13
    // registers give 26 exchanges, and with 'B', 'T', the 224 'r' and 'I' that makes 253 in all.
    std::vector<Bytes> exchanges = {{'B'}, {'T'}};
    for (auto [r, v] : preparation) {
        exchanges.push_back({'A', r});
        exchanges.push_back({'W', v});
    }
    for (int block = 0; block < 224; ++block) exchanges.push_back({'r'});
    exchanges.push_back({'I'});

    std::vector<Bytes> got;
    // Comparing chunks, not the flattened wire, also checks that each exchange went out as a
    // separate write.
    for (const sim::ReceivedChunk& c : ziv_.ziv().receivedChunks()) got.push_back(c.bytes);
    ASSERT_EQ(got.size(), exchanges.size());
    for (std::size_t i = 0; i < exchanges.size(); ++i)
        EXPECT_EQ(got[i], exchanges[i]) << "exchange " << i;
    EXPECT_TRUE(logic_->lastSucceeded());
}

TEST_F(IteTest, RefusedRegisterWriteSendsNoDataByteAndNamesItsStep) {
    // The fifth register write is the one to 0x06. The 'A' with its register goes out, no 'W'
    // follows, 'O' ends the pass, and the message names the step as R005.
    build("iterefuse=5");
    prepare(2);
    read();
    const Bytes w = wire();
    const Bytes tail = {'A', 0x06, 'O'};
    EXPECT_TRUE(std::search(w.begin(), w.end(), tail.begin(), tail.end()) != w.end());
    EXPECT_TRUE(
        enHas("ITE we do not respond, check the connection and settings. MB powered? (R005)"));
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "dump.bin"));
}

TEST_F(IteTest, The8580ReadRefusedAtBlock10KeepsTenBlocks) {
    // The 11th batch is busy, so ten 256-byte blocks, 2560 bytes, are kept in dump.bin.partial.
    build("itechip=8580,itebatchbusy=11");
    prepare(2);
    read();
    EXPECT_TRUE(enHas("Error BUSY Read_Init"));
    EXPECT_EQ(file(dir_.path() / "dump.bin.partial").size(), 2560u);
    EXPECT_EQ(wire().back(), 'O');
}

TEST_F(IteTest, BlockEraseWriteAndVerifyOn128KPart) {
    build("itechip=128");
    prepare(2);
    // 100000 bytes on a 131072-byte part: the write pads with 0xFF, and the verify compares the
    // whole flash.
    Bytes image(100000);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7);
    write(image);
    EXPECT_TRUE(enHas("The data is the same!"));
    // Each of the three stages sets its own gauge maximum, in this order.
    EXPECT_EQ(rec_.linesOf("gauge max:"), (Lines{"128", "1024", "512"}));
    Bytes expected = image;
    expected.resize(131072, 0xFF);
    EXPECT_EQ(chip().flash.bytes, expected);
    EXPECT_TRUE(logic_->lastSucceeded());
}

// The verify names the first sixteen differences, in the Russian log alone, and reads no
// further once it has.
TEST_F(IteTest, TwentyDifferencesGiveSixteenAddressLines) {
    build("itechip=128");
    prepare(2);
    // The flash starts as all 0xFF with twenty zero bytes, 300 apart from 1000. With staysDirty
    // set they still read 00 at verify, as the expected RD:00 lines show.
    ziv_.ziv().withTarget<sim::IteChip>([](sim::IteChip& c) {
        c.flash.bytes.assign(131072, 0xFF);
        for (int i = 0; i < 20; ++i) c.flash.bytes[1000 + i * 300] = 0x00;
        c.flash.staysDirty = true;
    });
    write(Bytes(131072, 0x5A), false);
    Lines expected;
    for (int i = 0; i < 16; ++i) {
        char line[40];
        // %05X prints five hex digits, so 1000 appears as 003E8.
        std::snprintf(line, sizeof line, "Adress: %05Xh WR:5Ah RD:00", 1000 + i * 300);
        expected.push_back(line);
    }
    Lines named;
    for (const std::string& l : rec_.lines())
        if (l.find("Adress") != std::string::npos)
            named.push_back(l);
    for (std::string& l : expected) l = "ru:" + l;
    EXPECT_EQ(named, expected);
    EXPECT_TRUE(test::linesEndWith(test::withoutClock(ru(), {kCurrentTimePrefixRu}),
                                   {expected.back().substr(3), "!!! НЕ СОВПАДАЕТ !!!", "<time>"}));
    EXPECT_TRUE(enHas("!!! ERROR The data does not match !!!"));
    // The sixteenth difference, at 5500, is in the 22nd block: no block after it is read.
    const Bytes w = wire();
    const auto verifyStart = std::find(w.begin(), w.end(), 'r');
    // The sixteenth difference sits at 1000 + 15*300 = 5500, and 5500/256 + 1 gives 22 blocks
    // read.
    EXPECT_EQ(std::count(verifyStart, w.end(), 'r'), 5500 / 256 + 1);
    EXPECT_TRUE(test::wireEndsWith(w, {'r', 'O'}));
    EXPECT_FALSE(logic_->lastSucceeded());
}

// A refusal ends the write at once with the failure signal; a block whose erase reports an
// odd status is only named, and the write goes on to its verify.
TEST_F(IteTest, WriteFaults) {
    struct Case {
        std::string options;
        bool blockErase;
        std::string line;
        Bytes wireTail;
        bool succeeded;
    };
    // A chunk refusal ends right after a 128-byte chunk: 'w', 128 bytes of 0x11, then 'O'.
    Bytes chunkTail{'w'};
    chunkTail.insert(chunkTail.end(), 128, 0x11);
    chunkTail.push_back('O');
    // Bad status 3 names 00800h to 00C00h and busy block 2 names 00400h to 00800h: 1 KB blocks
    // numbered from 1. Both still reach the verify and end with 'r' and 'I'.
    for (const Case& c :
         {Case{"iterefuse=12",
               false,
               "ITE we do not respond, check the connection and settings. MB powered? (T012)",
               {'A', 0x05, 'O'},
               false},
          Case{"itebadstatus=3", true, "From ADR: 00800h to 00C00h [F8 (FCh)]\n", {'r', 'I'}, true},
          Case{"itebusyblock=2", true, "From ADR: 00400h to 00800h [FD (FCh)]\n", {'r', 'I'}, true},
          Case{"iterefusechunk=5", true, "Error writing to flash or lost contact with ITE",
               chunkTail, false}}) {
        SCOPED_TRACE(c.options);
        build("itechip=128," + c.options);
        prepare(2);
        write(Bytes(4096, 0x11), c.blockErase);
        EXPECT_TRUE(enHas(c.line));
        EXPECT_EQ(logic_->mode(), IteMode::NONE);
        EXPECT_EQ(logic_->lastSucceeded(), c.succeeded);
        EXPECT_TRUE(test::wireEndsWith(wire(), c.wireTail));
        EXPECT_TRUE(test::buttonsBack(rec_.lines(), {button::kCheck, button::kExit, button::kWrite,
                                                     button::kApply, button::kRead}));
        EXPECT_TRUE(test::linkClosed(ziv_));
        rec_.clear();
    }
}

TEST_F(IteTest, The8580EraseThatNeverEndsIsPolledElevenTimes) {
    build("itechip=8580,iteerasehang");
    prepare(2);
    write(Bytes(1000, 0x22));
    // The erase status is polled 11 times, one 'R' each, before the write gives up and sends 'O'.
    EXPECT_EQ(countOf(wire(), 'R'), 11);
    EXPECT_TRUE(enHas("Error answer (erase 8580)! 00"));
    EXPECT_EQ(wire().back(), 'O');
}

TEST_F(IteTest, The8580BlankCheckFailureAtBlock300Reports301) {
    build("itechip=8580,itelost=blank:301");
    prepare(2);
    write(Bytes(1000, 0x22));
    EXPECT_TRUE(enHas("ERROR reading block -> 301"));
    EXPECT_TRUE(rec_.contains("ru:Ошибка чтения блока -> 301"));
}

TEST_F(IteTest, The8580WithFiftySixKilobytesPadsTheRestWithFF) {
    build("itechip=8580");
    prepare(3);
    // 57344 bytes of 0x33 fill the 56 KB; the rest of the 131072-byte flash must read 0xFF.
    write(Bytes(57344, 0x33));
    Bytes expected(57344, 0x33);
    expected.resize(131072, 0xFF);
    EXPECT_EQ(chip().flash.bytes, expected);
    EXPECT_TRUE(enHas("Succesffully!"));
    EXPECT_TRUE(rec_.contains("ru:Успешно!"));
}

// The line that names the partial dump is in each log's own language.
TEST_F(IteTest, PartialDumpIsNamedInEachLogInItsLanguage) {
    build("itechip=8580,itebatchbusy=11");
    prepare(2);
    read();
    const std::string kept = (dir_.path() / "dump.bin.partial").string();
    const std::string english = "The partial dump is kept in " + kept + " (2560 bytes).";
    EXPECT_TRUE(rec_.contains("ru:Частичный дамп сохранён в " + kept + " (2560 байт)."));
    EXPECT_TRUE(rec_.contains("en:" + english));
    // The English text must not appear in the Russian log.
    EXPECT_FALSE(rec_.contains("ru:" + english));
}

// A database that is there but cannot be read leaves the list with its "not found" line, and
// both logs say which file and why; a missing one says no more than the list does.
TEST_F(IteTest, DatabaseThatCannotBeUsedIsNamedWithItsReason) {
    namespace fs = std::filesystem;
    const fs::path database = dir_.path() / kIteDatabaseName;
    struct Case {
        const char* name;
        void (*make)(const fs::path&);
        std::string reason;  // empty: no line
    } cases[] = {
        {"missing", [](const fs::path&) {}, ""},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "Is a directory"},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "not a regular file (a FIFO)"},
        {"a link to itself", [](const fs::path& p) { fs::create_symlink(p.filename(), p); },
         "Too many levels of symbolic links"},
        {"too large",
         [](const fs::path& p) {
             // One byte over kConnectionDatabaseMaxBytes is enough to be refused.
             std::ofstream(p) << std::string(kConnectionDatabaseMaxBytes + 1, 'x');
         },
         "larger than 1048576 bytes"},
    };
    ASSERT_TRUE(ziv_.build("identity=ITE2"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(database);
        rec_.clear();
        // The database is read during construction: the list and the memo are checked straight
        // after it, with nothing clicked.
        IteWindowLogic logic(IteWindowDeps{ziv_.driver(), view_, view_, database});
        EXPECT_EQ(logic.items(), Lines{settings_text::kNoFile});
        EXPECT_FALSE(logic.listLoaded());
        EXPECT_EQ(rec_.linesOf("memo:"),
                  c.reason.empty() ? Lines{} : Lines{database.string() + ": " + c.reason});
        // Removing the database before the next case lets each make() start from a free name.
        fs::remove(database);
    }
}

// While a worker runs, neither the board list nor the cable box may change the board in use;
// afterwards both are back and the list shows the board whose settings were sent, even when
// the operator tried another one meanwhile.
TEST_F(IteTest, BoardListIsLockedWhileAWorkerRuns) {
    struct Case {
        const char* name;
        std::function<void()> begin;
        std::string firstWorkerLine, lastWorkerLine;  // prefixes
    };
    const std::vector<Case> cases = {
        {"check", [this] { logic_->ITE_CHECK_CON_BitBtnClick(); }, "en:Received ITE ID  -> ",
         "en:Received ITE ID  -> "},
        {"read",
         [this] {
             view_.answerSaveDialog(dir_.path() / "dump.bin");
             logic_->ITE_READ_BitBtnClick();
         },
         "en:INIT ...", "en:Reading complete. "},
        {"write",
         [this] {
             std::ofstream(dir_.path() / "image.bin", std::ios::binary) << "image";
             view_.answerOpenDialog(dir_.path() / "image.bin");
             logic_->ITE_WRITE_BitBtnClick();
         },
         "en:WRITE, please wait ...", "en:The data is the same!"},
    };
    // Each worker waits a while before its first exchange: the operator's try comes meanwhile.
    pauses_.settle = pauses_.beforeErase = 300ms;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build("");
        prepare(3);
        c.begin();
        ASSERT_NE(logic_->mode(), IteMode::NONE);
        // Neither this selection nor the box click may take effect; the board in use stays Board B
        // at index 3.
        logic_->ITE_ComboBox_MB_SWITCHSelect(2);  // the operator tries another board
        logic_->ITE_CheckBoxClick();
        logic_->waitForWorker();
        const Lines lines = rec_.lines();
        const auto n = static_cast<std::ptrdiff_t>(lines.size());
        // Both searches return n when no line matches, so a missing line counts as coming after
        // every other line.
        const auto firstAt = [&](const std::string& prefix) {
            for (std::ptrdiff_t i = 0; i < n; ++i)
                if (lines[static_cast<std::size_t>(i)].rfind(prefix, 0) == 0)
                    return i;
            return n;
        };
        const auto lastAt = [&](const std::string& prefix) {
            for (std::ptrdiff_t i = n - 1; i >= 0; --i)
                if (lines[static_cast<std::size_t>(i)].rfind(prefix, 0) == 0)
                    return i;
            return n;
        };
        ASSERT_LT(lastAt(c.lastWorkerLine), n) << en().back();
        // The list and the box are locked before the worker logs its first line.
        EXPECT_LT(firstAt("board list:off"), firstAt(c.firstWorkerLine));
        EXPECT_LT(firstAt("ITE_CheckBox:off"), firstAt(c.firstWorkerLine));
        EXPECT_EQ(rec_.linesOf("board list:"), (Lines{"off", "on"}));
        EXPECT_EQ(rec_.linesOf("board:"), Lines{"3"});
        // The list is reselected to board 3 and unlocked only after the worker's last line.
        EXPECT_GT(firstAt("board:3"), lastAt(c.lastWorkerLine));
        EXPECT_GT(firstAt("board list:on"), lastAt(c.lastWorkerLine));
        EXPECT_EQ(rec_.linesOf("ITE_CheckBox:"), (Lines{"off", "on"}));
        EXPECT_FALSE(enHas("Selected FLASH ITE size 128KB"));
        // Board B's 56 KB setting survives the attempt to select Board A.
        EXPECT_EQ(logic_->settings().ITE_FlashKB, 56);
        rec_.clear();
    }
}

// A ZIV that falls silent mid-read: one report per log, naming the block, and none of the
// presence test's "(Rxxx)".
TEST_F(IteTest, SilentMidReadIsReportedOnceWithTheBlocksOwnCode) {
    build("itesilentat=read:5");
    prepare(2);
    read();
    for (const Lines& log : {en(), ru()}) {
        // Exactly one line per log names both MB and the block, so the failure is reported once,
        // not also as a block read error.
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [](const std::string& l) {
                                    return l.find("MB") != std::string::npos &&
                                           l.find("(READ BLOCK 5)") != std::string::npos;
                                }),
                  1)
            << ::testing::PrintToString(log);
        for (const std::string& l : log) {
            EXPECT_EQ(l.find("(Rxxx)"), std::string::npos) << l;
            EXPECT_EQ(l.find("block ->"), std::string::npos) << l;
            EXPECT_EQ(l.find("блока ->"), std::string::npos) << l;
        }
    }
    EXPECT_TRUE(enHas(
        "ITE we do not respond, check the connection and settings. MB powered? (READ BLOCK 5)"));
    EXPECT_EQ(logic_->mode(), IteMode::NONE);
}

// ---- the fault table: one row per fault the simulated ITE offers ----

const std::string kNoAnswerEn =
    "ITE we do not respond, check the connection and settings. MB powered? ";
const std::string kNoAnswerRu =
    "ITE мульт нам не отвечает, проверяйте соединение и настройки выводов. MB запитана? ";

// Each row runs one operation into its fault and checks what every failed operation owes the
// operator: both logs' last lines, the last bytes on the wire (the failure signal 'O' after
// the failing exchange), the five buttons back, the link closed, and a read's blocks kept.
TEST_F(IteTest, FaultTable) {
    enum class Op { Read, BlockEraseWrite, ChipEraseWrite };
    struct Row {
        const char* options;
        int entry;  // 3: 56 KB, 2: the chip's own size
        Op op;
        Lines en, ru;  // the logs' last lines, "<time>" for a time line
        Bytes wireTail;
        std::optional<std::size_t> keptBlocks;  // a read's blocks in NAME.partial
    };
    const std::string partial = (dir_.path() / "dump.bin.partial").string();
    // The partial-dump line in English; the byte count is the number of kept blocks times 256.
    const auto keptEn = [&](int bytes) {
        return "The partial dump is kept in " + partial + " (" + std::to_string(bytes) + " bytes).";
    };
    const auto keptRu = [&](int bytes) {
        return "Частичный дамп сохранён в " + partial + " (" + std::to_string(bytes) + " байт).";
    };
    // Reads fail at block 5 and keep 4 blocks, 1024 bytes; a read that fails at block 1 keeps 0.
    // Write rows keep nothing, and the 8580 rows end without a time line.
    const std::vector<Row> rows = {
        {"itesilentat=read:5",
         3,
         Op::Read,
         {kNoAnswerEn + "(READ BLOCK 5)", keptEn(1024), "<time>"},
         {kNoAnswerRu + "(READ BLOCK 5)", keptRu(1024), "<time>"},
         {'r', 'O'},
         4},
        {"itelost=read:5",
         3,
         Op::Read,
         {"ERROR reading block ->5", keptEn(1024), "<time>"},
         {"Ошибка при чтении блока ->5", keptRu(1024), "<time>"},
         {'r', 'O'},
         4},
        {"itelost=read:1",
         3,
         Op::Read,
         {"ERROR reading block ->1", keptEn(0), "<time>"},
         {"Ошибка при чтении блока ->1", keptRu(0), "<time>"},
         {'r', 'O'},
         0},
        {"itechip=128,itesilentat=verify:5",
         2,
         Op::BlockEraseWrite,
         {"ERROR reading block ->5", kNoAnswerEn + "(Wxxx)", "<time>"},
         {"Ошибка при чтении блока ->5", kNoAnswerRu + "(Wxxx)", "<time>"},
         {'r', 'O'},
         {}},
        {"itechip=128,itelost=verify:5",
         2,
         Op::ChipEraseWrite,
         {"Verify ... ", "ERROR reading block ->5", "<time>"},
         {"Делаем сверку ... ", "Ошибка при чтении блока ->5", "<time>"},
         {'r', 'O'},
         {}},
        {"itechip=128,itebadbyte=1000",
         2,
         Op::BlockEraseWrite,
         {"Verify ... ", "!!! ERROR The data does not match !!!", "<time>"},
         {"Adress: 003E8h WR:11h RD:10", "!!! НЕ СОВПАДАЕТ !!!", "<time>"},
         {'r', 'O'},
         {}},
        {"itechip=8580,itebadbyte=1000",
         2,
         Op::BlockEraseWrite,
         {"Verify, please wait ... ", "Error. Values do not match!"},
         {"Верификация ...", "Ошибка. Не совпадает!"},
         {'r', 'O'},
         {}},
        {"itechip=8580,itelost=verify:7",
         2,
         Op::BlockEraseWrite,
         {"Verify, please wait ... ", "ERROR reading block -> 7"},
         {"Верификация ...", "Ошибка чтения блока -> 7"},
         {'r', 'O'},
         {}},
        {"itechip=8580,itesilentat=verify:7",
         2,
         Op::BlockEraseWrite,
         {"Verify, please wait ... ", "ERROR reading block -> 7"},
         {"Верификация ...", "Ошибка чтения блока -> 7"},
         {'r', 'O'},
         {}},
        {"itechip=8580,itenotblank",
         2,
         Op::BlockEraseWrite,
         {"Check clear, please wait ... ", "Error. Not clear!"},
         {"Проверка 8580 на чистоту ...", "Ошибка. Не стерто!"},
         {'r', 'O'},
         {}},
        {"itechip=8580,itesilentat=blank:3",
         2,
         Op::BlockEraseWrite,
         {"Check clear, please wait ... ", "ERROR reading block -> 3"},
         {"Проверка 8580 на чистоту ...", "Ошибка чтения блока -> 3"},
         {'r', 'O'},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.options);
        // Clears an earlier row's partial dump, so nothingKept and partialKept judge only this
        // row.
        std::filesystem::remove(dir_.path() / "dump.bin.partial");  // an earlier row's
        build(row.options);
        prepare(row.entry);
        if (row.op == Op::Read) {
            read();
        } else {
            // 4096 bytes of 0x11 give each write row a short, known image to fail on.
            Bytes image(4096, 0x11);
            write(image, row.op == Op::BlockEraseWrite);
        }
        EXPECT_TRUE(test::linesEndWith(test::withoutClock(en(), {kCurrentTimePrefix}), row.en));
        EXPECT_TRUE(test::linesEndWith(test::withoutClock(ru(), {kCurrentTimePrefixRu}), row.ru));
        EXPECT_TRUE(test::wireEndsWith(wire(), row.wireTail));
        EXPECT_TRUE(test::buttonsBack(rec_.lines(), {button::kCheck, button::kExit, button::kWrite,
                                                     button::kApply, button::kRead}));
        EXPECT_TRUE(test::linkClosed(ziv_));
        EXPECT_EQ(logic_->mode(), IteMode::NONE);
        EXPECT_FALSE(logic_->lastSucceeded());
        if (row.keptBlocks) {
            const Bytes& flash = chip().flash.bytes;
            // The kept file must hold the chip's first keptBlocks*256 bytes exactly.
            EXPECT_TRUE(test::partialKept(
                dir_.path() / "dump.bin",
                Bytes(flash.begin(), flash.begin() + static_cast<long>(*row.keptBlocks * 256))));
        } else {
            EXPECT_TRUE(test::nothingKept(dir_.path() / "dump.bin"));
        }
        rec_.clear();
    }
}

// A pin command the ZIV refuses ends Apply there: nothing after it on the wire, no signal,
// and the connection check stays off.
TEST_F(IteTest, RefusedPinCommandEndsApplyAtIt) {
    build("");
    logic_->ITE_ComboBox_MB_SWITCHSelect(2);
    logic_->ITE_SETUP_BitBtnClick();
    ASSERT_TRUE(logic_->settingsSent());
    const Bytes whole = wire();
    // A good Apply is 16 three-byte commands followed by 'I'; this full wire is the reference for
    // the refusals below.
    ASSERT_TRUE(test::wireEndsWith(whole, {'Q', 'Q', 0x51, 'I'}));
    for (std::uint32_t k : {1u, 5u, 16u}) {
        SCOPED_TRACE(k);
        build("itepinrefuse=" + std::to_string(k));
        rec_.clear();
        logic_->ITE_ComboBox_MB_SWITCHSelect(2);
        logic_->ITE_SETUP_BitBtnClick();
        EXPECT_FALSE(logic_->settingsSent());
        EXPECT_FALSE(chip().settingsComplete);
        // The same bytes as a good Apply up to the k-th three-byte command, and nothing after.
        const std::size_t unsent = (16 - k) * 3 + 1;
        EXPECT_EQ(wire(), Bytes(whole.begin(), whole.end() - static_cast<long>(unsent)));
        EXPECT_TRUE(
            test::linesEndWith(en(), {"Send the settings.", "Protocol error when setting pins."}));
        EXPECT_TRUE(test::linesEndWith(
            ru(), {"Отправляем настройки.", "Ошибка протокола при настройке выводов."}));
        EXPECT_FALSE(rec_.contains(std::string(button::kCheck) + ":on"));
        EXPECT_TRUE(test::linkClosed(ziv_));
    }
}

// Closing the window mid-pass stops the worker: the stop is said once in each log instead of
// a hardware failure, the failure signal still ends the pass, and a read keeps its blocks.
TEST_F(IteTest, ClosingTheWindowMidPassEndsItLikeAFailure) {
    struct Case {
        const char* name;
        bool reading;
    };
    for (const Case& c : {Case{"read", true}, Case{"write", false}}) {
        SCOPED_TRACE(c.name);
        // Slow simulated reads and writes keep the pass running long enough for the window to be
        // closed in the middle of it.
        build("itechip=128,itereadus=3000,itewriteus=3000");
        prepare(2);
        if (c.reading) {
            view_.answerSaveDialog(dir_.path() / "dump.bin");
            logic_->ITE_READ_BitBtnClick();
        } else {
            test::writeFile(dir_.path() / "image.bin", Bytes(131072, 0x11));
            view_.answerOpenDialog(dir_.path() / "image.bin");
            logic_->CheckBox_BL_SECClick(false);
            logic_->ITE_WRITE_BitBtnClick();
        }
        // The pass has shown progress 20 before the logic is destroyed.
        ASSERT_TRUE(rec_.waitFor("gauge:20", 20s)) << "the pass did not get going";
        // Destroying the logic mid-pass must stop the worker and finish its logging before reset
        // returns.
        logic_.reset();
        const Lines stopEn{stop_text::kStopped, "<time>"};
        const Lines stopRu{stop_text::kStoppedRu, "<time>"};
        const Lines e = en();
        if (c.reading) {
            const Lines gauge = rec_.linesOf("gauge:");
            // The last gauge value is the number of blocks read, and the kept dump holds that many
            // times 256 bytes.
            const int blocks = std::stoi(gauge.back());
            const std::string kept =
                (dir_.path() / "dump.bin.partial").string() + " (" + std::to_string(blocks * 256);
            EXPECT_TRUE(
                test::linesEndWith(test::withoutClock(e, {kCurrentTimePrefix}),
                                   {stop_text::kStopped,
                                    "The partial dump is kept in " + kept + " bytes).", "<time>"}));
            EXPECT_TRUE(
                test::linesEndWith(test::withoutClock(ru(), {kCurrentTimePrefixRu}),
                                   {stop_text::kStoppedRu,
                                    "Частичный дамп сохранён в " + kept + " байт).", "<time>"}));
            const Bytes& flash = chip().flash.bytes;
            EXPECT_TRUE(test::partialKept(dir_.path() / "dump.bin",
                                          Bytes(flash.begin(), flash.begin() + blocks * 256)));
        } else {
            EXPECT_TRUE(test::linesEndWith(test::withoutClock(e, {kCurrentTimePrefix}), stopEn));
            EXPECT_TRUE(
                test::linesEndWith(test::withoutClock(ru(), {kCurrentTimePrefixRu}), stopRu));
            EXPECT_FALSE(enHas("Verify ... "));
        }
        EXPECT_EQ(std::count(e.begin(), e.end(), stop_text::kStopped), 1);
        const Lines r = ru();
        EXPECT_EQ(std::count(r.begin(), r.end(), stop_text::kStoppedRu), 1);
        // A stop is not reported as the hardware failing to answer.
        for (const std::string& l : e) EXPECT_EQ(l.find("MB powered?"), std::string::npos) << l;
        EXPECT_EQ(wire().back(), 'O');
        EXPECT_TRUE(test::buttonsBack(rec_.lines(), {button::kCheck, button::kExit, button::kWrite,
                                                     button::kApply, button::kRead}));
        EXPECT_TRUE(test::linkClosed(ziv_));
        rec_.clear();
    }
}

TEST_F(IteTest, SilentPresenceEndsTheCheckInBothLogs) {
    build("itesilent");
    logic_->ITE_ComboBox_MB_SWITCHSelect(2);
    logic_->ITE_SETUP_BitBtnClick();
    logic_->ITE_CHECK_CON_BitBtnClick();
    logic_->waitForWorker();
    // With a silent presence test, the Russian log ends its no-answer line with the step code
    // (00).
    EXPECT_TRUE(rec_.contains(
        "ru:ITE мульт нам не отвечает, проверяйте соединение и настройки выводов. MB запитана? "
        "(00)"));
    EXPECT_EQ(logic_->mode(), IteMode::NONE);
}

}  // namespace
}  // namespace ziv
