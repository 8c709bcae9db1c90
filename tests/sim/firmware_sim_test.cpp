// The firmwares of the simulated ZIV: chosen by identity from one table, the command base
// they share, and the ZENTAB board mounted with each firmware's own bytes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "sim/command_firmware.h"
#include "sim/ene_firmware.h"
#include "sim/m328_bootloader.h"
#include "sim/sim_config.h"
#include "sim/zentab_board.h"

namespace ziv::sim {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

constexpr auto kAnswerBound = 1s;
constexpr std::uint8_t kIdentityRequest = 0x42;

// A ZIV running one personality, driven from the host side as the driver does.
struct Ziv {
    explicit Ziv(std::unique_ptr<Personality> personality) {
        ziv.setPersonality(std::move(personality));
        ziv.tryOpen();
    }
    // What the ZIV answers to `in`; `expected` bytes are waited for, then nothing more may
    // be there.
    Bytes exchange(const Bytes& in, std::size_t expected) {
        ziv.write(in.data(), static_cast<std::uint32_t>(in.size()));
        ziv.waitForQueued(static_cast<std::uint32_t>(expected), kAnswerBound);
        Bytes out(ziv.queued());
        out.resize(ziv.read(out.data(), static_cast<std::uint32_t>(out.size())));
        return out;
    }
    SimZiv ziv;
};

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

TEST(FirmwareTable, FirstWordTheIdentityContainsPicksTheFirmware) {
    struct Case {
        const char* identity;
        const char* word;  // null: no row, the plain firmware
    } cases[] = {
        {"ENE_EDID_KB", kDefaultIdentity},
        {"\r\nENE_EDID_KB_v2\r\n", kDefaultIdentity},
        {"M328_EPM240_v18", kVersion3IdentityWord},
        {"ENE_EDID_KB M328_EPM240", kDefaultIdentity},
        {"M328_EPM240 ENE_EDID_KB", kDefaultIdentity},
        {"ENE_EDID", nullptr},
        {"EPM240", "EPM240"},
        {"NUV_EPM240", "EPM240"},
        {"V42", "V42"},
        {"ITE2", "ITE2"},
        {"SOME_FW", nullptr},
        {"NPCE", "NPCE"},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const FirmwareRow* row = firmwareRowFor(c.identity);
        if (!c.word) {
            EXPECT_EQ(row, nullptr) << c.identity;
            continue;
        }
        ASSERT_NE(row, nullptr) << c.identity;
        EXPECT_STREQ(row->identityWord, c.word) << c.identity;
    }
}

// What runs behind each identity: the ENE firmware checks a KB90xx, the version-3 board
// keeps out of the bootloader on '?', the NPCE firmware answers the flash identifier, the
// plain firmware answers only the identity and '?'.
TEST(FirmwareTable, MadeFirmwareAnswersAsItsFamily) {
    struct Case {
        const char* identity;
        Bytes in;
        Bytes out;
    } cases[] = {
        {"ENE_EDID_KB", {'v'}, {0x0C}},
        {"ENE_EDID_KB", {'O'}, {'O'}},
        {"ENE_EDID_KB", {'?'}, {'!'}},
        {"M328_EPM240_v18", {'?'}, {}},
        {"M328_EPM240_v18", {'v'}, {}},
        {"NPCE", {'v'}, {}},
        {"NPCE", {'O'}, {'O'}},
        {"NPCE", {'?'}, {'!'}},
        {"NPCE", {'Z'}, {0xEF, 0x40, 0x12, 0x00}},
        {"EPM240", {'O'}, {'O'}},
        {"SOME_FW", {'v'}, {}},
        {"SOME_FW", {'O'}, {}},
        {"SOME_FW", {'?'}, {'!'}},
    };
    for (const auto& c : cases) {
        Ziv z(makeFirmware(c.identity));
        EXPECT_EQ(z.exchange({kIdentityRequest}, std::strlen(c.identity)), text(c.identity));
        EXPECT_EQ(z.exchange(c.in, c.out.size()), c.out) << c.identity << " " << c.in[0];
    }
}

class TwoByteCommand final : public FirmwareCommand {
public:
    bool onByte(SimZiv& ziv, std::uint8_t byte) override {
        const std::uint8_t echo[] = {static_cast<std::uint8_t>(byte + 1)};
        ziv.reply(echo);
        return ++seen_ == 2;
    }

private:
    int seen_ = 0;
};

std::unique_ptr<CommandFirmware> testFirmware() {
    auto firmware = std::make_unique<CommandFirmware>(text("TEST"));
    firmware->addCommand('c', [](SimZiv&) { return std::make_unique<TwoByteCommand>(); });
    return firmware;
}

// A command under way takes every byte, the identity request too; then the table and the
// identity request answer again.
TEST(CommandFirmware, SignalsTableAndContinuation) {
    struct Case {
        const char* what;
        Bytes in;
        Bytes out;
    } cases[] = {
        {"success signal", {'I'}, {'I'}},
        {"failure signal", {'O'}, {'O'}},
        {"identity", {kIdentityRequest}, text("TEST")},
        {"not in the table", {'z'}, {}},
        {"continuation", {'c', kIdentityRequest, 'O'}, {kIdentityRequest + 1, 'O' + 1}},
        {"after the command", {'c', 1, 2, 'O', kIdentityRequest}, {2, 3, 'O', 'T', 'E', 'S', 'T'}},
    };
    for (const auto& c : cases) {
        Ziv z(testFirmware());
        EXPECT_EQ(z.exchange(c.in, c.out.size()), c.out) << c.what;
    }
}

// Each firmware mounts the board with its own bytes; the board answers its query with the
// detection bits and acknowledges every other command with one byte.
TEST(ZentabBoardSim, EachFirmwareSpeaksItsOwnBytes) {
    using A = ZentabBoard::Answer;
    using Commands = std::span<const ZentabCommandBytes> (*)();
    struct Case {
        const char* what;
        Commands commands;
        A answer;
        Bytes in;
        Bytes out;
        bool powered;
        std::optional<bool> orientation12;
    } cases[] = {
        {"KB90 query (1-2)",
         kb90ZentabCommands,
         A::Orientation12,
         {'V', '9'},
         {0x00, 0x02, 0x5A},
         false,
         std::nullopt},
        {"KB90 query (31-32)",
         kb90ZentabCommands,
         A::Orientation3132,
         {'V', '9'},
         {0x40, 0x00, 0x5A},
         false,
         std::nullopt},
        {"KB90 query, no board",
         kb90ZentabCommands,
         A::Absent,
         {'V', '9'},
         {0x40, 0x02, 0x5A},
         false,
         std::nullopt},
        {"KB90 query, both clear",
         kb90ZentabCommands,
         A::BothClear,
         {'V', '9'},
         {0x00, 0x00, 0x5A},
         false,
         std::nullopt},
        {"KB90 power on, (1-2)",
         kb90ZentabCommands,
         A::Orientation12,
         {'V', '1', 'V', '5'},
         {0x00, 0x00},
         true,
         true},
        {"KB90 power off, (31-32)",
         kb90ZentabCommands,
         A::Orientation12,
         {'V', '1', 'V', '0', 'V', '6'},
         {0x00, 0x00, 0x00},
         false,
         false},
        {"KB90 unknown byte after V",
         kb90ZentabCommands,
         A::Orientation12,
         {'V', 'q'},
         {0x00},
         false,
         std::nullopt},
        {"NPCE query",
         npceZentabCommands,
         A::Orientation3132,
         {'9'},
         {0x40, 0x00, 0x5A},
         false,
         std::nullopt},
        {"NPCE (1-2)", npceZentabCommands, A::Orientation12, {'V', '0'}, {0x00}, false, true},
        {"NPCE (31-32)", npceZentabCommands, A::Orientation12, {'V', '1'}, {0x00}, false, false},
        {"NPCE has no power command",
         npceZentabCommands,
         A::Orientation12,
         {'V', '5'},
         {0x00},
         false,
         std::nullopt},
    };
    for (const auto& c : cases) {
        auto firmware = std::make_unique<CommandFirmware>(text("TEST"));
        mountZentabBoard(*firmware, c.commands());
        Ziv z(std::move(firmware));
        z.ziv.withTarget<ZentabBoard>([&](ZentabBoard& b) { b.answer = c.answer; });
        EXPECT_EQ(z.exchange(c.in, c.out.size()), c.out) << c.what;
        const ZentabBoard board =
            z.ziv.withTarget<ZentabBoard>([](const ZentabBoard& t) { return t; });
        EXPECT_EQ(board.powered, c.powered) << c.what;
        EXPECT_EQ(board.orientation12, c.orientation12) << c.what;
    }
}

// The ENE firmware mounts the board beside the KB90xx commands.
TEST(ZentabBoardSim, EneFirmwareAnswersTheKb90Query) {
    SimSetup s;
    std::string error;
    ASSERT_TRUE(buildSimulation("zentab=3132", s, error)) << error;
    s.ziv->tryOpen();
    const std::uint8_t query[] = {'V', '9'};
    s.ziv->write(query, 2);
    ASSERT_TRUE(s.ziv->waitForQueued(3, kAnswerBound));
    Bytes out(3);
    EXPECT_EQ(s.ziv->read(out.data(), 3), 3u);
    EXPECT_EQ(out, (Bytes{0x40, 0x00, 0x5A}));
}

// A change made through withTarget is whole before the firmware sees the target again.
TEST(TargetStorage, TheFirmwareWaitsForAChangeUnderWay) {
    struct Probe {
        std::uint8_t value = 0;
    };
    // Answers each byte with the probe's value.
    class Reader final : public Personality {
    public:
        std::string name() const override { return "reader"; }
        void onByte(SimZiv& ziv, std::uint8_t) override {
            const std::uint8_t out[] = {ziv.targetLocked<Probe>().value};
            ziv.reply(out);
        }
    };
    Ziv z(std::make_unique<Reader>());
    std::atomic<bool> changing{false};
    std::thread changer([&] {
        z.ziv.withTarget<Probe>([&](Probe& probe) {
            probe.value = 1;
            changing = true;
            std::this_thread::sleep_for(200ms);
            probe.value = 2;
        });
    });
    while (!changing) std::this_thread::yield();
    const Bytes seen = z.exchange({'?'}, 1);
    changer.join();
    EXPECT_EQ(seen, Bytes{2});
}

}  // namespace
}  // namespace ziv::sim
