/*
 * Drives the Nuvoton JTAG window. Send settings enables Check connect, which reads the target
 * identifier and opens the vector file before starting a phase. READ and WRITE prepare the dump or
 * image and then start theirs. Each button first goes through openLink, which accepts only while
 * the state is NONE. A phase runs on worker_ with the link and pass data handed over. It ends by
 * arming the message timer, whose handler shows the outcome and leaves the last CPLD commands and
 * the return to NONE to a second worker.
 */
#include "tasks/nuvoton_jtag_form/nuv_logic.h"

#include <algorithm>

#include "core/image_loader.h"
#include "core/operation_end.h"
#include "core/regular_file.h"
#include "core/time_line.h"
#include "tasks/nuvoton_jtag_form/nuv_vector.h"

namespace ziv {

using namespace nuv;

namespace {
// Produces eight digits, most significant byte first: 0x0A0B0C0D becomes hex2 of 0x0A, 0x0B, 0x0C
// and 0x0D in that order.
std::string hex8(std::uint32_t value) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += hex2(static_cast<std::uint8_t>(value >> shift));
    return text;
}
}  // namespace

// d_ is declared before view_ and link_, so it is already filled when they are built from it.
NuvJtagWindowLogic::NuvJtagWindowLogic(NuvWindowDeps deps)
    : d_(std::move(deps)), view_(d_.view), link_(*d_.driver, kLinkBufferSize) {}

NuvJtagWindowLogic::~NuvJtagWindowLogic() {
    // Stops and joins the worker first, because the worker lambdas hold this and use link_ and
    // pass_.
    worker_.stopAndJoin();
}

// ---- the buttons' steps ----

void NuvJtagWindowLogic::setButton(ButtonId button, bool on) {
    // Records the flag that enabled() reports, then updates the view. An id with no flag, such as
    // EXIT, only reaches the view.
    if (button == nuv_button::kSettings)
        settingsOn_ = on;
    else if (button == nuv_button::kConnect)
        connectOn_ = on;
    else if (button == nuv_button::kRead)
        readOn_ = on;
    else if (button == nuv_button::kWrite)
        writeOn_ = on;
    view_.setButtonEnabled(button, on);
}

bool NuvJtagWindowLogic::enabled(ButtonId button) const {
    if (button == nuv_button::kSettings)
        return settingsOn_;
    if (button == nuv_button::kConnect)
        return connectOn_;
    if (button == nuv_button::kRead)
        return readOn_;
    if (button == nuv_button::kWrite)
        return writeOn_;
    return button == nuv_button::kExit;
}

void NuvJtagWindowLogic::resetButtons() {
    setButton(nuv_button::kSettings, true);
    setButton(nuv_button::kConnect, false);
    setButton(nuv_button::kRead, false);
    setButton(nuv_button::kWrite, false);
}

void NuvJtagWindowLogic::nuvResetWindow() {
    resetButtons();
    state_.store(NuvState::NONE);
}

void NuvJtagWindowLogic::startMessageTimer() {
    // The flag is set before the timer runs, so Timer_MSG_ERTimer clears it on its first firing
    // and later firings return at once.
    timerPending_ = true;
    view_.setMessageTimerEnabled(true);
}

bool NuvJtagWindowLogic::openLink() {
    // Refused while a phase or its closing worker runs, since both keep the state off NONE. Only
    // IdentifyResult::Ready opens the link.
    return state_.load() == NuvState::NONE &&
           identifyProgrammer(link_, LinkVariant::NuvotonJtag, view_, false) ==
               IdentifyResult::Ready;
}

// ---- Send settings ----

void NuvJtagWindowLogic::CheckBox1Click(bool checked) {
    // The value is only stored here; it picks the cable type at the next Send settings.
    pin1ToPin1_ = checked;
}

bool NuvJtagWindowLogic::sendCpldSettings() {
    const auto bound = d_.bounds.answer;
    // Clears the first 12 bytes of the pin image, so only this cable's pins are set before the
    // register writes.
    std::fill(pins_.bytes.begin(), pins_.bytes.begin() + 12, 0);
    if (!nuvCpldCommand(link_, "RESET_ALTERA", 0, 0, bound) ||
        !nuvJtagCommand(link_, "SPI_ON", 0, bound))
        return false;
    const CableType& cable = cableType(pin1ToPin1_);
    nuvSetPin(pins_, "ZERO", cable.zero);
    nuvSetPin(pins_, "TCK", cable.tck);
    nuvSetPin(pins_, "TMS", cable.tms);
    nuvSetPin(pins_, "TDI_to_NUV", cable.tdi);
    nuvSetPin(pins_, "TDO_from_NUV", cable.tdo);
    view_.addLine(cable.memoLine);
    for (const RegisterWrite& w : pinRegisterWrites(pins_))
        if (!nuvCpldCommand(link_, "WR_ALTERA_REG", w.reg, w.value, bound))
            return false;
    view_.addLine(nuv_text::kSettingsSent);
    return true;
}

void NuvJtagWindowLogic::BitBtn_SETTINGSClick() {
    if (!openLink())
        return;
    view_.setGaugeProgress(0);
    view_.addLine("");
    view_.addLine(kCurrentTimePrefix + localDateTimeText());
    const std::string identity = link_.FirmwareIdentity;
    // Firmware without the CPLD needs no settings; instead the operator is told which leads to
    // connect by hand.
    if (identityContains(identity, kNoCpldWord)) {
        const char* leads = cableType(pin1ToPin1_).leads;
        view_.addLine(nuv_text::kVersionFw + identity);
        view_.addLine(nuv_text::kInstalled);
        view_.addLine(nuv_text::kUserSelected + std::string(leads));
        view_.showInformationBox(nuv_text::kConnectLeads + std::string("\n") + leads);
    } else if (!sendCpldSettings()) {
        // The routing is unknown: the next step is not offered.
        view_.addLine(nuv_text::kNoAnswer);
        link_.close();
        return;
    }
    link_.close();
    view_.showInformationBox(nuv_text::kPowerOn);
    view_.addLine("");
    // Only Check connect is offered next; Send settings comes back when the window is reset.
    setButton(nuv_button::kConnect, true);
    setButton(nuv_button::kSettings, false);
}

// ---- Check connect ----

void NuvJtagWindowLogic::breakCheck() {
    // Both answers are ignored, so the window is reset even if the ZIV stays silent.
    nuvJtagCommand(link_, "SPI_ON", 0, d_.bounds.answer);
    nuvJtagCommand(link_, "BUZ_ER", 0, d_.bounds.answer);
    link_.close();
    nuvResetWindow();
}

void NuvJtagWindowLogic::BitBtn_CONNECTClick() {
    if (!openLink())
        return;
    const std::optional<std::uint32_t> id = readTargetId(link_, d_.bounds.answer);
    if (!id) {
        view_.addLine(nuv_text::kNoAnswer);
        breakCheck();
        return;
    }
    view_.addLine(nuv_text::kReadId + hex8(*id));
    // The error box is shown after breakCheck, so the link is already closed and the buttons
    // reset.
    if (*id != kExpectedId) {
        view_.addLine(nuv_text::kWrongId);
        view_.addLine("");
        breakCheck();
        view_.showErrorBox(nuv_text::kWrongIdReasons);
        return;
    }
    if (vectorFile_.empty()) {
        // The default is set only when no path is held; later checks reuse vectorFile_.
        vectorFile_ = d_.vectorFolder / kDefaultVectorFile;
        view_.addLine(nuv_text::kDefaultVectors);
    }
    // pass_ belongs to the worker until the worker returns, so the join comes before any pass
    // field is touched.
    worker_.join();
    pass_.vectorFile = std::ifstream();
    // A FIFO or a directory would block or fail the reads: only a regular file is played.
    const FileProblem problem = regularFileProblem(vectorFile_);
    if (problem.reason.empty())
        pass_.vectorFile.open(vectorFile_, std::ios::binary);
    if (!pass_.vectorFile.is_open()) {
        view_.addLine(nuv_text::kVectorOpenFailed);
        // A missing file gets only the short line. Any other problem adds the full path and the
        // reason, or "cannot be opened" when the check found no reason but opening still failed.
        if (!problem.missing)
            view_.systemReason(pathInFull(vectorFile_).string() + ": " +
                               (problem.reason.empty() ? "cannot be opened" : problem.reason));
        breakCheck();
        return;
    }
    pass_.vectorPath = vectorFile_;
    startPhase(NuvState::TXT_SEND);
}

// ---- READ and WRITE ----

void NuvJtagWindowLogic::BitBtn_NUV_JTAG_RDClick() {
    if (!openLink())
        return;
    const auto path = view_.askSaveFile(kNuvSaveDialog);
    if (!path || path->empty()) {
        view_.addLine(nuv_text::kSaveCancelled);
        view_.addLine("");
        link_.close();
        return;
    }
    DumpFileOpen dump = DumpFile::create(*path);
    if (!dump.file) {
        view_.showErrorBox(fileErrorText(nuv_text::kCreateFailed, *path, dump.error));
        link_.close();
        return;
    }
    worker_.join();
    pass_.dump = std::move(dump.file);
    view_.addLine(nuv_text::kSaveTo + path->string());
    state_.store(NuvState::NUVOTON_READ);
    view_.setGaugeColour(colour::kGreen);
    view_.setGaugeMax(kPageCount);
    view_.setGaugeProgress(0);
    startPhase(NuvState::NUVOTON_READ);
}

void NuvJtagWindowLogic::BitBtn_NUV_JTAG_WRClick() {
    if (!openLink())
        return;
    const auto path = view_.askOpenFile(kNuvOpenDialog);
    if (!path || path->empty()) {
        view_.addLine(nuv_text::kOpenCancelled);
        view_.addLine("");
        link_.close();
        return;
    }
    LoadedImage loaded = loadImage(*path, kFlashSize);
    if (!loaded.ok()) {
        view_.showErrorBox(fileErrorText(nuv_text::kOpenFailed, *path, loaded.error));
        link_.close();
        return;
    }
    worker_.join();
    pass_.image = std::move(loaded.bytes);
    view_.addLine(nuv_text::kWriteFrom + path->string());
    if (!loaded.sizeNote.empty())
        view_.addLine(loaded.sizeNote);
    state_.store(NuvState::ERASE_NUVOTON);
    view_.setGaugeColour(nuv_colour::kMagenta);
    // The write gauge counts sectors, while the read gauge counts pages.
    view_.setGaugeMax(kSectorCount);
    view_.setGaugeProgress(0);
    startPhase(NuvState::ERASE_NUVOTON);
}

// The worker alone uses the link and the pass data from here until its phase ends.
void NuvJtagWindowLogic::startPhase(NuvState state) {
    // The worker gets a copy of the context. Its stop token is filled in inside the thread from
    // worker_'s own, and the link watches the same token so its waits end on a stop.
    state_.store(state);
    pass_.identity = link_.FirmwareIdentity;
    // The previous phase's flags are cleared, so the timer handler judges only this phase.
    pass_.silent = pass_.stopped = false;
    NuvPassContext context{link_, view_, *this, state_, result_, pass_, d_.bounds, {}};
    worker_.start([context](std::stop_token stop) mutable {
        context.stop = stop;
        context.link.watch(stop);
        ReadThread_JTAG_NUV(std::move(context)).Execute();
    });
}

// ---- the end of a read or write ----

void NuvJtagWindowLogic::Timer_MSG_ERTimer() {
    if (!timerPending_.exchange(false))
        return;
    view_.setMessageTimerEnabled(false);
    // The worker armed the timer as its last step.
    worker_.join();
    // A stop outranks an error, so the stop box is shown even when the result is ERROR.
    if (pass_.stopped)
        view_.showInformationBox(std::string(stop_text::kStopped) + "\n" + nuv_text::kPowerOff);
    else if (result_.load() == NuvResult::ERROR)
        view_.showErrorBox(state_.load() == NuvState::NUVOTON_READ ? nuv_text::kReadProtocolError
                                                                   : nuv_text::kProtocolError);
    else
        view_.showInformationBox(nuv_text::kPowerOff);
    // The answers are awaited off the user-interface thread (a silent ZIV would freeze the
    // window), and not at all after a silence or a stop.
    const auto bound =
        pass_.silent || pass_.stopped ? std::chrono::milliseconds{0} : d_.bounds.answer;
    // The closing worker captures this and stores NONE last, so openLink and EXIT refuse until the
    // link is closed and the dump released.
    worker_.start([this, bound](std::stop_token stop) {
        link_.watch(stop);
        nuvCpldCommand(link_, "RESET_ALTERA", 0, 0, bound);
        nuvJtagCommand(link_, "SPI_ON", 0, bound);
        link_.close();
        pass_.dump.reset();
        state_.store(NuvState::NONE);
    });
}

// ---- EXIT ----

void NuvJtagWindowLogic::BitBtn_EXIT_NUVClick() {
    // Also refused while the closing worker runs, since it has not stored NONE yet.
    if (state_.load() != NuvState::NONE)
        return;
    if (openLink()) {
        // These run on this thread with the full answer bound. Their results are ignored, and the
        // window is reset whether or not the link opened.
        nuvCpldCommand(link_, "RESET_ALTERA", 0, 0, d_.bounds.answer);
        nuvJtagCommand(link_, "SPI_ON", 0, d_.bounds.answer);
        link_.close();
    }
    nuvResetWindow();
    view_.clearCounterText();
    view_.setGaugeProgress(0);
    view_.clearMemo();
    d_.navigator.showWindow(WindowId::Main);
    d_.navigator.hideWindow(WindowId::NuvotonJtag);
}

}  // namespace ziv
