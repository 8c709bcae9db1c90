#pragma once
// Finding the ZIV among the FTDI devices: the task windows' open-and-identify, the main
// window's logged open and the test window's scan. The windows differ only in the data
// of their IdentifyVariant row.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "link/programmer_link.h"

namespace ziv {

enum class IdentifyResult { NotFound = 0, Ready = 1, WrongFirmware = 2 };

enum class LinkVariant { Main, Edid, Kb90, Keyboard, Mec16, Ite, Npce, NuvotonJtag, TestWindow };

struct IdentifyVariant {
    LinkVariant variant;
    std::chrono::milliseconds readTimeout;
    std::chrono::milliseconds writeTimeout;
    // Empty: any answer is accepted.
    std::vector<std::string_view> acceptedWords;
    bool writesMessages;
    bool writesDeviceCount;
    bool writesSuccessLine;
    bool writesMismatchLine;
    bool latencyBeforeTimeouts;
    std::string_view notFoundText;
};

const IdentifyVariant& identifyVariant(LinkVariant variant);

namespace link_text {
inline constexpr std::string_view kListFailed = "I can not get a list of VCOM ports";
inline constexpr std::string_view kNoPort = "VCOM port is not found on the machine!";
inline constexpr std::string_view kPortCount = "Number of VCOM ports found on the machine: ";
inline constexpr std::string_view kVersionFw = "Version FW -> ";
inline constexpr std::string_view kInstalled = "Communication with programmer installed.";
inline constexpr std::string_view kUpdateFirmware =
    "It is necessary to update the firmware programmer!";
inline constexpr std::string_view kNotFound = "The programmer is not found or does not respond";
inline constexpr std::string_view kEdidNotFound =
    "-->  The programmer is not found or does not respond";
inline constexpr std::string_view kMainNotFound = "FTDI device not found";
inline constexpr std::string_view kMainNoAnswer = "FTDI found, ERROR answer";
}  // namespace link_text

// Where an identify writes its lines. The ITE window overrides identityLine to write its
// Russian and English forms to its two memos.
class LinkMessages {
public:
    virtual ~LinkMessages() = default;
    virtual void addLine(const std::string& line) = 0;
    virtual void identityLine(const std::string& identity) {
        addLine(std::string(link_text::kVersionFw) + identity);
    }
    // Why the port did not open or the device was lost, in the system's words: one line
    // after the lines that describe the failure. The console writes it to standard error.
    virtual void systemReason(const std::string& text) { addLine(text); }
};

// Task-window form. `verbose` false (Nuvoton JTAG) leaves out the identity and success lines.
// On Ready the link reports a device lost during the operation to `messages` (once), so they
// must stay valid while the link is open.
IdentifyResult identifyProgrammer(ProgrammerLink& link, LinkVariant variant, LinkMessages& messages,
                                  bool verbose = true);

// The MEC16xx window's form: true when a device answered (link open).
bool identifyProgrammerAnyAnswer(ProgrammerLink& link, LinkMessages& messages);

// Main window form: fills link.FirmwareIdentity and returns the start-log lines of the open
// (after the banner). Leaves the last opened device open.
std::vector<std::string> openMainLink(ProgrammerLink& link);

// Test window: reports every device, with the reason of each that fails, and keeps none
// open. Returns how many devices opened and answered.
std::uint32_t runPortTest(ProgrammerLink& link, LinkMessages& messages);

// Applies reset, 921600 8N1 and the given timeouts; true for each call that succeeded.
struct ConfigureResult {
    bool reset, baudRate, dataCharacteristics, timeouts;
};
ConfigureResult configureDevice(FtdiDevice& device, std::chrono::milliseconds readTimeout,
                                std::chrono::milliseconds writeTimeout);

}  // namespace ziv
