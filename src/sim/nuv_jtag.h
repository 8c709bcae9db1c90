#pragma once
// The simulated Nuvoton EC behind the ZIV's JTAG path: the CPLD's routing registers, the
// JTAG commands, and the EC's flash interface and page loader reached through debug pairs
// (an 8-bit data-register shift naming the access, then a 32-bit one carrying its value).
// Used by the firmwares with "EPM240" (the CPLD) or "NPCE" (fixed leads) in their identity.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "sim/command_firmware.h"
#include "sim/sim_flash.h"

namespace ziv::sim {

class NuvJtagFirmware final : public CommandFirmware {
public:
    explicit NuvJtagFirmware(std::vector<std::uint8_t> identityAnswer);
};

// The CPLD and JTAG commands, for any firmware that carries them.
void addNuvJtagCommands(CommandFirmware& firmware);

std::vector<std::uint8_t> nuvDemoFlash();

struct NuvEcChip {
    static constexpr std::uint32_t kPageSize = 256;
    static constexpr std::uint32_t kPageCount = 512;
    static constexpr std::uint32_t kFlashSize = kPageSize * kPageCount;
    static constexpr std::uint32_t kSectorSize = 4096;
    static constexpr std::uint32_t kRamBase = 0x10000;
    static constexpr std::uint32_t kRamSize = 0x1000;

    // ---- set-up and faults ----
    std::uint32_t jtagId = 0x0FE2201F;
    // Read-status answers that still show the erase busy.
    std::uint32_t busyReadsAfterErase = 2;
    bool staysBusy = false;       // the status never leaves busy
    bool batchAnswers00 = false;  // every batch is carried out but answered 00h
    // Read pass: the ZIV goes silent at block K; write pass: at the K-th page commit. The
    // erase time is the time per sector before the answer to the erase batch.
    SimFlash flash{nuvDemoFlash(), kPageSize};
    // The K-th page committed (from 1) reaches RAM with a flipped bit: its CRC fails.
    std::optional<std::uint32_t> crcMismatchAtPage;

    // ---- what the PC did, for the tests ----
    std::array<std::uint8_t, 256> cpldRegisters{};
    std::vector<std::pair<std::uint8_t, std::uint8_t>> cpldWrites;
    std::uint32_t cpldResets = 0;
    std::vector<std::uint8_t> irShifts;
    std::uint32_t lineFrames = 0;  // 'J' 'T' frames
    std::uint32_t pagesProgrammed = 0;
    std::uint32_t pagesRefused = 0;
    std::uint32_t sectorsErased = 0;

    // ---- kept between commands ----
    bool idSelected = false;  // after Test-Logic-Reset the data register is the ID
    std::uint8_t pairCode = 0;
    std::uint32_t address = 0;
    std::uint32_t data = 0;
    std::uint32_t result = 0;
    enum class Stream { None, Words, Commit } stream = Stream::None;
    std::vector<std::uint32_t> commitWords;
    bool loaderStarted = false;
    std::uint8_t loaderSetUp = 0;  // a bit per set-up code 00h–03h seen
    std::uint8_t commitVerdict = 0;
    std::array<std::uint8_t, kRamSize> ram{};
    std::array<std::uint8_t, 16> flashRegisters{};  // FF0010h–FF001Fh
    bool writeEnabled = false;
    std::uint32_t busyLeft = 0;
    std::uint32_t commits = 0;
    bool silenced = false;  // the ZIV stopped answering in the middle of a batch
    std::uint32_t block = 0;
    bool streaming = false;  // the last command was a block read
};

}  // namespace ziv::sim
