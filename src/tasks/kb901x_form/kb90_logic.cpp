/*
 * Drives the KB90xx window. At construction it fills the board selector from the connection
 * database; after that, the two selectors and the pin-1 box feed applyWiring, which shows the
 * computed wiring once a database board and a cable are both chosen. READ and WRITE each open the
 * link through openAndCheck, ask for a file, join any earlier worker, fill pass_ and start
 * ReadThread_KB90 through beginPass. While a pass runs, state_ is not NONE, and READ, WRITE, EXIT,
 * the lone check and the ZENTAB query all return early. Choosing entry 0 queries the ZENTAB board
 * over the same link.
 */
#include "tasks/kb901x_form/kb90_logic.h"

#include <algorithm>

#include "core/colour.h"
#include "core/image_loader.h"
#include "core/regular_file.h"
#include "core/time_line.h"

namespace ziv {

using namespace kb90;

// view_ and link_ are taken from d_, which is declared before them, so they use the moved-in deps
// rather than the moved-from argument.
Kb90WindowLogic::Kb90WindowLogic(Kb90WindowDeps deps)
    : d_(std::move(deps)), view_(d_.view), link_(*d_.driver, kLinkBufferSize) {
    loadDatabase();
}

// A running pass is stopped and joined here, before the link, view and pass data it uses are
// destroyed.
Kb90WindowLogic::~Kb90WindowLogic() {
    worker_.stopAndJoin();
}

// ---- wiring ----

void Kb90WindowLogic::loadDatabase() {
    view_.showCablePrompt(wiring_text::kCablePrompt);
    view_.showBoardPrompt(wiring_text::kBoardPrompt);
    view_.setCableSelectorColour(SelectorColour::Yellow);
    view_.setBoardSelectorColour(SelectorColour::Yellow);
    const DatabaseRead database = readConnectionDatabase(d_.database);
    if (!database.ok()) {
        view_.setWiringText(wiring_text::kNoDatabase);
        // A missing database is reported only by the wiring text; any other read failure also
        // gives its reason.
        if (!database.missing)
            view_.systemReason(databaseProblem(d_.database, database.error));
        view_.setCableSelectorColour(SelectorColour::ButtonFace);
        view_.setBoardSelectorColour(SelectorColour::ButtonFace);
        view_.setBoardSelectorEnabled(false);
        view_.setCableSelectorEnabled(false);
        view_.setPin1BoxEnabled(false);
        return;
    }
    view_.setBoardSelectorEnabled(true);
    view_.setCableSelectorEnabled(true);
    view_.setPin1BoxEnabled(true);
    // Entry 0 is the external board, so database entry k sits at index k+1, which is the index
    // ComboBox_KB901XSelect receives.
    boardEntries_.assign(1, wiring_text::kExternalBoard);
    boardEntries_.insert(boardEntries_.end(), database.entries.begin(), database.entries.end());
    view_.setBoardItems(boardEntries_);
    // setBoardItems resets the selection, so the prompts are shown again after it.
    view_.showCablePrompt(wiring_text::kCablePrompt);
    view_.showBoardPrompt(wiring_text::kBoardPrompt);
    view_.setWiringText("");
}

void Kb90WindowLogic::ComboBox_KB901XSelect(int index) {
    // Out-of-range indexes, including -1, are ignored and leave the last choice in place.
    if (index < 0 || index >= static_cast<int>(boardEntries_.size()))
        return;
    selectedBoard_ = index;
    if (index == 0) {
        selectExternalBoard();
        return;
    }
    view_.setCableSelectorEnabled(true);
    view_.setPin1BoxEnabled(true);
    view_.setBoardSelectorColour(SelectorColour::ButtonFace);
    // Wiring appears only once a cable is chosen too. For example, board 3 with no cable waits
    // until the cable's choice calls applyWiring.
    if (selectedCable_ >= 0)
        applyWiring();
}

void Kb90WindowLogic::ComboBox_KB901X_FFCSelect(int index) {
    if (index < 0 || index >= static_cast<int>(kFfcCables.size()))
        return;
    selectedCable_ = index;
    view_.setCableSelectorColour(SelectorColour::ButtonFace);
    // Requiring 1 or more excludes both the external board (0) and no choice (-1), neither of
    // which has wiring to show.
    if (selectedBoard_ >= 1)
        applyWiring();
}

void Kb90WindowLogic::CheckBox_KB901XClick(bool checked) {
    pin1ToPin1_ = checked;
    // With either selector unset, the flag is only stored and is used by the next applyWiring.
    if (selectedBoard_ >= 1 && selectedCable_ >= 0)
        applyWiring();
}

void Kb90WindowLogic::applyWiring() {
    // Both indexes are already checked by the callers. The board's entry text, the cable's pin
    // count and the pin-1 choice decide the outcome.
    const WiringOutcome outcome = computeWiring(
        boardEntries_[static_cast<std::size_t>(selectedBoard_)],
        cablePinCount(kFfcCables[static_cast<std::size_t>(selectedCable_)]), pin1ToPin1_);
    // An invalid number goes to an error box, and the wiring label keeps its previous text.
    if (outcome.invalidNumber)
        view_.showErrorBox(outcome.text);
    else
        view_.setWiringText(outcome.text);
}

void Kb90WindowLogic::selectExternalBoard() {
    view_.setCableSelectorEnabled(false);
    view_.setPin1BoxEnabled(false);
    view_.setCableSelectorColour(SelectorColour::ButtonFace);
    view_.setBoardSelectorColour(SelectorColour::ButtonFace);
    // Cleared first, so a skipped or failed detection cannot leave an earlier result standing.
    zentabDetected_ = false;
    // A running pass owns the link; the board cannot be asked now.
    if (state_.load() != Kb90State::NONE) {
        view_.setWiringText(wiring_text::kSettingsNotSent);
        return;
    }
    if (identifyProgrammer(link_, LinkVariant::Kb90, view_) != IdentifyResult::Ready)
        return;
    // The two Found results choose which leads line the information box shows; every other result
    // leaves the settings-not-sent text.
    const ZentabResult result =
        detectZentab(link_, kb90ZentabVariant(), view_, d_.bounds.boardAnswer, d_.bounds.byteAnswer,
                     zentabOrientation12_);
    switch (result) {
        case ZentabResult::Found12:
        case ZentabResult::Found3132:
            zentabDetected_ = true;
            view_.setWiringText(wiring_text::kZentabSelected);
            view_.showInformationBox(std::string(wiring_text::kZentabConnectLine) + "\n" +
                                     (result == ZentabResult::Found12
                                          ? wiring_text::kZentabLeads12
                                          : wiring_text::kZentabLeads3132) +
                                     "\n" + wiring_text::kZentabThenLine);
            break;
        case ZentabResult::NoAnswer:
            view_.addLine(text::kLost);
            view_.setWiringText(wiring_text::kSettingsNotSent);
            break;
        case ZentabResult::NotFound:
        case ZentabResult::BothBitsClear:
            view_.setWiringText(wiring_text::kSettingsNotSent);
            break;
    }
    // The link is closed after every detection result, since no pass follows that would use it.
    link_.close();
}

// ---- READ, WRITE, EXIT ----

void Kb90WindowLogic::signal(std::uint8_t signalByte) {
    // The answer is discarded, so a silent ZIV is not reported here.
    sendAndAwaitByte(link_, signalByte, d_.bounds.byteAnswer);
}

// On success the link stays open for the caller. On a failed check it gets the failure signal and
// is closed.
bool Kb90WindowLogic::openAndCheck() {
    if (identifyProgrammer(link_, LinkVariant::Kb90, view_) != IdentifyResult::Ready)
        return false;
    if (!connectionCheck(link_, externalBoardSelected(), view_, d_.bounds)) {
        signal(cmd::kFailureSignal);
        link_.close();
        return false;
    }
    signal(cmd::kSuccessSignal);
    return true;
}

bool Kb90WindowLogic::checkConnection() {
    if (state_.load() != Kb90State::NONE)
        return false;
    // The link is closed even after a good check, since no pass follows it.
    const bool good = openAndCheck();
    link_.close();
    return good;
}

void Kb90WindowLogic::KB901X_READClick() {
    if (state_.load() != Kb90State::NONE)
        return;
    if (!openAndCheck())
        return;
    const auto path = view_.askSaveFile(kSaveDialog);
    if (!path) {
        view_.addLine(kb90_text::kSaveCancelled);
        view_.addLine("");
        link_.close();
        return;
    }
    DumpFileOpen dump = DumpFile::create(*path);
    if (!dump.file) {
        view_.showErrorBox(fileErrorText(kb90_text::kCreateFailed, *path, dump.error));
        link_.close();
        return;
    }
    // Any earlier worker thread is joined before pass_ is changed, so no thread still uses it.
    worker_.join();
    pass_.dump = std::move(dump.file);
    view_.addLine(kb90_text::kSaveTheFile);
    view_.addLine(pathInFull(*path).string());
    view_.setGaugeColour(colour::kGreen);
    view_.setGaugeProgress(0);
    view_.addLine(kb90_text::kReading);
    view_.setButtonEnabled(kb90_button::kWrite, false);
    view_.setButtonEnabled(kb90_button::kExit, false);
    view_.addLine(currentTimeLine());
    beginPass(Kb90State::Reading);
}

void Kb90WindowLogic::KB901X_WRITEClick() {
    if (state_.load() != Kb90State::NONE)
        return;
    if (!openAndCheck())
        return;
    const auto path = view_.askOpenFile(kOpenDialog);
    if (!path) {
        view_.addLine(kb90_text::kOpenCancelled);
        link_.close();
        return;
    }
    const LoadedImage loaded = loadImage(*path, kFlashSize);
    if (!loaded.ok()) {
        view_.showErrorBox(fileErrorText(kb90_text::kOpenFailed, *path, loaded.error));
        link_.close();
        return;
    }
    worker_.join();
    // Only loaded.bytes.size() bytes are written; the rest of pass_.image keeps what it held
    // before.
    std::copy(loaded.bytes.begin(), loaded.bytes.end(), pass_.image.begin());
    view_.addLine(kb90_text::kWriteInFile);
    view_.addLine(pathInFull(*path).string());
    if (!loaded.sizeNote.empty())
        view_.addLine(loaded.sizeNote);
    view_.setGaugeColour(colour::kRed);
    view_.setGaugeProgress(0);
    view_.addLine(kb90_text::kWriting);
    view_.setButtonEnabled(kb90_button::kRead, false);
    view_.setButtonEnabled(kb90_button::kExit, false);
    view_.addLine(currentTimeLine());
    beginPass(Kb90State::Writing);
}

// Without a database no motherboard can be chosen: the cable and pin-1 controls stay off.
void Kb90WindowLogic::resetSelectors() {
    // boardEntries_ is filled only by a successful database load, so it decides whether the
    // selectors can be used.
    const bool usable = !boardEntries_.empty();
    view_.showCablePrompt(wiring_text::kCablePrompt);
    view_.setCableSelectorColour(usable ? SelectorColour::Yellow : SelectorColour::ButtonFace);
    view_.setCableSelectorEnabled(usable);
    view_.showBoardPrompt(wiring_text::kBoardPrompt);
    view_.setBoardSelectorColour(usable ? SelectorColour::Yellow : SelectorColour::ButtonFace);
    view_.setPin1BoxEnabled(usable);
}

// The worker sends the pass's first command itself, so the link has one user at a time.
void Kb90WindowLogic::beginPass(Kb90State state) {
    // The block counter starts at 1 for every pass, and succeeded is cleared so lastPassSucceeded
    // reflects only this pass.
    pass_.blockCounter = 1;
    pass_.succeeded = false;
    // Stored before the thread starts, so a click arriving meanwhile already sees the pass
    // running.
    state_.store(state);
    // The external-board choice is captured now, so later selector changes do not reach the
    // running pass. The stop token is filled in on the worker thread.
    Kb90PassContext context{link_, view_, state_, pass_, externalBoardSelected(), d_.bounds, {}};
    worker_.start([context](std::stop_token stop) mutable {
        context.stop = stop;
        // The link watches the same stop token, so a stop request also reaches the link.
        context.link.watch(stop);
        ReadThread_KB90(std::move(context)).Execute();
    });
}

void Kb90WindowLogic::EXIT_KB901XClick() {
    if (state_.load() != Kb90State::NONE)
        return;
    view_.clearMemo();
    // The selectors and indexes are reset for the next opening; boardEntries_ stays, and the
    // database is not read again.
    d_.navigator.showWindow(WindowId::Main);
    d_.navigator.hideWindow(WindowId::Kb90);
    view_.setGaugeProgress(0);
    resetSelectors();
    view_.setWiringLabelEnabled(true);
    selectedBoard_ = -1;
    selectedCable_ = -1;
}

}  // namespace ziv
