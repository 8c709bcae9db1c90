/*
 * Runs the EDID window's two operations. A READ or WRITE click on the user-interface thread checks
 * the state, identifies the programmer and, for a write, loads the file. It then sets the state
 * and starts the worker, which runs the exchange and ends it through finish(). state_ is what
 * refuses clicks while an operation runs. After a read, the save dialog runs back on the view
 * thread, so the operation stays open until the file is saved or given up. failed() sends the
 * failure signal byte, a good read or write sends the success byte, and an unknown status sends
 * neither.
 */
#include "tasks/edid/edid_logic.h"

#include <algorithm>

#include "core/image_loader.h"
#include "core/operation_end.h"

namespace ziv {

using namespace edid;

// link_ is built over *driver_, which only works because driver_ is declared first and so is
// already moved in. The 512-byte buffer holds the 258-byte read answer or the 256-byte image.
EdidWindowLogic::EdidWindowLogic(std::shared_ptr<FtdiDriver> driver, TaskView& view,
                                 WindowNavigator& navigator, Bounds bounds)
    : driver_(std::move(driver)),
      view_(view),
      navigator_(navigator),
      bounds_(bounds),
      link_(*driver_, kLinkBufferSize) {}

// The worker uses link_, view_ and dump_, so it is stopped and joined before any member is
// destroyed.
EdidWindowLogic::~EdidWindowLogic() {
    worker_.stopAndJoin();
}

// Any identify result other than Ready counts as not open. The state stays NONE and no worker
// starts.
bool EdidWindowLogic::openLink() {
    return identifyProgrammer(link_, LinkVariant::Edid, view_) == IdentifyResult::Ready;
}

// A blank line, then the 16 dump lines of the 256-byte image.
void EdidWindowLogic::addDump(const Image& image) {
    view_.addLine("");
    for (const auto& line : hexDump(image)) view_.addLine(line);
}

// Returns Failed so that a caller can pass it straight to finish().
EdidOutcome EdidWindowLogic::failed(const char* line) {
    view_.addLine(line);
    link_.sendByte(link_settings::kFailureSignal);
    return EdidOutcome::Failed;
}

// Unlike failed(), this sends no signal byte to the ZIV.
EdidOutcome EdidWindowLogic::unknownStatus(std::span<const std::uint8_t> status) {
    view_.addLine(edid_text::kUnknownStatus + statusText(status));
    return EdidOutcome::Failed;
}

// The window shows no time line and leaves its buttons alone: clicks are refused by state.
void EdidWindowLogic::finish(EdidOutcome outcome) {
    // The outcome is stored before endOperation gets state_, because lastOutcome is read as valid
    // once the state is NONE.
    outcome_.store(outcome);
    endOperation(view_, link_, dump_, state_, OperationEnd{false, {}});
}

// The memo is cleared before identifying, so the identify lines start a fresh memo.
void EdidWindowLogic::EDID_READClick() {
    if (state_.load() != EdidState::NONE)
        return;
    view_.clearMemo();
    if (!openLink()) {
        outcome_.store(EdidOutcome::NotReady);
        return;
    }
    // Reaps the previous operation's thread, which may still be returning after handing back, so
    // at most one worker runs.
    worker_.join();
    // The state is set before the worker starts, so a second click from now on is refused.
    state_.store(EdidState::Reading);
    worker_.start([this](std::stop_token stop) {
        link_.watch(stop);
        readExchange();
    });
}

void EdidWindowLogic::readExchange() {
    view_.addLine(edid_text::kReading);
    link_.send(std::array<std::uint8_t, 2>{kEdidCommand, kReadCommand});
    const auto answer = collectUpTo(link_, kReadAnswerSize, bounds_.readAnswer);
    // A ZIV that falls silent mid-answer is treated like an EEPROM that does not answer.
    const auto status = std::span(answer).subspan(std::min(answer.size(), kImageSize));
    // The min keeps subspan in range for a short answer: 100 bytes give an empty status and 257
    // give one byte. Any answer short of 258 bytes counts as Er, whatever it holds.
    const Status kind = answer.size() == kReadAnswerSize
                            ? statusOf(std::string_view(
                                  reinterpret_cast<const char*>(status.data()), status.size()))
                            : Status::Er;
    // An unrecognised status ends the read without a signal byte.
    if (kind == Status::Other)
        return finish(unknownStatus(status));
    if (kind == Status::Er) {
        failed(edid_text::kReadNoResponse);
        view_.addLine("");
        return finish(EdidOutcome::Failed);
    }
    // The first 256 bytes are the image; the two status bytes after them are not kept.
    Image image;
    std::copy_n(answer.begin(), kImageSize, image.begin());
    view_.addLine(edid_text::kReadOk);
    addDump(image);
    view_.addLine("");
    // The success byte goes out before the link is closed.
    link_.sendByte(link_settings::kSuccessSignal);
    // The link is not held while the operator chooses a file.
    link_.close();
    // The image is captured by value because answer dies when this returns. finish() runs only
    // after the dialog, so the state stays Reading and clicks stay refused meanwhile.
    view_.continueOnViewThread([this, image] { finish(saveImage(image)); });
}

// Runs on the view thread. Cancelling the dialog writes no file and returns Cancelled.
EdidOutcome EdidWindowLogic::saveImage(const Image& image) {
    const auto path = view_.askSaveFile(SaveDialog1);
    if (!path) {
        view_.addLine(edid_text::kSaveInterrupted);
        return EdidOutcome::Cancelled;
    }
    DumpFileOpen opened = DumpFile::create(*path);
    if (!opened.file) {
        view_.showErrorBox(fileErrorText(edid_text::kCreateError, *path, opened.error));
        view_.addLine("");
        return EdidOutcome::Failed;
    }
    // The file is kept in dump_ because finish() hands dump_ to endOperation.
    dump_ = std::move(opened.file);
    view_.addLine(edid_text::kSaveFile);
    view_.addLine(path->string());
    dump_->write(image);
    // A full disk must not pass for a saved image.
    if (!dump_->commit()) {
        view_.addLine(edid_text::kFileWriteError);
        // The dump file's own failure is shown as the system reason, after the generic line.
        view_.systemReason(dump_->failure());
        return EdidOutcome::Failed;
    }
    return EdidOutcome::Done;
}

// The link is opened before the file is chosen. Each refusal before the worker closes the link,
// stores an outcome and leaves the state NONE.
void EdidWindowLogic::EDID_WRITEClick() {
    if (state_.load() != EdidState::NONE)
        return;
    view_.clearMemo();
    if (!openLink()) {
        outcome_.store(EdidOutcome::NotReady);
        return;
    }
    const auto path = view_.askOpenFile(OpenDialog1);
    if (!path) {
        view_.addLine(edid_text::kWriteInterrupted);
        link_.close();
        outcome_.store(EdidOutcome::Cancelled);
        return;
    }
    // The file is loaded against the 256-byte image size.
    const LoadedImage loaded = loadImage(*path, kImageSize);
    if (!loaded.ok()) {
        view_.showErrorBox(fileErrorText(edid_text::kOpenError, *path, loaded.error));
        view_.addLine("");
        link_.close();
        outcome_.store(EdidOutcome::Failed);
        return;
    }
    // The loader's note is shown only when it gives one.
    if (!loaded.sizeNote.empty())
        view_.addLine(loaded.sizeNote);
    Image image;
    std::copy_n(loaded.bytes.begin(), kImageSize, image.begin());
    worker_.join();
    state_.store(EdidState::Writing);
    // The image is copied into the lambda, so the worker does not depend on the click handler's
    // stack.
    worker_.start([this, image](std::stop_token stop) {
        link_.watch(stop);
        writeExchange(image);
    });
}

// The exchange has two bounded waits: one ready byte before the image is sent, then the two status
// bytes after it.
void EdidWindowLogic::writeExchange(const Image& image) {
    view_.addLine(edid_text::kWriting);
    link_.send(std::array<std::uint8_t, 2>{kEdidCommand, kWriteCommand});
    // No ready byte within bounds_.readyByte means the image is never sent.
    if (collectUpTo(link_, kReadyByteSize, bounds_.readyByte).size() != kReadyByteSize)
        return finish(failed(edid_text::kWriteFailed));
    // The dump is shown before sending, so the memo holds what was written even if the write then
    // fails.
    addDump(image);
    view_.addLine("");
    link_.send(image);
    // A status short of two bytes within bounds_.writeStatus counts as a failed write.
    const auto status = collectUpTo(link_, kStatusSize, bounds_.writeStatus);
    if (status.size() != kStatusSize)
        return finish(failed(edid_text::kWriteFailed));
    // Ok sends the success byte and Er the failure byte. Other falls out of the switch to
    // unknownStatus, which sends no byte.
    switch (statusOf(std::string_view(reinterpret_cast<const char*>(status.data()), kStatusSize))) {
        case Status::Ok:
            view_.addLine(edid_text::kWriteOk);
            link_.sendByte(link_settings::kSuccessSignal);
            return finish(EdidOutcome::Done);
        case Status::Er:
            return finish(failed(edid_text::kWriteFailed));
        case Status::Other:
            break;
    }
    finish(unknownStatus(status));
}

// Refused while an operation runs. The main window is shown before this one is hidden.
void EdidWindowLogic::EXIT_EDIDClick() {
    if (state_.load() != EdidState::NONE)
        return;
    view_.clearMemo();
    navigator_.showWindow(WindowId::Main);
    navigator_.hideWindow(WindowId::Edid);
}

}  // namespace ziv
