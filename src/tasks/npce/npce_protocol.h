#pragma once
// The NPCE command set of the "NPCE" firmware, seen from the PC: one-letter commands over
// the SPI flash of a Nuvoton NPCE288N/388N, their bounds, and the connection check that
// reads the flash identifier.

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "link/exchanges.h"
#include "link/identify.h"
#include "link/programmer_link.h"

namespace ziv::npce {

inline constexpr char kFirmwareWord[] = "NPCE";

// Flash geometry: reads move 512-byte blocks, writes 256-byte ones; the ZIV steps through
// the flash from its start on every pass, the PC never sends an address.
inline constexpr std::uint32_t kFlashSize = 131072;
inline constexpr std::uint32_t kReadBlockSize = 512;
inline constexpr std::uint32_t kReadBlockCount = kFlashSize / kReadBlockSize;  // 256
inline constexpr std::uint32_t kWriteBlockSize = 256;
inline constexpr std::uint32_t kWriteBlockCount = kFlashSize / kWriteBlockSize;  // 512
inline constexpr std::size_t kLinkBufferSize = kReadBlockSize;

// The flash identifier the check expects in the first three bytes of the answer to 'Z'.
inline constexpr std::uint8_t kFlashId[] = {0xEF, 0x40, 0x12};
inline constexpr std::uint32_t kFlashIdAnswerSize = 4;
inline constexpr std::uint32_t kStatusAnswerSize = 2;  // erase, blank check, end of read
inline constexpr std::uint8_t kStatusDone = 1;         // erased, blank, verified
inline constexpr std::uint8_t kWriteReady = 0x2A;      // '*'
inline constexpr std::uint8_t kWriteFailed = 0;

namespace cmd {
inline constexpr std::uint8_t kSuccessSignal = link_settings::kSuccessSignal;
inline constexpr std::uint8_t kFailureSignal = link_settings::kFailureSignal;
inline constexpr std::uint8_t kFlashId = 'Z';
inline constexpr std::uint8_t kReadBlock = 'r';
inline constexpr std::uint8_t kEndOfRead = '-';
inline constexpr std::uint8_t kErase = 'e';
inline constexpr std::uint8_t kBlankCheck = 'x';
inline constexpr std::uint8_t kWriteBlock = 'w';
inline constexpr std::uint8_t kEndOfWrite = 0x07;
inline constexpr std::uint8_t kFinish[] = {'V', '2'};
}  // namespace cmd

inline constexpr std::int64_t kGaugeMax = 512;
inline constexpr std::int64_t kGaugeStep = kGaugeMax / 512;

// How long the PC waits for each kind of answer before it takes the ZIV as silent; each
// ends through the failure path of the step that waited. Generous for real hardware: a
// whole-chip erase of an SPI flash takes seconds, a page program milliseconds.
struct WaitBounds {
    std::chrono::milliseconds byteAnswer;    // signals, 'V' commands, ready and status bytes
    std::chrono::milliseconds blockAnswer;   // the flash identifier, a 512-byte block
    std::chrono::milliseconds statusAnswer;  // end of read, blank check
    std::chrono::milliseconds erase;
    std::chrono::milliseconds boardAnswer;  // the ZENTAB query
    std::chrono::milliseconds drain;        // 256 bytes of a write block leaving the PC
};
inline constexpr WaitBounds kWaitBounds{
    std::chrono::milliseconds{3000},  std::chrono::milliseconds{5000},
    std::chrono::milliseconds{10000}, std::chrono::milliseconds{30000},
    std::chrono::milliseconds{3000},  std::chrono::milliseconds{3000}};

namespace text {
inline constexpr char kInstalled[] = "Communication with NPCE installed.";
inline constexpr char kFlashIdLine[] = "ID FLASH EFh 4012h ";
inline constexpr char kNoConnection[] = "No connection to the NPCE! reading ID -> ";
inline constexpr char kCheckSoldering[] = "Check soldering NPCE or chip damaged.";
inline constexpr char kEraseFailed[] = "** Lost contact with the chip or ERROR timeout **";
inline constexpr char kCheckClear[] = "Check clear data ...";
inline constexpr char kNotClear[] = "** Data not clear !**";
inline constexpr char kAllClear[] = "All data is clear!";
inline constexpr char kWrite[] = "Write ...";
inline constexpr char kProtocolError[] = "** HOST/M88 Protocol ERROR **";
inline constexpr char kWriteError[] = "** ERROR write or ERROR timeout **";
inline constexpr char kReadComplete[] = "Reading complete ...";
inline constexpr char kCorrupted[] = "ERROR timeout. Corrupted data !? ";
inline constexpr char kVerify[] = "Verify ...";
inline constexpr char kShortBlock[] = "Принято не 512 байт  ";
inline constexpr char kProgrammed[] = "Nuvoton chip is programmed succesfully!";
inline constexpr char kWrittenBadly[] = "*** Data is written incorrectly ***";
// The ZIV did not answer the ZENTAB query or its orientation command.
inline constexpr char kBoardSilent[] = "ZENTAB: no answer from the programmer";
}  // namespace text

// "No connection to the NPCE! reading ID -> " and the identifier bytes that came, each as
// two upper-case hexadecimal digits.
std::string noConnectionLine(std::span<const std::uint8_t> id);

// The ZENTAB detection when the board is in use, then the flash identifier, with the
// success or failure signal sent. True when the identifier matched. `orientation12` is the
// window's flag, set by a detection that found the board.
bool connectionCheck(ProgrammerLink& link, bool externalBoard, bool& orientation12,
                     LinkMessages& memo, const WaitBounds& bounds);

// A signal or the finish command: the ZIV's one-byte answer carries nothing, a silent ZIV
// only costs the bound.
void signal(ProgrammerLink& link, std::uint8_t signalByte, const WaitBounds& bounds);
void finish(ProgrammerLink& link, const WaitBounds& bounds);

}  // namespace ziv::npce
