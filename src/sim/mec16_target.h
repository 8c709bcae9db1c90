#pragma once
// The simulated MEC16xx behind the ZIV's JTAG firmwares: its ID, its flash interface
// registers, MAIN (192 KB) and INFO (2 KB), and the faults it can be given. Two firmwares
// reach it: the version-2 "V42" firmware with bare commands, and a version-3 ZIV's firmware
// that routes JTAG through its CPLD ('M', 'J' and 'S' prefixes, bare commands too).

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/command_firmware.h"
#include "sim/sim_flash.h"

namespace ziv::sim {

inline constexpr char kMecDirectIdentityWord[] = "V42";

struct Mec16Chip {
    static constexpr std::uint32_t kBlockSize = 1024;
    static constexpr std::uint32_t kMainSize = 192 * kBlockSize;
    static constexpr std::uint32_t kInfoSize = 2 * kBlockSize;
    static constexpr std::uint32_t kPageSize = 256;
    static constexpr std::uint32_t kPages = kMainSize / kPageSize;
    static constexpr std::uint32_t kInfoAddress = 0x040000;

    // false: nothing on the JTAG leads; the ID reads FF FF FF FF and registers stay silent.
    bool present = true;
    // true: the ID answers but no register frame does (a broken JTAG data path).
    bool registersSilent = false;
    std::array<std::uint8_t, 4> id{0x00, 0x16, 0x00, 0x4B};
    bool fwpActive = false;       // the nFWP pin pulled low: status bit 4
    bool bootLockActive = false;  // status bit 3
    // Status reads that still show busy after an erase starts; or busy for ever.
    std::uint32_t busyReads = 3;
    bool busyForever = false;
    // Writes to this register are answered 00 instead of 01, once it has taken
    // `refusedAfterWrites` of them.
    std::optional<std::uint32_t> refusedRegister;
    std::uint32_t refusedAfterWrites = 0;
    // The k-th page (from 1) of every bulk write is answered 'E' instead of 'G'.
    std::optional<std::uint32_t> pageRefusedAt;

    // MAIN with its faults: a block status other than 01 at block k of a read (lostAt, pass
    // read), silence from block k (silentFrom), and the time per block read or page written.
    SimFlash main{demoFlashPattern(kMainSize, kBlockSize), kBlockSize};
    std::vector<std::uint8_t> info = demoFlashPattern(kInfoSize, 64);

    // ---- the flash interface registers ----
    std::uint32_t flashAddress = 0;  // FF3904h
    std::uint32_t flashCommand = 0;  // FF3908h
    std::uint32_t flashEnable = 0;   // FF3910h
    std::uint32_t busyLeft = 0;
    std::uint32_t writesToRefused = 0;

    // ---- kept by the ZIV between commands ----
    enum class Stream { None, Read, Write };
    Stream stream = Stream::None;
    std::uint32_t streamAddress = 0;
    std::uint32_t streamIndex = 0;  // block or page of the running stream, from 0
};

// The MEC commands of a firmware; `cpld` adds the CPLD generation's prefixed forms and its
// answers to the signals.
void addMecCommands(CommandFirmware& firmware, bool cpld);

// The version-2 ZIV's JTAG firmware ("V42").
class MecDirectFirmware final : public CommandFirmware {
public:
    explicit MecDirectFirmware(std::vector<std::uint8_t> identityAnswer)
        : CommandFirmware(std::move(identityAnswer)) {
        addMecCommands(*this, false);
    }
};

}  // namespace ziv::sim
