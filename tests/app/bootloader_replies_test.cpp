// The bootloader's replies as the upload reads them, from a scripted bootloader.
#include <gtest/gtest.h>

#include <chrono>

#include "app/bootloader_upload.h"
#include "support/firmware_worker_fixture.h"

namespace ziv {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// 0x11 closes the scripted pf, record and greeting replies; it is built as a one-character string.
const std::string kXon(1, '\x11');

// Answers 'U' with a greeting and each line with its scripted reply; an empty reply is
// silence, and a '|' in a reply sends what follows it 50 ms later.
struct Script {
    // The defaults form a whole successful upload; each case replaces one of them.
    std::string programReply = "pf\r\nOK" + kXon;
    std::string recordReply = "OK" + kXon;
    std::string endReply = "\r\nEND\r\n";
    std::string runReply = "RUN\r\n";
};

class ScriptedBootloader final : public sim::Personality {
public:
    explicit ScriptedBootloader(Script script) : s_(std::move(script)) {}
    std::string name() const override { return "scripted bootloader"; }
    void onByte(sim::SimZiv& ziv, std::uint8_t byte) override {
        // With no line under way, the identity request is ignored, so the ZIV seems silent to it.
        // A leading 'U' gets the greeting and is not stored in line_.
        if (line_.empty() && byte == link_settings::kIdentityRequest)
            return;
        if (line_.empty() && byte == 'U') {
            ziv.reply("BL" + kXon);
        } else if (byte == '\n') {
            // A line feed completes a line: pf, the end record and g pick their own replies, and
            // any other line counts as a data record.
            answer(ziv, line_ == "pf"            ? s_.programReply
                        : line_ == ":00000001FF" ? s_.endReply
                        : line_ == "g"           ? s_.runReply
                                                 : s_.recordReply);
            line_.clear();
        } else {
            line_ += static_cast<char>(byte);
        }
    }

private:
    static void answer(sim::SimZiv& ziv, const std::string& reply) {
        // With no bar, find gives npos and substr(0, npos) sends the whole reply. "O|K" plus 0x11
        // sends "O" now and the rest 50 ms later.
        const auto bar = reply.find('|');
        ziv.reply(std::string_view(reply).substr(0, bar));
        if (bar != std::string::npos)
            ziv.reply(std::string_view(reply).substr(bar + 1), 50ms);
    }
    Script s_;
    std::string line_;
};

class BootloaderRepliesTest : public test::FirmwareWorkerFixture {
protected:
    // A ZIV that does not answer the identity request and whose bootloader follows `script`.
    void runWith(Script script) {
        // The recorder is cleared and the fixture rebuilt for each run, so cases in one test share
        // no lines or ZIV state.
        rec_.clear();
        build("devices=1");
        sim_.ziv->setPersonality(std::make_unique<ScriptedBootloader>(std::move(script)));
        // One data byte at 0000 plus the end record, so exactly one record reply is awaited.
        writeFile("ITE2_PROJ_M88.hex", ":0100000055AA\r\n:00000001FF\r\n");
        // Every wait is 200 ms, so a silent step ends fast and its line reads "within 200 ms".
        bounds_.programReply = bounds_.recordReply = bounds_.endReply = bounds_.runReply = 200ms;
        openAndRun("ITE");
    }
    Lines linesAfterLastAddress() const {
        const auto lines = updateLines();
        // Empty when the address line is missing; for the one byte at 0000, the last used address
        // is 0000.
        auto at = std::find(lines.begin(), lines.end(), "HEX position_buff 0000");
        return at == lines.end() ? Lines{} : Lines(at + 1, lines.end());
    }
};

// As the table expects, a four-byte reply with '-' second is a refusal even when split across
// reads. More than sixteen bytes before 0x11 is too long. Anything else, such as an early 0x11
// followed by more, is an acknowledgement.
TEST_F(BootloaderRepliesTest, RecordReplyForms) {
    const Lines ok{"отправлено EOF корректно", "Exit from BOOT and RUN ... "};
    const Lines refused{"ERROR FW upgrade!", "Flashing M88 error!"};
    const Lines tooLong{"BOOT_loader reply too long for record 0000", "ERROR FW upgrade!",
                        "Flashing M88 error!"};
    struct Case {
        const char* name;
        std::string reply;
        const Lines& expected;
    } cases[] = {
        {"nothing before 0x11", kXon, ok},
        {"one byte", "-" + kXon, ok},
        {"two bytes", "E-" + kXon, ok},
        {"three bytes with '-' second", "E-C" + kXon, ok},
        {"four bytes with '-' second", "E-CS" + kXon, refused},
        {"four bytes with '-' elsewhere", "EC-S" + kXon, ok},
        {"refusal arriving in two reads", "E-|CS" + kXon, refused},
        {"acknowledgement arriving in two reads", "O|K" + kXon, ok},
        {"0x11 inside a read is not the end", "A" + kXon + "B|C" + kXon, ok},
        {"sixteen bytes and 0x11", std::string(15, 'x') + kXon, ok},
        {"seventeen bytes without 0x11", std::string(17, 'x'), tooLong},
        {"sixteen bytes, then more", std::string(16, 'x') + "|y" + kXon, tooLong},
    };
    for (const auto& c : cases) {
        Script script;
        script.recordReply = c.reply;
        runWith(script);
        EXPECT_EQ(linesAfterLastAddress(), c.expected) << c.name;
        // &c.expected == &ok compares addresses, so only acknowledged cases expect the run timer
        // last; the others end on the exit button.
        EXPECT_EQ(rec_.lines().back(), &c.expected == &ok ? "Timer_RUN:on" : "update EXIT:on")
            << c.name;
    }
}

// A pf reply without its closing 0x11 counts as silence too. When "g" goes unanswered the upload
// has already succeeded, so no error lines follow, yet the window still ends on the exit button
// with the link closed.
TEST_F(BootloaderRepliesTest, EverySilenceEndsInTheFailedStateWithItsLine) {
    struct Case {
        const char* name;
        Script script;
        Lines expected;
    } cases[] = {
        {"pf",
         Script{"", "OK" + kXon, "\r\nEND\r\n", "RUN\r\n"},
         {"No answer from BOOT_loader to \"pf\" within 200 ms", "ERROR FW upgrade!",
          "Flashing M88 error!"}},
        {"short pf reply",
         Script{"pf\r\nOK", "OK" + kXon, "\r\nEND\r\n", "RUN\r\n"},
         {"No answer from BOOT_loader to \"pf\" within 200 ms", "ERROR FW upgrade!",
          "Flashing M88 error!"}},
        {"record",
         Script{"pf\r\nOK" + kXon, "", "\r\nEND\r\n", "RUN\r\n"},
         {"No answer from BOOT_loader to record 0000 within 200 ms", "ERROR FW upgrade!",
          "Flashing M88 error!"}},
        {"end record",
         Script{"pf\r\nOK" + kXon, "OK" + kXon, "", "RUN\r\n"},
         {"отправлено EOF корректно", "No answer from BOOT_loader to EOF within 200 ms",
          "ERROR FW upgrade!", "Flashing M88 error!"}},
        {"g",
         Script{"pf\r\nOK" + kXon, "OK" + kXon, "\r\nEND\r\n", ""},
         {"отправлено EOF корректно", "Exit from BOOT and RUN ... ",
          "No answer from BOOT_loader to \"g\" within 200 ms"}},
    };
    for (const auto& c : cases) {
        runWith(c.script);
        EXPECT_EQ(linesAfterLastAddress(), c.expected) << c.name;
        EXPECT_EQ(rec_.lines().back(), "update EXIT:on") << c.name;
        EXPECT_FALSE(sim_.ziv->isOpen()) << c.name;
    }
}

// 10000 ms is whole seconds and prints as "10 s"; 250 ms stays in milliseconds.
TEST(BoundText, SecondsWhenWholeOtherwiseMilliseconds) {
    EXPECT_EQ(boundText(10000ms), "10 s");
    EXPECT_EQ(boundText(250ms), "250 ms");
}

}  // namespace
}  // namespace ziv
