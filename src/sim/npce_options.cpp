#include "sim/npce_flash.h"
#include "sim/target_options.h"

namespace ziv::sim {

namespace {

constexpr std::uint32_t kLongestTimeUs = 10'000'000;
constexpr std::uint32_t kHighestByte = 0xFF;

const std::vector<FlashPass> kNpcePasses = {FlashPass::Read, FlashPass::Write, FlashPass::Verify,
                                            FlashPass::Erase, FlashPass::BlankCheck};

// "EF4013" or "EF401355": the first three or all four bytes of the identifier answer.
bool readId(const OptionText& o, SimPlan& plan, std::string&) {
    if (!o.hasValue || (o.value.size() != 6 && o.value.size() != 8))
        return false;
    std::array<std::uint8_t, 4> id{0, 0, 0, 0};
    for (std::size_t i = 0; i < o.value.size(); i += 2) {
        std::uint32_t byte = 0;
        if (!parseNumber("0x" + o.value.substr(i, 2), byte))
            return false;
        id[i / 2] = static_cast<std::uint8_t>(byte);
    }
    onTarget<NpceChip>([](NpceChip& c, std::array<std::uint8_t, 4> v) { c.id = v; })(plan, id);
    return true;
}

}  // namespace

const OptionRows& npceOptions() {
    static const OptionRows rows = {
        valueOption("npceid", "HEX",
                    "the flash identifier the NPCE firmware answers to 'Z'\n(default EF401200)",
                    "3 or 4 bytes in hexadecimal, e.g. EF4013", readId),
        flagOption("npceerasefail", "the erase answers 0 and changes nothing",
                   onTarget<NpceChip>([](NpceChip& c) { c.eraseFails = true; })),
        flagOption("npcedirty", "the erase changes nothing (the blank check fails)",
                   onTarget<NpceChip>([](NpceChip& c) { c.flash.staysDirty = true; })),
        numberOption("npcenotready", "K", "the ready byte of page K of a write is '?', not '*'",
                     {"a page", 1, NpceChip::kPageCount},
                     onTarget<NpceChip>([](NpceChip& c, std::uint32_t k) { c.notReadyAt = k; })),
        numberOption("npcebadpage", "K", "page K of a write answers status 0",
                     {"a page", 1, NpceChip::kPageCount},
                     onTarget<NpceChip>([](NpceChip& c, std::uint32_t k) {
                         c.flash.lostAt = FlashBlockFault{FlashPass::Write, k};
                     })),
        numberOption(
            "npcebadbyte", "ADDR", "the NPCE flash keeps a wrong value at ADDR",
            {"a flash address", 0, NpceChip::kFlashSize - 1},
            onTarget<NpceChip>([](NpceChip& c, std::uint32_t at) { c.flash.badByteAt = at; })),
        numberOption(
            "npceendstatus", "N", "first byte of the end-of-read answer (default 1; 0 = timeout)",
            {"a byte", 0, kHighestByte}, onTarget<NpceChip>([](NpceChip& c, std::uint32_t v) {
                c.endOfReadStatus = static_cast<std::uint8_t>(v);
            })),
        passFaultOption(
            "npcesilent",
            "the ZIV stops answering at block K of PASS (read and verify\ncount "
            "512-byte blocks, write 256-byte pages, erase and blank 1)",
            kNpcePasses, NpceChip::kPageCount,
            onTarget<NpceChip>([](NpceChip& c, FlashBlockFault at) { c.flash.silentFrom = at; })),
        flashTimeOption("npcereadus", "time on the NPCE per 512-byte block read", kLongestTimeUs,
                        &NpceChip::flash, &FlashBlockTimes::read),
        flashTimeOption("npcewriteus", "time on the NPCE per page written", kLongestTimeUs,
                        &NpceChip::flash, &FlashBlockTimes::write),
        flashTimeOption("npceeraseus", "time on the NPCE for the whole erase", kLongestTimeUs,
                        &NpceChip::flash, &FlashBlockTimes::erase),
    };
    return rows;
}

}  // namespace ziv::sim
