#pragma once
// The MEC16xx command set of the ZIV's JTAG firmwares, seen from the PC. Two generations
// answer it: the CPLD generation (identity with "EPM240") prefixes its MEC commands with 'M'
// and its JTAG and CPLD commands with 'J' and 'S'; the direct generation (the version-2
// "V42" firmware) has no prefixes. Registers and data travel as ASCII hexadecimal text.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/exchanges.h"
#include "link/identify.h"
#include "link/programmer_link.h"

namespace ziv::mec {

inline constexpr char kCpldWord[] = "EPM240";

enum class Generation { Cpld, Direct };
// Decided from the identity each time a frame is built.
Generation generationOf(std::string_view identity);
inline Generation generationOf(const ProgrammerLink& link) {
    return generationOf(link.FirmwareIdentity);
}

// The target's flash interface registers, as their six address characters.
namespace reg {
inline constexpr char kFlashAddress[] = "FF3904";  // address / erase selector
inline constexpr char kFlashCommand[] = "FF3908";
inline constexpr char kFlashStatus[] = "FF390C";
inline constexpr char kFlashEnable[] = "FF3910";
inline constexpr char kDisplay[] = "FFFD00";  // read for display only
}  // namespace reg

// Register data as eight characters, most significant first.
namespace value {
inline constexpr char kZero[] = "00000000";
inline constexpr char kEnable[] = "00000001";
inline constexpr char kReadCommand[] = "00000105";
inline constexpr char kProgramCommand[] = "00000106";
inline constexpr char kEraseCommand[] = "00000107";
inline constexpr char kFinishCommand[] = "00000100";
inline constexpr char kEraseMain[] = "00F80000";
inline constexpr char kEraseMainAndInfo[] = "00FC0000";
}  // namespace value

// Flash addresses of the bulk read, as six characters.
inline constexpr char kMainAddress[] = "000000";
inline constexpr char kInfoAddress[] = "040000";

// Status byte (least significant byte of FF390Ch).
inline constexpr std::uint8_t kStatusBusy = 0x01;
inline constexpr std::uint8_t kStatusBootLock = 0x08;
inline constexpr std::uint8_t kStatusFwp = 0x10;

// Transfer geometry, fixed by the ZIV firmware.
inline constexpr std::uint32_t kBlockSize = 1024;
inline constexpr std::uint32_t kBlockAnswerSize = kBlockSize + 1;  // data + status
inline constexpr std::uint8_t kBlockGood = 0x01;
inline constexpr std::uint32_t kMainBlocks = 192;
inline constexpr std::uint32_t kInfoBlocks = 2;
inline constexpr std::uint32_t kMainSize = kBlockSize * kMainBlocks;  // 196608
inline constexpr std::uint32_t kInfoSize = kBlockSize * kInfoBlocks;  // 2048
inline constexpr std::uint32_t kPageSize = 256;
inline constexpr std::uint32_t kPages = kMainSize / kPageSize;  // 768
inline constexpr std::uint8_t kPageDone = 0x47;                 // 'G'
inline constexpr std::uint8_t kPagePad = 0xFF;
// The bulk read takes 1025 bytes at once.
inline constexpr std::size_t kLinkBufferSize = 1100;

inline constexpr std::uint8_t kWriteDone = 0x01;
inline constexpr std::size_t kRegisterAnswerSize = 5;
inline constexpr std::size_t kIdSize = 4;

namespace cmd {
inline constexpr std::uint8_t kMecPrefix = 'M';
inline constexpr std::uint8_t kJtagPrefix = 'J';
inline constexpr std::uint8_t kCpldPrefix = 'S';
inline constexpr std::uint8_t kJtagReset = '1';
inline constexpr std::uint8_t kIdRead = 'j';
inline constexpr std::uint8_t kRegisterRead = 'r';
inline constexpr std::uint8_t kRegisterWrite = 'w';
inline constexpr std::uint8_t kBulkRead = 'R';
inline constexpr std::uint8_t kBulkWrite = 'W';  // bare on both generations
inline constexpr std::uint8_t kNext = 'N';
inline constexpr std::uint8_t kStopStreaming = 'X';
inline constexpr std::uint8_t kOkSignal = link_settings::kSuccessSignal;
inline constexpr std::uint8_t kErrorSignal = link_settings::kFailureSignal;
inline constexpr std::uint8_t kRelease = '0';  // direct generation
}  // namespace cmd

// The CPLD generation's JTAG and CPLD control commands, by the names the window uses.
enum class CpldCommand { ALTERA_RESET, SPI_OFF, SPI_ON, JTAG_RESET, ID_READ };

// How long the PC waits for each kind of answer before it takes the ZIV or the target as
// lost. Generous for real hardware; tests shorten them.
struct WaitBounds {
    std::chrono::milliseconds queueAnswer;     // the CPLD commands, the ID, a signal's answer
    std::chrono::milliseconds registerAnswer;  // one register frame (the link's read timeout)
    std::chrono::milliseconds eraseBusy;       // the whole busy period of an erase
    std::chrono::milliseconds blockAnswer;     // one whole 1025-byte block
    std::chrono::milliseconds pageAnswer;      // a ready byte or a page's answer
};
inline constexpr WaitBounds kWaitBounds{
    std::chrono::milliseconds{3000}, std::chrono::milliseconds{300},
    std::chrono::milliseconds{30000}, std::chrono::milliseconds{5000},
    std::chrono::milliseconds{5000}};

// The register results that are not value texts.
inline constexpr char kMecOk[] = "MEC_OK";
inline constexpr char kMecLost[] = "MEC_lost";

// "0000 0105h" for the bytes 00 00 01 05, b0 the most significant.
std::string valueText(std::span<const std::uint8_t> fourBytes);

// ---- frames ----
std::vector<std::uint8_t> registerReadFrame(Generation g, std::string_view address);
std::vector<std::uint8_t> registerWriteFrame(Generation g, std::string_view address,
                                             std::string_view data);
std::vector<std::uint8_t> bulkReadFrame(Generation g, std::string_view address);
std::vector<std::uint8_t> cpldCommandFrame(CpldCommand command);

// ---- routines ----

// Sends the command and takes its answer (4 bytes for ID_READ, else 1) into the link's
// buffer; false when it did not all come within the bound.
bool mecCpldCommand(ProgrammerLink& link, CpldCommand command, const WaitBounds& bounds);

struct RegisterRead {
    std::string result;  // the value text, or "MEC_lost"
    std::array<std::uint8_t, 4> bytes{};
    bool lost() const { return result == kMecLost; }
    std::uint8_t status() const { return bytes[3]; }
};
RegisterRead mecReadRegister(ProgrammerLink& link, std::string_view address,
                             const WaitBounds& bounds);
// "MEC_OK" when the ZIV answered exactly 01, else "MEC_lost".
std::string mecWriteRegister(ProgrammerLink& link, std::string_view address, std::string_view data,
                             const WaitBounds& bounds);

struct IdRead {
    // Bytes that did not come read as FF, so a silent target reads like an absent one.
    std::array<std::uint8_t, 4> id{0xFF, 0xFF, 0xFF, 0xFF};
    bool complete = false;
    std::string text() const { return valueText(id); }
    bool invalid() const { return id == std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}; }
};
// The ID the way the identity's generation asks for it.
IdRead mecReadId(ProgrammerLink& link, LinkMessages& memo, const WaitBounds& bounds);
// The ID with the direct generation's bare bytes, whatever the identity (erase and write).
IdRead mecReadIdDirect(ProgrammerLink& link, LinkMessages& memo, const WaitBounds& bounds);

// "OK" sends 'I', anything else 'O'; the CPLD generation then awaits one byte.
void mecSignal(ProgrammerLink& link, std::string_view result, const WaitBounds& bounds);
void mecRelease(ProgrammerLink& link, const WaitBounds& bounds);

namespace text {
inline constexpr char kAnswerAfterOne[] = "получили ответ после команды 1";
inline constexpr char kShortId[] = "ID готово 4 байта но сняли меньше ОШИБКА";
}  // namespace text

}  // namespace ziv::mec
