#pragma once
// The ITE firmware's command set ("ITE2", or a CPLD firmware "EPM240"), seen from the PC:
// one-letter commands with their answers, register writes to the controller, its
// identification, block reads, the batch command and the external board's power. The
// register sequences the read, erase, write and verify paths share are data, defined once.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

#include "core/task_view.h"
#include "link/exchanges.h"
#include "link/programmer_link.h"

namespace ziv::ite {

inline constexpr std::size_t kLinkBufferSize = 300;  // the largest exchange is 257 bytes

namespace answer {
inline constexpr std::uint8_t kDone = 'o';
inline constexpr std::uint8_t kBusy = 'e';
inline constexpr std::uint8_t kPinAccepted = '+';
inline constexpr std::uint8_t kSettingsMode = '*';
inline constexpr std::uint8_t k8580Done = 0x7F;
}  // namespace answer

namespace cmd {
inline constexpr std::uint8_t kPresence = 'T';
inline constexpr std::uint8_t kAddress = 'A';
inline constexpr std::uint8_t kData = 'W';
inline constexpr std::uint8_t kRead = 'R';
inline constexpr std::uint8_t kSettings = 'S';
inline constexpr std::uint8_t kBoardDetect = '3';
inline constexpr std::uint8_t kBatch = '8';
inline constexpr std::uint8_t kReadBlock = 'r';
inline constexpr std::uint8_t kWriteStart[] = {'Y', 0x00, 0x00, 0x00};
inline constexpr std::uint8_t kWrite128 = 'w';
inline constexpr std::uint8_t kWrite256 = '9';
inline constexpr std::uint8_t kPowerOff = '0';
inline constexpr std::uint8_t kPowerOn1 = '1';
inline constexpr std::uint8_t kPowerOn2 = '2';
inline constexpr std::uint8_t kSuccessSignal = link_settings::kSuccessSignal;
inline constexpr std::uint8_t kFailureSignal = link_settings::kFailureSignal;
}  // namespace cmd

// ITE_Command's kinds.
enum class CommandKind { Presence = 1, Address = 2, Data = 3, Read = 4, Settings = 5 };

inline constexpr std::uint32_t kBlockSize = 256;
inline constexpr std::uint32_t kBlockAnswerSize = kBlockSize + 1;
inline constexpr std::uint32_t kChunkSize = 128;
inline constexpr std::uint32_t kEraseBlockSize = 1024;
inline constexpr std::uint16_t kChip8386 = 0x8386;
inline constexpr std::uint16_t kChip8580 = 0x8580;
inline constexpr std::uint32_t k8580FlashSize = 0x20000;
inline constexpr std::uint32_t kLargestFlashKB = 192;

// How long the PC waits for each kind of answer before it takes the ZIV as silent. Generous
// for real hardware: a block or a chunk takes milliseconds on the controller.
struct WaitBounds {
    std::chrono::milliseconds byteAnswer;
    std::chrono::milliseconds blockAnswer;
};
inline constexpr WaitBounds kWaitBounds{std::chrono::milliseconds{3000},
                                        std::chrono::milliseconds{5000}};

// The pauses of the protocol; the tests shorten them, the protocol stays the same.
struct Pauses {
    std::chrono::milliseconds powerStep{100};     // between the two power-on bytes and after
    std::chrono::milliseconds settle{400};        // before the presence test of a check or read
    std::chrono::milliseconds beforeRead{100};    // before the read loop
    std::chrono::milliseconds beforeErase{500};   // before the erase of a write
    std::chrono::milliseconds beforeVerify{300};  // between write and verify
    std::chrono::milliseconds erasePoll8580{50};  // before each 8580 erase-status read
};

// One register write of a sequence: the register, its value and the step code that names
// it in a report (empty where the path reports the sequence as a whole).
struct RegStep {
    std::uint8_t reg;
    std::uint8_t value;
    const char* code;
};

namespace reg {
inline constexpr std::uint8_t kFlashControl = 0x05;
inline constexpr std::uint8_t kFlashData = 0x08;
inline constexpr std::uint8_t kOpen = 0xFD;   // 05=FD opens a command to the flash
inline constexpr std::uint8_t kClose = 0xFE;  // 05=FE, 08=00 closes it
}  // namespace reg

namespace flash_op {
inline constexpr std::uint8_t kFastRead = 0x0B;
inline constexpr std::uint8_t kWriteEnable = 0x06;
inline constexpr std::uint8_t kChipErase60 = 0x60;
inline constexpr std::uint8_t kChipEraseC7 = 0xC7;
inline constexpr std::uint8_t kBlockErase = 0xD7;
inline constexpr std::uint8_t kReadStatus = 0x05;
}  // namespace flash_op

// The sequences, each once; the read path names its steps R001..R013, the chip erase
// T001..T019, the verify and the block erase none.
inline constexpr RegStep kReadPreparation[] = {
    {0x27, 0x01, "(R001)"}, {0x27, 0x80, "(R002)"}, {0x04, 0xFF, "(R003)"}, {0x07, 0x7F, "(R004)"},
    {0x06, 0xFF, "(R005)"}, {0x05, 0xFE, "(R006)"}, {0x08, 0x00, "(R007)"}, {0x05, 0xFD, "(R008)"},
    {0x08, 0x0B, "(R009)"}, {0x08, 0x00, "(R010)"}, {0x08, 0x00, "(R011)"}, {0x08, 0x00, "(R012)"},
    {0x08, 0x00, "(R013)"}};
// Entry preamble E and read start S are the two halves of the read preparation.
inline constexpr std::size_t kEntryPreambleLength = 5;
inline constexpr std::span<const RegStep> kEntryPreamble{kReadPreparation, kEntryPreambleLength};
inline constexpr std::span<const RegStep> kReadStart{
    kReadPreparation + kEntryPreambleLength, std::size(kReadPreparation) - kEntryPreambleLength};

inline constexpr RegStep kChipErase[] = {
    {0x27, 0x01, "(T001)"}, {0x27, 0x80, "(T002)"}, {0x04, 0xFF, "(T003)"}, {0x07, 0x7F, "(T004)"},
    {0x06, 0xFF, "(T005)"}, {0x05, 0xFE, "(T006)"}, {0x08, 0x00, "(T007)"}, {0x05, 0xFD, "(T008)"},
    {0x08, 0x06, "(T009)"}, {0x05, 0xFE, "(T010)"}, {0x08, 0x00, "(T011)"}, {0x05, 0xFD, "(T012)"},
    {0x08, 0x60, "(T013)"}, {0x05, 0xFE, "(T014)"}, {0x08, 0x00, "(T015)"}, {0x05, 0xFD, "(T016)"},
    {0x08, 0xC7, "(T017)"}, {0x05, 0xFE, "(T018)"}, {0x08, 0x00, "(T019)"}};
// The chip erase logs "INIT complete." after its entry preamble.
inline constexpr std::size_t kChipEraseInitSteps = kEntryPreambleLength;

// The block erase's preparation: the entry preamble and a close.
inline constexpr RegStep kBlockErasePreparation[] = {
    {0x27, 0x01, ""}, {0x27, 0x80, ""}, {0x04, 0xFF, ""}, {0x07, 0x7F, ""},
    {0x06, 0xFF, ""}, {0x05, 0xFE, ""}, {0x08, 0x00, ""}};
inline constexpr RegStep kClose[] = {{0x05, 0xFE, ""}, {0x08, 0x00, ""}};

// The 8580's read set-up before a read; the results are not looked at.
inline constexpr RegStep k8580ReadSetup[] = {
    {0x07, 0x7F, ""}, {0x06, 0xFF, ""}, {0x04, 0x00, ""}, {0x61, 0x01, ""}};
inline constexpr RegStep k8580Select = {0x61, 0x01, ""};

// The 8580 erase preamble: register writes and two bare data writes.
struct EraseStep8580 {
    bool bareData;
    std::uint8_t reg;  // unused for a bare data write
    std::uint8_t value;
};
inline constexpr EraseStep8580 k8580ErasePreamble[] = {
    {false, 0x61, 0x01}, {false, 0x04, 0xFF}, {false, 0x07, 0x3F}, {false, 0x06, 0xFF},
    {false, 0x04, 0xFF}, {false, 0x06, 0x01}, {false, 0x05, 0x0A}, {false, 0x04, 0xAA},
    {true, 0, 0xB0},     {false, 0x05, 0x0B}, {false, 0x04, 0xBB}, {true, 0, 0x10}};

inline constexpr std::uint8_t kReadAddressing = 0x7F;   // X of sub-command 3 for a read
inline constexpr std::uint8_t kCheckAddressing = 0x3F;  // X for the 8580 blank check and verify

// The block erase of the 1 KB block at `address`, up to the status-read opcode.
std::array<RegStep, 13> blockEraseSteps(std::uint32_t address);

// ---- the three batch forms ----
std::array<std::uint8_t, 12> batchAddressBlock(std::uint8_t x, std::uint16_t block);
std::array<std::uint8_t, 11> batchWriteSetup();
std::array<std::uint8_t, 18> batchWriteAddress(std::uint32_t address);

// ---- the routines; a silent ZIV gives no answer (nothing) within the bound ----
struct Link {
    ProgrammerLink& link;
    WaitBounds bounds;
};

std::optional<std::uint8_t> ITE_SendWait(Link l, std::uint8_t byte);
std::optional<std::uint8_t> ITE_Command(Link l, CommandKind kind, std::uint8_t value = 0);
bool ITE_RegWrite(Link l, std::uint8_t reg, std::uint8_t value);
// The first failing step of `steps`, or nothing when all were accepted.
std::optional<std::size_t> runSteps(Link l, std::span<const RegStep> steps);
struct Block {
    bool answered = false;  // all 257 bytes came within the bound
    std::uint8_t status = 0;
    std::span<const std::uint8_t> data;  // in the link's buffer, until the next exchange
};
Block ITE_ReadBlock(Link l);
std::optional<std::uint8_t> ITE_RegBatch(Link l, std::span<const std::uint8_t> command);

struct ChipId {
    bool answered = true;
    bool busy = false;
    std::uint8_t high = 0, low = 0, revision = 0;
};
// Updates `chipId` as it goes: the high byte at once, then the low byte.
ChipId ITE_ReadChipID(Link l, std::uint16_t& chipId);

// Acts only for the external board (`external`): on is '1', a pause, '2', a pause; off is
// '0'. A motherboard is powered by its own adapter.
void ITE_ExternalPower(Link l, bool external, bool on, const Pauses& pauses,
                       std::stop_token stop = {});

// A pause that a stop request cuts short; false when it was cut.
bool pause(std::chrono::milliseconds duration, std::stop_token stop);

}  // namespace ziv::ite
