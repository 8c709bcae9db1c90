#pragma once
// The Nuvoton JTAG commands of the ZIV (through its CPLD, or the NPCE firmware's fixed
// leads), seen from the PC: the CPLD register writes, the JTAG shifts, the debug pair and the
// batch frame that carries many pairs, the pin image and the target's flash geometry.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "link/exchanges.h"
#include "link/programmer_link.h"

namespace ziv::nuv {

// Identity words: a ZIV with the CPLD, and one without it (fixed leads).
inline constexpr char kCpldWord[] = "EPM240";
inline constexpr char kNoCpldWord[] = "NPCE";
// Batch answers are not judged and the busy poll runs once per sector with this firmware.
inline constexpr char kRelaxedWord[] = "NPCE VC";

inline constexpr std::size_t kLinkBufferSize = 512;
inline constexpr std::size_t kBatchBufferSize = 512;

inline constexpr std::uint32_t kExpectedId = 0x0FE2201F;

// The target's serial flash.
inline constexpr std::uint32_t kPageSize = 256;
inline constexpr std::uint32_t kPageCount = 512;
inline constexpr std::uint32_t kFlashSize = kPageSize * kPageCount;  // 131072
inline constexpr std::uint32_t kSectorSize = 4096;
inline constexpr std::uint32_t kSectorCount = kFlashSize / kSectorSize;  // 32

inline constexpr std::uint8_t kBatchAccepted = 0x22;

// How long the PC waits before it takes the ZIV (or the target) as lost. Generous for real
// hardware: a shift takes microseconds, a 4 KB sector erase well under a second.
struct WaitBounds {
    std::chrono::milliseconds answer;    // one command's or one batch's answer
    std::chrono::milliseconds block;     // the 256 bytes of one block read
    std::chrono::milliseconds busyPoll;  // one sector's busy poll, all repeats together
};
inline constexpr WaitBounds kWaitBounds{std::chrono::milliseconds{3000},
                                        std::chrono::milliseconds{5000},
                                        std::chrono::milliseconds{10000}};

namespace cmd {
inline constexpr std::uint8_t kCpld = 0x53;  // 'S'
inline constexpr std::uint8_t kJtag = 0x4A;  // 'J'
inline constexpr std::uint8_t kResetAltera = 0x52;
inline constexpr std::uint8_t kWriteAlteraReg = 0x57;
inline constexpr std::uint8_t kSpiOff = 0x58;
inline constexpr std::uint8_t kSpiOn = 0x53;
inline constexpr std::uint8_t kTestLogicReset = 0x31;
inline constexpr std::uint8_t kIrShift = 0x69;
inline constexpr std::uint8_t kDrShift = 0x64;
inline constexpr std::uint8_t kDrShift32 = 0x44;
inline constexpr std::uint8_t kLineFrame = 0x54;  // 'T': the vector file's combined line
inline constexpr std::uint8_t kBlockRead = 0x52;
inline constexpr std::uint8_t kBatch = 0x57;
inline constexpr std::uint8_t kBuzOk = link_settings::kSuccessSignal;
inline constexpr std::uint8_t kBuzEr = link_settings::kFailureSignal;
}  // namespace cmd

// Batch control bytes.
namespace control {
inline constexpr std::uint8_t kErase = 0xFE;
inline constexpr std::uint8_t kLoad = 0xFF;
inline constexpr std::uint8_t kCommit = 0x22;
}  // namespace control

// ---- the ZIV's commands ----

// "RESET_ALTERA" or "WR_ALTERA_REG"; false for another name (nothing sent) or no answer.
bool nuvCpldCommand(ProgrammerLink& link, std::string_view name, std::uint8_t reg,
                    std::uint8_t value, std::chrono::milliseconds bound);

// One JTAG command by name ("SPI_OFF", "SPI_ON", "Test-Logic-Reset", "IR_SHIFT", "DR_SHIFT",
// "DR_SHIFT_32", "BUZ_OK", "BUZ_ER"). The answer: the 4 captured bytes of "DR_SHIFT_32" as
// a value (byte 0 least significant), the one byte of the others. Nothing for another name
// (nothing sent) or when the answer did not come within `bound`.
std::optional<std::uint32_t> nuvJtagCommand(ProgrammerLink& link, std::string_view name,
                                            std::uint32_t value, std::chrono::milliseconds bound);

// The frame a command sends; empty for an unknown name.
std::vector<std::uint8_t> jtagFrame(std::string_view name, std::uint32_t value);

struct DebugPair {
    std::uint8_t code;
    std::uint32_t value;
    bool operator==(const DebugPair&) const = default;
};

// "DR_SHIFT" with the code, then "DR_SHIFT_32" with the value: the captured value.
std::optional<std::uint32_t> runDebugPair(ProgrammerLink& link, DebugPair pair,
                                          std::chrono::milliseconds bound);

// The JTAG ID: "SPI_OFF", "Test-Logic-Reset", "DR_SHIFT_32" FFFFFFFFh.
std::optional<std::uint32_t> readTargetId(ProgrammerLink& link, std::chrono::milliseconds bound);

// "4A 52": 256 bytes of the next block into the link's buffer; false when they did not come.
bool readBlock(ProgrammerLink& link, std::chrono::milliseconds bound);

// A `DebugBatch` frame in its own buffer: 'J' 'W', length (whole frame, low byte first),
// control byte, then per pair its code and the value least significant byte first.
class DebugBatch {
public:
    static constexpr std::size_t kHeaderSize = 5;
    static constexpr std::size_t kPairSize = 5;
    static constexpr std::size_t kMostPairs = (kBatchBufferSize - kHeaderSize) / kPairSize;

    DebugBatch() { start(); }
    void start();
    // False (and nothing added) once the buffer is full.
    bool append(DebugPair pair);
    // Sets the length and the control byte; the frame to send.
    std::span<const std::uint8_t> finish(std::uint8_t control);
    std::size_t length() const { return length_; }

private:
    std::array<std::uint8_t, kBatchBufferSize> frame_{};
    std::size_t length_ = 0;
};

// Builds the batch of `pairs` and sends it: its one-byte answer, or nothing.
std::optional<std::uint8_t> sendBatch(ProgrammerLink& link, DebugBatch& batch, std::uint8_t control,
                                      std::span<const DebugPair> pairs,
                                      std::chrono::milliseconds bound);

// ---- the target's flash interface, as pairs ----

// Write enable, then the 4 KB sector erase of sector `sector` (24 pairs, control FEh).
std::vector<DebugPair> eraseSectorPairs(std::uint32_t sector);
// The flash control register read back after the erase was started.
std::vector<DebugPair> controlReadbackPairs();
// Read status (05h); the status byte is byte 0 captured by the last pair.
std::vector<DebugPair> busyPollPairs();
inline bool flashBusy(std::uint8_t status) {
    return (status & 0x03) != 0;
}

// The loader set-up sent once before the pages (control FFh).
std::vector<DebugPair> loaderPairs();

// Where page p goes and how the commit names it.
struct PagePlan {
    std::uint32_t bufferAddress;  // 10800h, 10900h, 10800h, …
    std::uint32_t bufferFlag;     // 0, 1000000h, 0, …
    std::uint8_t j;               // p mod 256
    std::uint8_t bank;            // p div 256
};
PagePlan pagePlan(std::uint32_t page);

// The page's 64 words into its RAM buffer: 66 pairs, a 335-byte frame (control FFh).
std::vector<DebugPair> pageDataPairs(const PagePlan& plan, std::span<const std::uint8_t> page);
// The commit of a loaded page with its CRC (control 22h).
std::vector<DebugPair> pageCommitPairs(const PagePlan& plan, std::uint8_t crc);

// CRC-8 of the Dallas/Maxim 1-Wire bus: reflected polynomial 8Ch, initial 0, no final XOR.
std::uint8_t pageCrc(std::span<const std::uint8_t> bytes);

// ---- pin settings ----

// One bit per connector pin in each group; the last byte selects the TDO pin.
struct PinImage {
    static constexpr std::size_t kSize = 13;
    std::array<std::uint8_t, kSize> bytes{};
};

// "ZERO", "TDI_to_NUV", "TCK", "TMS" or "TDO_from_NUV" on connector pin `pin` (1–32).
void nuvSetPin(PinImage& image, std::string_view role, int pin);

struct CableType {
    const char* memoLine;
    int zero, tck, tms, tdi, tdo;
    // Where the leads of a ZIV without the CPLD go: A zero, B TCK, C TDO, D TDI, E TMS.
    const char* leads;
};
// CheckBox1 checked: pin 1 of the cable on pin 1 of the keyboard connector.
inline constexpr CableType kTypeB{
    "Selected 30 pin FFC (TYPE B)", 7, 19, 20, 21, 10, "A7 B19 C10 D21 E20"};
inline constexpr CableType kTypeA{
    "Selected 30 pin FFC (TYPE A))", 24, 12, 11, 10, 21, "A24 B12 C21 D10 E11"};
inline const CableType& cableType(bool pin1ToPin1) {
    return pin1ToPin1 ? kTypeB : kTypeA;
}

// The pin image of a cable type, from a cleared image (the TDO byte is always set).
PinImage cablePinImage(const CableType& cable);

struct RegisterWrite {
    std::uint8_t reg;
    std::uint8_t value;
    bool operator==(const RegisterWrite&) const = default;
};
// The thirteen CPLD writes of "Send settings", in their order.
std::array<RegisterWrite, 13> pinRegisterWrites(const PinImage& image);

}  // namespace ziv::nuv
