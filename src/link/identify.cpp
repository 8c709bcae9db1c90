/*
 * Finds the ZIV by walking the FTDI devices from the highest index down, opening each, configuring
 * it and asking for its firmware identity. The three scans share configureDevice and
 * requestIdentity but differ in what they keep. identifyProgrammer keeps the first accepted
 * device. openMainLink keeps the first answering device, or else the last silent one it opened.
 * runPortTest keeps none. Each window's behaviour comes from the kVariants row that
 * identifyVariant picks.
 */
#include "link/identify.h"

#include <array>
#include <cstdio>

namespace ziv {

using std::chrono::milliseconds;

namespace {

// These are the read and write timeouts handed to configureDevice. Only the Npce and TestWindow
// rows use the longer one.
constexpr milliseconds kShortTimeout{300};
constexpr milliseconds kLongTimeout{500};

// clang-format off
const std::array<IdentifyVariant, 9> kVariants = {{
//   variant                   read          write         accepted words          msgs   count  ok     mismatch latencyFirst  not-found text
    {LinkVariant::Main,        kShortTimeout, kShortTimeout, {},                     false, false, false, false, false, ""},
    {LinkVariant::Edid,        kShortTimeout, kShortTimeout, {"ENE_EDID_KB"},        true,  true,  true,  true,  false, link_text::kEdidNotFound},
    {LinkVariant::Kb90,        kShortTimeout, kShortTimeout, {"ENE_EDID_KB"},        true,  true,  true,  true,  false, link_text::kNotFound},
    {LinkVariant::Keyboard,    kShortTimeout, kShortTimeout, {"ENE_EDID_KB"},        false, false, false, false, true,  ""},
    {LinkVariant::Mec16,       kShortTimeout, kShortTimeout, {},                     true,  false, false, false, false, link_text::kNotFound},
    {LinkVariant::Ite,         kShortTimeout, kShortTimeout, {"ITE", "EPM240"},      true,  true,  true,  true,  false, link_text::kNotFound},
    {LinkVariant::Npce,        kLongTimeout,  kLongTimeout,  {"NPCE"},               true,  true,  true,  true,  false, link_text::kNotFound},
    {LinkVariant::NuvotonJtag, kShortTimeout, kShortTimeout, {"EPM240", "NPCE"},     true,  false, true,  true,  false, link_text::kNotFound},
    {LinkVariant::TestWindow,  kLongTimeout,  kLongTimeout,  {},                     true,  true,  false, false, false, ""},
}};
// clang-format on

bool accepted(const IdentifyVariant& v, const std::string& identity) {
    // A row with no words accepts any non-empty identity. Otherwise one word for which
    // identityContains holds is enough; for example, the Ite row accepts an identity containing
    // either ITE or EPM240.
    if (v.acceptedWords.empty())
        return true;
    for (auto word : v.acceptedWords)
        if (identityContains(identity, word))
            return true;
    return false;
}

void say(const IdentifyVariant& v, LinkMessages& m, std::string_view line) {
    // The Main and Keyboard rows have writesMessages false, so they write no line through here,
    // not even a failure line.
    if (v.writesMessages)
        m.addLine(std::string(line));
}

void tellReason(const ProgrammerLink& link, LinkMessages& m) {
    // Nothing is added when the link holds no reason.
    if (!link.failureReason().empty())
        m.systemReason(link.failureReason());
}

}  // namespace

const IdentifyVariant& identifyVariant(LinkVariant variant) {
    for (const auto& v : kVariants)
        if (v.variant == variant)
            return v;
    // A variant with no row falls back to the Main row, which writes nothing and accepts any
    // answer.
    return kVariants[0];
}

ConfigureResult configureDevice(FtdiDevice& device, milliseconds readTimeout,
                                milliseconds writeTimeout) {
    // Every step runs even after an earlier one failed. Only openMainLink logs the separate
    // results; the other callers ignore them.
    ConfigureResult r{};
    r.reset = ftOk(device.resetDevice());
    r.baudRate = ftOk(device.setBaudRate(link_settings::kBaudRate));
    r.dataCharacteristics = ftOk(device.setDataCharacteristics(
        link_settings::kWordLength, link_settings::kStopBits, link_settings::kParity));
    r.timeouts = ftOk(device.setTimeouts(static_cast<std::uint32_t>(readTimeout.count()),
                                         static_cast<std::uint32_t>(writeTimeout.count())));
    return r;
}

IdentifyResult identifyProgrammer(ProgrammerLink& link, LinkVariant variant, LinkMessages& messages,
                                  bool verbose) {
    const IdentifyVariant& v = identifyVariant(variant);
    link.beginOpen();
    FtdiDriver& driver = link.driver();
    if (!ftOk(driver.createDeviceInfoList(link.deviceCount))) {
        say(v, messages, link_text::kListFailed);
        return IdentifyResult::NotFound;
    }
    if (link.deviceCount == 0) {
        say(v, messages, link_text::kNoPort);
        return IdentifyResult::NotFound;
    }
    if (v.writesDeviceCount)
        say(v, messages, std::string(link_text::kPortCount) + std::to_string(link.deviceCount));

    // deviceCount is counted down, so with three devices the order is 2, 1, 0. It is left at the
    // index of the device that ended the search.
    while (link.deviceCount > 0) {
        const std::uint32_t index = --link.deviceCount;
        // A device that will not open is skipped. The link's reason is told only after the loop
        // ends without success.
        if (!link.openDevice(index))
            continue;
        // Only the Keyboard row sets the latency timer before configuring. Every other row sets it
        // once the identity is accepted.
        if (v.latencyBeforeTimeouts)
            link.handle->setLatencyTimer(link_settings::kLatencyTimerMs);
        configureDevice(*link.handle, v.readTimeout, v.writeTimeout);
        const std::string identity = link.requestIdentity();
        // A silent device is closed and the next lower index is tried.
        if (identity.empty()) {
            link.close();
            continue;
        }
        link.FirmwareIdentity = identity;
        if (v.writesMessages && verbose)
            messages.identityLine(identity);
        if (accepted(v, identity)) {
            if (!v.latencyBeforeTimeouts)
                link.handle->setLatencyTimer(link_settings::kLatencyTimerMs);
            if (v.writesSuccessLine && verbose)
                say(v, messages, link_text::kInstalled);
            // Rows that write no messages hand the link null instead of their messages.
            link.opened(v.writesMessages ? &messages : nullptr);
            return IdentifyResult::Ready;
        }
        // An answer without an accepted word ends the whole search. Lower indices are not tried,
        // and WrongFirmware comes back with the link closed.
        if (v.writesMismatchLine)
            say(v, messages, link_text::kUpdateFirmware);
        link.close();
        return IdentifyResult::WrongFirmware;
    }
    // This is reached only when no device both opened and answered.
    say(v, messages, v.notFoundText);
    if (v.writesMessages)
        tellReason(link, messages);
    return IdentifyResult::NotFound;
}

bool identifyProgrammerAnyAnswer(ProgrammerLink& link, LinkMessages& messages) {
    // The Mec16 row accepts any answer, so WrongFirmware can never come back here, and it writes
    // neither the device-count line nor the success line.
    return identifyProgrammer(link, LinkVariant::Mec16, messages) == IdentifyResult::Ready;
}

std::vector<std::string> openMainLink(ProgrammerLink& link) {
    const IdentifyVariant& v = identifyVariant(LinkVariant::Main);
    std::vector<std::string> log;
    auto okOrError = [&log](bool ok, const char* call) {
        log.push_back(ok ? std::string(call) + " OK" : std::string("Error ") + call);
    };
    // The failure text is set before each stage, so every early return leaves FirmwareIdentity
    // saying how far the open got.
    link.close();
    link.FirmwareIdentity = link_text::kMainNotFound;
    FtdiDriver& driver = link.driver();
    if (!ftOk(driver.createDeviceInfoList(link.deviceCount))) {
        log.emplace_back("Error FT_CreateDeviceInfoList");
        return log;
    }
    if (link.deviceCount == 0) {
        log.emplace_back("Error numDevs = 0");
        return log;
    }
    link.FirmwareIdentity = link_text::kMainNoAnswer;
    // A silent device stays open: only the last one tried (index 0) is kept, which is what
    // lets the firmware worker reach a ZIV sitting in its bootloader.
    std::unique_ptr<FtdiDevice> lastOpened;
    while (link.deviceCount > 0) {
        log.push_back("Open  numDevs -> " + std::to_string(link.deviceCount));
        const std::uint32_t index = --link.deviceCount;
        std::unique_ptr<FtdiDevice> device;
        // A device that fails to open only adds a log line, and the loop moves on to the next
        // lower index.
        if (!ftOk(driver.open(index, device)) || !device) {
            log.emplace_back("ERROR FT_Open");
            continue;
        }
        log.emplace_back("FT_Open OK");
        if (ftOk(device->getDriverVersion(link.driverVersion)))
            log.push_back("FT_GetDriverVersion OK    (" + std::to_string(link.driverVersion) + ")");
        else
            log.emplace_back("Error FT_GetDriverVersion");
        const ConfigureResult c = configureDevice(*device, v.readTimeout, v.writeTimeout);
        okOrError(c.reset, "FT_ResetDevice");
        okOrError(c.baudRate, "FT_SetBaudRate");
        okOrError(c.dataCharacteristics, "FT_SetDataCharacteristics");
        okOrError(c.timeouts, "FT_SetTimeouts");
        // The previous silent device is closed only once a newer one has opened, so at most one
        // silent device is held at a time.
        if (lastOpened)
            lastOpened->close();
        // requestIdentity works on link.handle, so the candidate must be installed there first.
        link.handle = std::move(device);
        const std::string identity = link.requestIdentity();
        log.push_back("Read answer version bytes -> " + std::to_string(link.transferCount));
        if (!identity.empty()) {
            link.FirmwareIdentity = identity;
            log.push_back(identity);
            // Only an answering device gets the latency timer, and okOrError turns its status into
            // an OK or Error line.
            okOrError(ftOk(link.handle->setLatencyTimer(link_settings::kLatencyTimerMs)),
                      "FT_SetLatencyTimer");
            return log;
        }
        // The silent device moves out of link.handle into lastOpened, leaving the handle empty for
        // the next candidate.
        lastOpened = std::move(link.handle);
    }
    // With three silent devices, 2 and then 1 are closed in turn, and device 0 ends up back in
    // link.handle, still open.
    link.handle = std::move(lastOpened);
    log.emplace_back("NOT ANSWER ");
    return log;
}

std::uint32_t runPortTest(ProgrammerLink& link, LinkMessages& messages) {
    const IdentifyVariant& v = identifyVariant(LinkVariant::TestWindow);
    // The link is closed first, and a blank line separates this scan from earlier output.
    link.close();
    messages.addLine("");
    FtdiDriver& driver = link.driver();
    if (!ftOk(driver.createDeviceInfoList(link.deviceCount))) {
        messages.addLine(std::string(link_text::kListFailed));
        return 0;
    }
    if (link.deviceCount == 0) {
        messages.addLine(std::string(link_text::kNoPort));
        return 0;
    }
    messages.addLine(std::string(link_text::kPortCount) + std::to_string(link.deviceCount));
    std::uint32_t answered = 0;
    // A local counter is used, so link.deviceCount still holds the number found. Devices are
    // walked from the highest index, as in the other scans.
    for (std::uint32_t n = link.deviceCount; n > 0; --n) {
        const std::uint32_t index = n - 1;
        // Each device is an open of its own, with its own reason.
        link.beginOpen();
        if (!link.openDevice(index)) {
            tellReason(link, messages);
            continue;
        }
        messages.addLine(">>>");
        messages.addLine("Open VCOM" + std::to_string(index));
        // The value is reset for each device. The call's status is not checked, and the value is
        // printed as at least two upper-case hex digits.
        link.driverVersion = 0;
        link.handle->getDriverVersion(link.driverVersion);
        char hex[16];
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(link.driverVersion));
        messages.addLine(std::string("FTDI DRIVER version -> ") + hex);
        configureDevice(*link.handle, v.readTimeout, v.writeTimeout);
        const std::string identity = link.requestIdentity();
        messages.addLine(identity.empty() ? std::string("No answer")
                                          : "PROG version FW -> " + identity);
        if (identity.empty())
            tellReason(link, messages);
        else
            ++answered;
        // Each device that opened is closed after its report, whether it answered or not.
        link.close();
    }
    return answered;
}

}  // namespace ziv
