/*
 * Builds the option rows that configure the simulated ITE controller. Each row pairs a key and its
 * help text with a change that is applied to the IteChip of the plan. The table is built on the
 * first call to iteOptions and is returned by reference after that. All count faults go through
 * one helper that writes K into an optional field of IteChip chosen by member pointer. The
 * pass-fault and time rows write into the chip's flash model instead.
 */
#include "sim/ite_controller.h"
#include "sim/target_options.h"

namespace ziv::sim {

namespace {

// The upper bound for the itereadus and itewriteus times: one second, counted in microseconds.
constexpr std::uint32_t kLongestBlockTimeUs = 1'000'000;
// The bound on K for itebatchbusy, itelost and itesilentat, since 768 × 256 = 196608 bytes covers
// the whole flash.
constexpr std::uint32_t kMostBlocks = 768;  // 192 KB in 256-byte blocks

// Makes a K option from 1 to `most` whose change stores K in the optional IteChip field that
// `field` points at, so each count fault needs only one row below.
OptionRow countOption(std::string key, std::string help, std::uint32_t most,
                      std::optional<std::uint32_t> IteChip::*field) {
    return numberOption(std::move(key), "K", std::move(help), {"a count", 1, most},
                        onTarget<IteChip>([field](IteChip& c, std::uint32_t k) { c.*field = k; }));
}

// These are the PASS values itelost and itesilentat accept; a write pass is not among them.
const std::vector<FlashPass> kItePasses = {FlashPass::Read, FlashPass::Verify,
                                           FlashPass::BlankCheck};

}  // namespace

const OptionRows& iteOptions() {
    // A function-local static, so it is initialized once and thread-safely on the first call, and
    // every caller then shares the same rows.
    static const OptionRows rows = {
        choiceOption("itechip", "",
                     {{"8386", onTarget<IteChip>([](IteChip& c) { setIteChip(c, 0x8386); }),
                       "an IT8386 with 192 KB of flash (default)"},
                      {"128", onTarget<IteChip>([](IteChip& c) { setIteChip(c, 0x8987); }),
                       "an ITE controller with 128 KB (ID 8987h)"},
                      {"8580", onTarget<IteChip>([](IteChip& c) { setIteChip(c, 0x8580); }),
                       "an IT8580 (128 KB, written by its own procedure)"}}),
        flagOption("itesilent", "the controller does not answer the presence test 'T'",
                   onTarget<IteChip>([](IteChip& c) { c.presenceSilent = true; })),
        countOption("itebusyid", "the K-th identification address (1-3) answers 'e'", 3,
                    &IteChip::busyAtIdAddress),
        countOption("iterefuse", "the K-th register address after each 'T' answers 'e'", 100000,
                    &IteChip::refuseWriteAt),
        countOption("itebadstatus", "the K-th 1 KB block erase ends with status F8h", 192,
                    &IteChip::badStatusBlock),
        countOption("itebusyblock", "the K-th 1 KB block erase stays busy (FDh)", 192,
                    &IteChip::busyBlock),
        countOption("iterefusechunk", "the K-th 128-byte chunk answers 'e'", 1536,
                    &IteChip::refuseChunk),
        countOption("itebatchbusy", "the batch addressing of block K answers 'e'", kMostBlocks,
                    &IteChip::refuseBatchAtBlock),
        countOption("itepinrefuse", "the K-th pin command is refused", 16, &IteChip::refusePinAt),
        numberOption(
            "itebadbyte", "ADDR", "the ITE flash keeps a wrong value at ADDR",
            {"a flash address", 0, 192 * 1024 - 1},
            onTarget<IteChip>([](IteChip& c, std::uint32_t at) { c.flash.badByteAt = at; })),
        flagOption("iteerasehang", "the 8580 erase never finishes (its status stays 00h)",
                   onTarget<IteChip>([](IteChip& c) { c.eraseNeverEnds8580 = true; })),
        flagOption("itenotblank", "a 00h byte stays at address 0 after the 8580 erase",
                   onTarget<IteChip>([](IteChip& c) { c.notBlank8580 = true; })),
        passFaultOption(
            "itelost", "status 'e' at block K of PASS: read, verify or blank", kItePasses,
            kMostBlocks,
            onTarget<IteChip>([](IteChip& c, FlashBlockFault f) { c.flash.lostAt = f; })),
        passFaultOption(
            "itesilentat", "the ZIV stops answering at block K of PASS", kItePasses, kMostBlocks,
            onTarget<IteChip>([](IteChip& c, FlashBlockFault f) { c.flash.silentFrom = f; })),
        flashTimeOption("itereadus", "time on the controller per 256-byte block read",
                        kLongestBlockTimeUs, &IteChip::flash, &FlashBlockTimes::read),
        flashTimeOption("itewriteus", "time on the controller per 256 bytes written",
                        kLongestBlockTimeUs, &IteChip::flash, &FlashBlockTimes::write),
    };
    return rows;
}

}  // namespace ziv::sim
