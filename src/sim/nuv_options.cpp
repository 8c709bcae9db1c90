/*
 * Builds the option rows for the simulated Nuvoton EC. Each row queues its change through
 * onTarget, so the change reaches the NuvEcChip only once the ZIV has been built. The rows set the
 * JTAG ID and two faults: every batch answered 00h, or a flash that stays busy after an erase.
 * They can also fail the CRC of one page commit or silence the ZIV at a block of a read or write
 * pass. The remaining rows set the per-block read, program and erase times on the chip's SimFlash.
 */
#include "sim/nuv_jtag.h"
#include "sim/target_options.h"

namespace ziv::sim {

namespace {

// Upper bound shared by the three time options, which accept 0 to 1,000,000 µs, one second per
// block.
constexpr std::uint32_t kLongestTimeUs = 1'000'000;
// Only "read" and "write" are accepted as the PASS of nuvsilent, so "verify:3" is refused with the
// text "read:K or write:K with K from 1 to 512".
const std::vector<FlashPass> kNuvPasses = {FlashPass::Read, FlashPass::Write};

}  // namespace

const OptionRows& nuvJtagOptions() {
    // A function-local static builds the rows on the first call, and every later call returns that
    // same vector.
    static const OptionRows rows = {
        numberOption("nuvid", "ID", "the JTAG ID the Nuvoton EC answers (default 0x0FE2201F)",
                     {"a 32-bit number"},
                     onTarget<NuvEcChip>([](NuvEcChip& ec, std::uint32_t id) { ec.jtagId = id; })),
        flagOption("nuvbatch00", "every batch is carried out but answered 00h",
                   onTarget<NuvEcChip>([](NuvEcChip& ec) { ec.batchAnswers00 = true; })),
        flagOption("nuvbusy", "the EC's serial flash stays busy after an erase",
                   onTarget<NuvEcChip>([](NuvEcChip& ec) { ec.staysBusy = true; })),
        numberOption(
            "nuvcrc", "K", "page commit K (1-512) fails its CRC check",
            {"a page commit", 1, NuvEcChip::kPageCount},
            onTarget<NuvEcChip>([](NuvEcChip& ec, std::uint32_t k) { ec.crcMismatchAtPage = k; })),
        passFaultOption("nuvsilent",
                        "the ZIV stops answering at block K of a read or page\ncommit K of a write",
                        kNuvPasses, NuvEcChip::kPageCount,
                        onTarget<NuvEcChip>(
                            [](NuvEcChip& ec, FlashBlockFault at) { ec.flash.silentFrom = at; })),
        flashTimeOption("nuvreadus", "time on the EC per block read", kLongestTimeUs,
                        &NuvEcChip::flash, &FlashBlockTimes::read),
        flashTimeOption("nuvwriteus", "time on the EC per page programmed", kLongestTimeUs,
                        &NuvEcChip::flash, &FlashBlockTimes::write),
        flashTimeOption("nuverasus", "time on the EC per sector erased", kLongestTimeUs,
                        &NuvEcChip::flash, &FlashBlockTimes::erase),
    };
    return rows;
}

}  // namespace ziv::sim
