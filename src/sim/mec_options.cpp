#include "sim/mec16_target.h"
#include "sim/target_options.h"

namespace ziv::sim {

namespace {

constexpr std::uint32_t kLongestBlockTimeUs = 1'000'000;
constexpr std::uint32_t kMostBusyReads = 1'000'000;
constexpr std::uint32_t kHighestRegister = 0xFFFFFF;

}  // namespace

const OptionRows& mecOptions() {
    static const OptionRows rows = {
        flagOption("mecfwp", "the MEC16xx's nFWP pin is active (status bit 4)",
                   onTarget<Mec16Chip>([](Mec16Chip& c) { c.fwpActive = true; })),
        flagOption("mecbootlock", "the MEC16xx's Boot_Lock is set (status bit 3)",
                   onTarget<Mec16Chip>([](Mec16Chip& c) { c.bootLockActive = true; })),
        flagOption("mecnotarget", "no MEC16xx on the JTAG leads: ID FF FF FF FF, registers\nsilent",
                   onTarget<Mec16Chip>([](Mec16Chip& c) { c.present = false; })),
        flagOption("mecnoregs", "the MEC16xx answers its ID but no register frame",
                   onTarget<Mec16Chip>([](Mec16Chip& c) { c.registersSilent = true; })),
        numberOption(
            "mecwrite00", "REG", "writes to register REG (e.g. 0xFF3908) are answered 00",
            {"a register address", 0, kHighestRegister},
            onTarget<Mec16Chip>([](Mec16Chip& c, std::uint32_t reg) { c.refusedRegister = reg; })),
        passFaultOption(
            "meclost", "block K (1-192) of every MAIN read has a status other\nthan 01",
            {FlashPass::Read}, Mec16Chip::kMainSize / Mec16Chip::kBlockSize,
            onTarget<Mec16Chip>([](Mec16Chip& c, FlashBlockFault at) { c.main.lostAt = at; })),
        passFaultOption(
            "mecsilent", "the ZIV stops answering at block K of a MAIN read", {FlashPass::Read},
            Mec16Chip::kMainSize / Mec16Chip::kBlockSize,
            onTarget<Mec16Chip>([](Mec16Chip& c, FlashBlockFault at) { c.main.silentFrom = at; })),
        numberOption(
            "mecpage", "K", "page K (1-768) of every write is answered 'E', not 'G'",
            {"a page number", 1, Mec16Chip::kPages},
            onTarget<Mec16Chip>([](Mec16Chip& c, std::uint32_t k) { c.pageRefusedAt = k; })),
        numberOption("mecbusy", "N", "status reads that show busy after an erase (default 3)",
                     {"a number", 0, kMostBusyReads},
                     onTarget<Mec16Chip>([](Mec16Chip& c, std::uint32_t n) { c.busyReads = n; })),
        flagOption("mecbusyforever", "the MEC16xx stays busy for ever after an erase",
                   onTarget<Mec16Chip>([](Mec16Chip& c) { c.busyForever = true; })),
        flashTimeOption("mecreadus", "time on the MEC16xx per 1024-byte block read",
                        kLongestBlockTimeUs, &Mec16Chip::main, &FlashBlockTimes::read),
        flashTimeOption("mecwriteus", "time on the MEC16xx per 256-byte page written",
                        kLongestBlockTimeUs, &Mec16Chip::main, &FlashBlockTimes::write),
    };
    return rows;
}

}  // namespace ziv::sim
