/*
 * Tests Zentab detection in two parts. The first checks that zentabCode turns two status bytes
 * into a code from 0 to 3. The second drives detectZentab with the NPCE variant against a
 * simulated board whose personality is replaced by one answering from the ZentabBoard's configured
 * orientation. It then checks the returned result, the orientation flag written back through the
 * last argument, and the exact bytes the simulated ZIV received.
 */
#include "tasks/shared/zentab_board.h"

#include <gtest/gtest.h>

#include "sim/ene_kb90.h"
#include "sim/sim_config.h"
#include "support/recorder.h"

namespace ziv {
namespace {

using namespace std::chrono_literals;

// The cases show the code built from two bits, each counting only when clear: bit 0x40 of the
// first byte adds 1 and bit 0x02 of the second adds 2, so 0x40,0x02 gives 0 and 0x00,0x00 gives 3,
// while the 0xFF and 0xBF/0xFD rows show the other bits are ignored.
TEST(Zentab, DetectionCodeFromTheTwoBits) {
    struct Case {
        std::uint8_t first, second;
        int code;
    } cases[] = {
        {0x40, 0x02, 0}, {0xFF, 0xFF, 0}, {0x00, 0x02, 1}, {0xBF, 0xFF, 1},
        {0x40, 0x00, 2}, {0xFF, 0xFD, 2}, {0x00, 0x00, 3}, {0xBF, 0xFD, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zentabCode(c.first, c.second), c.code) << int(c.first) << " " << int(c.second);
}

// The NPCE window asks with its own bytes through the same routine.
TEST(Zentab, NpceVariantSpeaksItsOwnBytes) {
    struct Case {
        const char* board;
        std::vector<std::uint8_t> wire;
        ZentabResult result;
    } cases[] = {
        {"zentab=12", {'9', 'V', '0'}, ZentabResult::Found12},
        {"zentab=3132", {'9', 'V', '1'}, ZentabResult::Found3132},
    };
    for (const auto& c : cases) {
        sim::SimSetup s;
        std::string error;
        ASSERT_TRUE(sim::buildSimulation(c.board, s, error)) << error;
        // A board that answers the NPCE query the way the KB90xx one answers 'V','9'.
        class NpceBoard final : public sim::Personality {
        public:
            std::string name() const override { return "npce board"; }
            // On '9' it replies with three bytes taken from the configured answer: orientation 12
            // sends 0x00,0x02 (code 1), otherwise 0x40,0x00 (code 2); 'V' gets no reply and any
            // other byte gets a single zero.
            void onByte(sim::SimZiv& ziv, std::uint8_t b) override {
                if (b == '9') {
                    const bool o12 = ziv.targetLocked<sim::ZentabBoard>().answer ==
                                     sim::ZentabBoard::Answer::Orientation12;
                    const std::uint8_t answer[] = {static_cast<std::uint8_t>(o12 ? 0x00 : 0x40),
                                                   static_cast<std::uint8_t>(o12 ? 0x02 : 0x00), 0};
                    ziv.reply(answer);
                } else if (b != 'V') {
                    const std::uint8_t ack[] = {0};
                    ziv.reply(ack);
                }
            }
        };
        s.ziv->setPersonality(std::make_unique<NpceBoard>());
        ProgrammerLink link(*s.driver, 64);
        ASSERT_TRUE(ftOk(s.driver->open(0, link.handle)));
        test::Recorder r;
        test::RecordingMessages memo(r);
        // Starts as the opposite of the expected orientation, so the check below passes only if
        // detectZentab writes it.
        bool orientation12 = !(c.result == ZentabResult::Found12);
        EXPECT_EQ(detectZentab(link, npceZentabVariant(), memo, 200ms, 200ms, orientation12),
                  c.result);
        EXPECT_EQ(orientation12, c.result == ZentabResult::Found12);
        // The bytes received show the variant's query '9','V' followed by a '0' or '1' that
        // follows the result.
        EXPECT_EQ(s.ziv->receivedBytes(), c.wire);
    }
}

}  // namespace
}  // namespace ziv
