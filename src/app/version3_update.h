#pragma once
// Brings a version-3 ZIV (M328 beside the EPM240 CPLD) to firmware version 19 from
// "M328_EPM240_v19.vss" through its bootloader's block protocol at 921600 baud.

#include <chrono>
#include <cstdint>
#include <string>

namespace ziv {

struct FirmwareWorkerContext;

inline constexpr char kVersion3File[] = "M328_EPM240_v19.vss";
inline constexpr char kVersion3Target[] = "M328_EPM240_v19";
inline constexpr std::size_t kVersion3ImageSize = 0x20000;
inline constexpr std::size_t kVersion3BlockSize = 128;

namespace v3_result {
inline constexpr char kOk[] = "OK";
inline constexpr char kError[] = "ERROR";
}  // namespace v3_result

namespace v3_text {
inline constexpr char kOpenFileError[] = "ERROR open file ";
inline constexpr char kShortFile[] = "ERROR short file.";
// "ERROR long file: 131073 bytes, more than the ZIV's 131072."
inline constexpr char kLongFile[] = "ERROR long file: ";
inline constexpr char kLongFileMiddle[] = " bytes, more than the ZIV's ";
inline constexpr char kLoaded[] = "Loaded to buffer bytes (dec): ";
inline constexpr char kStartUpdate[] = "ZIV ver3 start update FW";
inline constexpr char kOtherDevice[] = "Please disconnect other device and replay!";
inline constexpr char kOpenError[] = "ERROR FT_Open != FT_OK";
inline constexpr char kWaitAnswer[] = "Founded FTDI device, wait answer. (RESET pushed?)";
inline constexpr char kAnswerCount[] = "Readed bytes answer -> ";
inline constexpr char kAnswerHex[] = "Readed bytes (hex)  -> ";
inline constexpr char kAnswerOk[] = "Bootloader M328 ANSWER_OK";
inline constexpr char kAnswerOkLog[] = "Bootloader answer OK";
inline constexpr char kNoGoAhead[] = "ERROR protocol! Update stopped.(G)";
inline constexpr char kNotAccepted[] = "ERROR protocol! Update stopped.(+)";
inline constexpr char kCompleted[] = "UPDATE completed successfully.";
inline constexpr char kCompletedLog[] = "UPDATE FW successfully.";
// Lines of the bounded waits.
inline constexpr char kNoBootloader[] = "No answer from bootloader M328 within ";
inline constexpr char kNoReply[] = "No reply from bootloader M328 within ";
inline constexpr char kDeviceLost[] = "FTDI device does not respond";
// The wait for the reset button, which EXIT may cancel.
inline constexpr char kWaitLeft[] = "Waiting for the reset button: ";
inline constexpr char kWaitLeftTail[] = " left.";
inline constexpr char kCancelled[] = "Update cancelled.";
}  // namespace v3_text

namespace v3_bytes {
inline constexpr std::uint8_t kWakeProbe = '+';
inline constexpr std::uint8_t kGreetingFirst = 'V';
inline constexpr std::uint8_t kGreetingThird = 'S';
inline constexpr std::uint32_t kGreetingLength = 7;
inline constexpr std::uint8_t kWriteBlock = 'W';
inline constexpr std::uint8_t kGoAhead = 'G';
inline constexpr std::uint8_t kBlockAccepted = '+';
inline constexpr std::uint8_t kEnd = 'X';
}  // namespace v3_bytes

// The operator may take a while to find the reset button; the bootloader answers a block
// within milliseconds.
struct Version3Bounds {
    std::chrono::milliseconds probeInterval{20};
    std::chrono::milliseconds wakeUp{120000};
    // How often the wait for the reset button says how long it has left.
    std::chrono::milliseconds countdown{10000};
    std::chrono::milliseconds blockReply{5000};
};

// "OK" or "ERROR". Opens device 0 itself and closes it on every path that opened it.
std::string updateVersion3(const FirmwareWorkerContext& c);

}  // namespace ziv
