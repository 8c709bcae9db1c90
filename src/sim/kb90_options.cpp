/*
 * Builds, once, the option rows that shape the simulated KB90xx controller and the ZENTAB board.
 * The rows cover the controller's presence, its debug version, per-block faults and timings of its
 * flash, and the board's detection answer. Each row's change is aimed at Kb90Chip or ZentabBoard
 * through onTarget.
 */
#include "sim/ene_kb90.h"
#include "sim/target_options.h"

namespace ziv::sim {

namespace {

// The most a read or write block may be made to take: one second, counted in microseconds.
constexpr std::uint32_t kLongestBlockTimeUs = 1'000'000;
// The check's answer 0xFF means no controller, so it is no version.
constexpr std::uint32_t kHighestDebugVersion = 0xFE;

// These are the PASS values kb90lost and kb90silent accept; blank check is not among them.
const std::vector<FlashPass> kKb90Passes = {FlashPass::Read, FlashPass::Write, FlashPass::Verify};

// Wraps a plain function on SimFlash into a Kb90Chip fault change, so each fault row names only
// the flash field it sets. The captureless lambdas passed in convert to this function pointer.
auto onFlash(void (*change)(SimFlash&, FlashBlockFault)) {
    return onTarget<Kb90Chip>([change](Kb90Chip& c, FlashBlockFault f) { change(c.flash, f); });
}

// Builds the change that sets the board's answer; each zentab choice uses one of these.
PlanChange boardAnswers(ZentabBoard::Answer answer) {
    return onTarget<ZentabBoard>([answer](ZentabBoard& board) { board.answer = answer; });
}

}  // namespace

const OptionRows& kb90Options() {
    using A = ZentabBoard::Answer;
    // Initialized on the first call and shared by every later caller.
    static const OptionRows rows = {
        flagOption("kb90nochip", "no KB90xx controller on the leads (debug check answers 0xFF)",
                   onTarget<Kb90Chip>([](Kb90Chip& c) { c.present = false; })),
        numberOption("kb90version", "N", "the controller's embedded debug version (default 12)",
                     {"a number", 0, kHighestDebugVersion},
                     onTarget<Kb90Chip>([](Kb90Chip& c, std::uint32_t v) {
                         // The option's range caps v at 0xFE, so this narrowing cast never loses
                         // bits.
                         c.debugVersion = static_cast<std::uint8_t>(v);
                     })),
        passFaultOption("kb90lost",
                        "status 0x65 at block K (1-512) of every PASS: read, write\nor verify",
                        kKb90Passes, Kb90Chip::kBlockCount,
                        onFlash([](SimFlash& f, FlashBlockFault at) { f.lostAt = at; })),
        passFaultOption("kb90silent", "the ZIV stops answering at block K of PASS", kKb90Passes,
                        Kb90Chip::kBlockCount,
                        onFlash([](SimFlash& f, FlashBlockFault at) { f.silentFrom = at; })),
        numberOption(
            "kb90badbyte", "ADDR", "the KB90xx flash keeps a wrong value at ADDR",
            {"a flash address", 0, Kb90Chip::kFlashSize - 1},
            onTarget<Kb90Chip>([](Kb90Chip& c, std::uint32_t at) { c.flash.badByteAt = at; })),
        flashTimeOption("kb90readus", "time on the controller per block read", kLongestBlockTimeUs,
                        &Kb90Chip::flash, &FlashBlockTimes::read),
        flashTimeOption("kb90writeus", "time on the controller per block written",
                        kLongestBlockTimeUs, &Kb90Chip::flash, &FlashBlockTimes::write),
        choiceOption("zentab",
                     "the ZENTAB board's answer: orientation (1-2) (default),\n(31-32), no "
                     "board, or both detection bits clear",
                     {{"12", boardAnswers(A::Orientation12), ""},
                      {"3132", boardAnswers(A::Orientation3132), ""},
                      {"none", boardAnswers(A::Absent), ""},
                      {"both", boardAnswers(A::BothClear), ""}}),
    };
    return rows;
}

}  // namespace ziv::sim
