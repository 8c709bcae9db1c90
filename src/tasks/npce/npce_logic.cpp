/*
 * The NPCE window's button handlers. Each one runs only while the state is NONE, then identifies
 * the programmer and checks the connection on the shared link. It then asks for a file and, once
 * the earlier worker has been joined, fills the pass data. Finally it starts ReadThread_NPCE on
 * the worker thread with the state that names its phase. From that start on, the worker uses the
 * link, the view and the pass data, so the window touches them again only after a join.
 */
#include "tasks/npce/npce_logic.h"

#include <algorithm>
#include <filesystem>

#include "core/colour.h"
#include "core/image_loader.h"
#include "core/regular_file.h"
#include "core/time_line.h"

namespace ziv {

using namespace npce;

// Three lines joined by newlines: the connect line, the lead list for the orientation (true picks
// kLeads12), and the try-again line.
std::string npceWiringPrompt(bool orientation12) {
    return std::string(npce_text::kConnectLine) + "\n" +
           (orientation12 ? npce_text::kLeads12 : npce_text::kLeads3132) + "\n" +
           npce_text::kTryAgainLine;
}

NpceWindowLogic::NpceWindowLogic(NpceWindowDeps deps)
    : d_(std::move(deps)), view_(d_.view), link_(*d_.driver, kLinkBufferSize) {}

NpceWindowLogic::~NpceWindowLogic() {
    // Requests the worker's stop and waits for it, so the thread stops using link_, view_ and
    // pass_ before they are destroyed.
    worker_.stopAndJoin();
}

void NpceWindowLogic::finishAndClose() {
    finish(link_, d_.bounds);
    link_.close();
}

// The blank line separates this attempt in the memo. When identification fails, the method returns
// at once with no finish command and no close. connectionCheck writes zentabOrientation12_ through
// its reference, so the prompt names the orientation just detected.
bool NpceWindowLogic::openAndCheck(bool promptAsError) {
    view_.addLine("");
    if (identifyProgrammer(link_, LinkVariant::Npce, view_) != IdentifyResult::Ready)
        return false;
    if (connectionCheck(link_, externalBoard_, zentabOrientation12_, view_, d_.bounds))
        return true;
    if (externalBoard_) {
        const std::string prompt = npceWiringPrompt(zentabOrientation12_);
        if (promptAsError)
            view_.showErrorBox(prompt);
        else
            view_.showInformationBox(prompt);
    }
    // A failed check always finishes and closes, whether or not a prompt was shown.
    finishAndClose();
    return false;
}

bool NpceWindowLogic::checkConnection() {
    if (state_.load() != NpceState::NONE)
        return false;
    if (!openAndCheck(false))
        return false;
    // Even a successful check hands the link back, so nothing stays open after it.
    finishAndClose();
    return true;
}

void NpceWindowLogic::NPCE_READClick() {
    if (state_.load() != NpceState::NONE)
        return;
    if (!openAndCheck(false))
        return;
    const auto path = view_.askSaveFile(kNpceSaveDialog);
    if (!path) {
        view_.addLine(npce_text::kSaveCancelled);
        finishAndClose();
        return;
    }
    DumpFileOpen dump = DumpFile::create(*path);
    if (!dump.file) {
        view_.showErrorBox(fileErrorText(npce_text::kCreateFailed, *path, dump.error));
        finishAndClose();
        return;
    }
    // Waits for any earlier worker to finish before its pass data is replaced.
    worker_.join();
    pass_.dump = std::move(dump.file);
    view_.addLine(npce_text::kSaveTheFile);
    view_.addLine(pathInFull(*path).string());
    view_.setGaugeColour(colour::kGreen);
    view_.setGaugeProgress(0);
    view_.addLine(npce_text::kReading);
    view_.setButtonEnabled(npce_button::kWrite, false);
    view_.setButtonEnabled(npce_button::kExit, false);
    view_.addLine(currentTimeLine());
    beginPass(NpceState::Reading_NPCE);
}

void NpceWindowLogic::NPCE_WRITEClick() {
    if (state_.load() != NpceState::NONE)
        return;
    if (!openAndCheck(true))
        return;
    const auto path = view_.askOpenFile(kNpceOpenDialog);
    if (!path) {
        view_.addLine(npce_text::kOpenCancelled);
        finishAndClose();
        return;
    }
    const LoadedImage loaded = loadImage(*path, kFlashSize);
    if (!loaded.ok()) {
        view_.showErrorBox(fileErrorText(npce_text::kOpenFailed, *path, loaded.error));
        finishAndClose();
        return;
    }
    worker_.join();
    // Copies to the start of pass_.image, so the image must already be at least as long as the
    // loaded bytes.
    std::copy(loaded.bytes.begin(), loaded.bytes.end(), pass_.image.begin());
    view_.addLine(npce_text::kWriteFile);
    view_.addLine(pathInFull(*path).string());
    if (!loaded.sizeNote.empty())
        view_.addLine(loaded.sizeNote);
    view_.setGaugeColour(colour::kRed);
    view_.setGaugeProgress(0);
    view_.addLine(currentTimeLine());
    view_.addLine(npce_text::kErase);
    view_.setButtonEnabled(npce_button::kRead, false);
    view_.setButtonEnabled(npce_button::kExit, false);
    // The erase and blank check run in the worker too, so the window stays alive.
    beginPass(NpceState::Write_NPCE);
}

// The worker sends the first command itself, so the link has one user at a time.
void NpceWindowLogic::beginPass(NpceState state) {
    // Reset before the state is stored, so the new worker never sees the previous pass's counter
    // or result.
    pass_.blockCounter = 1;
    pass_.succeeded = false;
    state_.store(state);
    // The stop token is left empty here; the thread's own token fills it inside the lambda.
    NpcePassContext context{link_, view_, state_, pass_, d_.bounds, {}};
    worker_.start([context](std::stop_token stop) mutable {
        context.stop = stop;
        // Ties the link's waits to this thread's stop, so the destructor's stop can end a wait
        // that is in progress.
        context.link.watch(stop);
        ReadThread_NPCE(std::move(context)).Execute();
    });
}

// The memo keeps its lines.
void NpceWindowLogic::EXIT_NPCEClick() {
    // EXIT is ignored while an operation is running.
    if (state_.load() != NpceState::NONE)
        return;
    d_.navigator.showWindow(WindowId::Main);
    d_.navigator.hideWindow(WindowId::Npce);
}

}  // namespace ziv
