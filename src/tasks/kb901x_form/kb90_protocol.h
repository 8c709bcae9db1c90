#pragma once
// The KB90xx command set of the "ENE_EDID_KB" firmware, seen from the PC: one-letter
// commands, their bounds, and the check of the controller's debug interface.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "link/exchanges.h"
#include "link/identify.h"
#include "link/programmer_link.h"

namespace ziv::kb90 {

inline constexpr char kFirmwareWord[] = "ENE_EDID_KB";

// Flash geometry: the ZIV steps through it one block per request, from block 0 each pass.
inline constexpr std::uint32_t kBlockSize = 256;
inline constexpr std::uint32_t kBlockCount = 512;
inline constexpr std::uint32_t kFlashSize = kBlockSize * kBlockCount;  // 131072
inline constexpr std::uint32_t kBlockAnswerSize = kBlockSize + 1;      // data + status
inline constexpr std::size_t kLinkBufferSize = 512;

inline constexpr std::uint8_t kStatusLost = 0x65;  // 'e': the ZIV lost the controller
inline constexpr std::uint8_t kNoController = 0xFF;

namespace cmd {
inline constexpr std::uint8_t kDebugCheck = 'v';
inline constexpr std::uint8_t kSuccessSignal = link_settings::kSuccessSignal;
inline constexpr std::uint8_t kFailureSignal = link_settings::kFailureSignal;
inline constexpr std::uint8_t kReadBlock = 'R';
inline constexpr std::uint8_t kReadNextBlock = 'N';
inline constexpr std::uint8_t kWriteBlock = 'W';
inline constexpr std::uint8_t kEndOfPass = 'X';
inline constexpr std::uint8_t kBoardOn[] = {'V', '1'};
inline constexpr std::uint8_t kBoardOff[] = {'V', '0'};
}  // namespace cmd

inline constexpr std::int64_t kGaugeMax = 32768;
inline constexpr std::int64_t kGaugeStep = kGaugeMax / kBlockCount;  // 64

// How long the PC waits for each kind of answer before it takes the ZIV as lost. Generous
// for real hardware: a block program on the controller takes milliseconds, not seconds.
struct WaitBounds {
    std::chrono::milliseconds byteAnswer;
    std::chrono::milliseconds blockAnswer;
    std::chrono::milliseconds boardAnswer;
};
inline constexpr WaitBounds kWaitBounds{std::chrono::milliseconds{3000},
                                        std::chrono::milliseconds{5000},
                                        std::chrono::milliseconds{3000}};

namespace text {
inline constexpr char kNoConnection[] = "No connection to the KB90XX!";
inline constexpr char kCheckSettings[] = "Check the settings !";
inline constexpr char kMotherboardPowered[] = "Motherboard is connected / powered ?";
inline constexpr char kInstalled[] = "Communication with KB90XX installed.";
inline constexpr char kDebugVersion[] = "Embedded Debug Version ID = ";
inline constexpr char kLost[] = "!!! Lost Communication with ENE or timeout !!! ";
inline constexpr char kReadDone[] = "Reading completed successfully.";
inline constexpr char kWriteDone[] = "Writing is completed ...";
inline constexpr char kVerifying[] = "Verification ...";
inline constexpr char kWrittenBadly[] = "!!! Data is written incorrectly !!! ";
inline constexpr char kWrittenWell[] = "!!! Data is written correctly !!! ";
}  // namespace text

// The debug-interface check, bracketed by the board commands when the ZENTAB board is in
// use. True when the controller answered with its debug version.
bool connectionCheck(ProgrammerLink& link, bool externalBoard, LinkMessages& memo,
                     const WaitBounds& bounds);

}  // namespace ziv::kb90
