/*
 * Drives the MEC16 window's operations. The connection check runs entirely on the UI thread.
 * Erase, read and write identify the programmer and prepare on the UI thread, then hand the rest
 * to a ReadThread_MEC16 worker through a MecPassContext. operation_ is the gate: each button
 * returns unless it is NONE, then sets its own operation, and the UI-thread endings store NONE as
 * their last step. pass_ carries the per-operation state (mode, block counter, dump file, image,
 * success flag), and MecStopRequest is the flag that EXIT raises while an operation runs.
 */
#include "tasks/mec16xx/mec_logic.h"

#include <algorithm>
#include <filesystem>

#include "core/image_loader.h"
#include "core/operation_end.h"
#include "core/regular_file.h"

namespace ziv {

using namespace mec;

namespace {
// A text of several lines, one memo line each.
void addLines(TaskView& view, const std::string& lines) {
    // Splits the text on '\n'. "a\nb" gives two lines, a trailing '\n' adds an empty last line,
    // and an empty text gives one empty line.
    for (std::size_t from = 0;;) {
        const std::size_t end = lines.find('\n', from);
        view.addLine(lines.substr(from, end - from));
        if (end == std::string::npos)
            return;
        from = end + 1;
    }
}
}  // namespace

MecWindowLogic::MecWindowLogic(MecWindowDeps deps)
    : d_(std::move(deps)), view_(d_.view), link_(*d_.driver, kLinkBufferSize) {}

MecWindowLogic::~MecWindowLogic() {
    // The worker holds references to link_, view_ and pass_, so it is stopped and joined before
    // they go away.
    worker_.stopAndJoin();
}

// Both protection shapes turn black at the start of a check or erase, before any new result is
// known.
void MecWindowLogic::blackShapes() {
    view_.setShapeColour(MecShape::Fwp, colour::kBlack);
    view_.setShapeColour(MecShape::BootLock, colour::kBlack);
}

// The order is result signal, release, close note, closing the operation (with the dump, if any),
// time line and blank line. NONE is stored last so no new operation starts mid-ending.
void MecWindowLogic::mecFinish(const char* result, bool english) {
    mecSignal(link_, result, d_.bounds);
    mecRelease(link_, d_.bounds);
    view_.addLine(english ? mec_text::kCloseEn : mec_text::kCloseRu);
    closeOperation(view_, link_, pass_.dump, false);
    view_.addLine(mecTimeLine(english ? mec_text::kCurrentTime : mec_text::kCurrentTimeRu));
    view_.addLine("");
    operation_.store(MecOperation::NONE);
}

void MecWindowLogic::startWorker() {
    // A previous worker may still be returning after its operation ended; joining first ensures
    // two never overlap.
    worker_.join();
    MecPassContext context{link_, view_, operation_, MecStopRequest, pass_, d_.bounds, {}};
    // The context is copied into the thread, and the stop token is filled in there because it only
    // exists once the worker starts.
    worker_.start([context](std::stop_token stop) mutable {
        context.stop = stop;
        context.link.watch(stop);
        ReadThread_MEC16(std::move(context)).Execute();
    });
}

// ---- connection check ----

void MecWindowLogic::BitBtn_MEC16Click() {
    // Each operation is refused unless the window is idle.
    if (operation_.load() != MecOperation::NONE)
        return;
    worker_.join();
    operation_.store(MecOperation::ID);
    pass_.succeeded = false;
    view_.setGaugeProgress(0);
    blackShapes();
    view_.addLine(mecTimeLine(mec_text::kCurrentTime));
    // If the programmer does not answer, nothing else was started, so resetting the gate is the
    // only undo needed.
    if (!identifyProgrammerAnyAnswer(link_, view_)) {
        operation_.store(MecOperation::NONE);
        return;
    }
    bool fault = false;
    const IdRead id = mecReadId(link_, view_, d_.bounds);
    // An incomplete ID marks the check as failed, but the register reads still run.
    if (!id.complete)
        fault = true;
    view_.addLine(mec_text::kIdFromMec + id.text());
    struct Row {
        const char* address;
        const char* label;
        const char* code;
    };
    static constexpr Row kRows[] = {
        {reg::kDisplay, "REG FFFD00h -> ", "I100"},
        {reg::kFlashCommand, "REG FF3908h -> ", "I101"},
        {reg::kFlashEnable, "REG FF3910h -> ", "I102"},
        {reg::kFlashStatus, "REG FF390Ch -> ", "I103"},
    };
    // status keeps the last row read; flash status FF390Ch is last in kRows, so that is what
    // judgeProtection sees.
    RegisterRead status;
    for (const Row& row : kRows) {
        const RegisterRead read = mecReadRegister(link_, row.address, d_.bounds);
        if (read.lost()) {
            view_.addLine(mec_text::lostMec(row.code));
            fault = true;
        } else {
            view_.addLine(row.label + read.result);
        }
        status = read;
    }
    // Protection is judged only when that last read was not lost, and a protected part also counts
    // as a fault.
    if (!status.lost() && judgeProtection(status.status(), MecLanguage::English, view_))
        fault = true;
    pass_.succeeded = !fault;
    mecFinish(fault ? "ERROR" : "OK", true);
}

// ---- erase: opens the link here, the rest runs in the worker ----

void MecWindowLogic::BitBtn_MEC16_ERASEClick() {
    if (operation_.load() != MecOperation::NONE)
        return;
    worker_.join();
    // A stop request left over from an earlier operation would otherwise reach this one.
    MecStopRequest.store(false);
    operation_.store(MecOperation::ERASE);
    pass_.succeeded = false;
    view_.setGaugeProgress(0);
    blackShapes();
    view_.addLine(mecTimeLine(mec_text::kCurrentTimeRu));
    if (!identifyProgrammerAnyAnswer(link_, view_)) {
        operation_.store(MecOperation::NONE);
        return;
    }
    // The erase-info choice is copied into the pass when the button is pressed.
    pass_.eraseInfo = eraseInfo_;
    startWorker();
}

// ---- read ----

void MecWindowLogic::readErrorEnding() {
    // Any partial-dump message is shown before the file is dropped.
    if (const std::string kept = pass_.dump->keepPartial(); !kept.empty())
        view_.addLine(kept);
    pass_.dump.reset();
    mecSignal(link_, "ERROR", d_.bounds);
    mecRelease(link_, d_.bounds);
    view_.addLine(mec_text::kCloseEn);
    // Unlike mecFinish, this ending closes the link directly instead of going through
    // closeOperation.
    link_.close();
    view_.addLine(mecTimeLine(mec_text::kCurrentTime));
    view_.addLine("");
    operation_.store(MecOperation::NONE);
}

void MecWindowLogic::BitBtn_RD_MEC16Click() {
    if (operation_.load() != MecOperation::NONE)
        return;
    worker_.join();
    MecStopRequest.store(false);
    operation_.store(MecOperation::READ_MAIN);
    pass_.succeeded = false;
    view_.setGaugeColour(colour::kGreen);
    view_.setGaugeProgress(0);
    // The gauge counts main-area blocks, in green for reading.
    view_.setGaugeMax(kMainBlocks);
    if (!identifyProgrammerAnyAnswer(link_, view_)) {
        operation_.store(MecOperation::NONE);
        return;
    }
    // Used before the ID read. It signals ERROR and closes without the release step that
    // readErrorEnding sends.
    auto refuse = [this](const std::string& lines) {
        addLines(view_, lines);
        mecSignal(link_, "ERROR", d_.bounds);
        view_.addLine(mec_text::kCloseEn);
        link_.close();
        operation_.store(MecOperation::NONE);
    };
    const auto path = view_.askSaveFile(kMecSaveDialog);
    if (!path) {
        refuse(mec_text::kUserBreak);
        return;
    }
    // The file is created before any flash read, so an unwritable path costs no target access.
    DumpFileOpen dump = DumpFile::create(*path);
    if (!dump.file) {
        // The memo names the file and why it cannot be made.
        refuse(fileErrorText(mec_text::kCreateFailed, *path, dump.error));
        return;
    }
    pass_.dump = std::move(dump.file);
    view_.addLine(mecTimeLine(mec_text::kCurrentTime));
    view_.addLine(mec_text::kWriteToFile);
    view_.addLine(pathInFull(*path).string());
    // readInfo_ picks whether the information area is read after the main area.
    if (readInfo_) {
        view_.addLine(mec_text::kReadMainAndInfo);
        pass_.MecMode = MecReadMode::MainAndInfo;
    } else {
        view_.addLine(mec_text::kReadMainOnly);
        pass_.MecMode = MecReadMode::MainOnly;
    }
    view_.addLine(mec_text::kReadingFlash);
    const IdRead id = mecReadId(link_, view_, d_.bounds);
    view_.addLine(mec_text::kIdFromMec + id.text());
    // With an invalid ID the flash registers are never written.
    if (id.invalid()) {
        view_.addLine(mec_text::kInvalidIdRead);
        readErrorEnding();
        return;
    }
    // Flash enable must succeed before the read command is issued; a lost write ends with code
    // R100 or R101.
    if (mecWriteRegister(link_, reg::kFlashEnable, value::kEnable, d_.bounds) == kMecLost) {
        view_.addLine(mec_text::lostMec("R100"));
        readErrorEnding();
        return;
    }
    view_.addLine(mec_text::kRegFf3910One);
    if (mecWriteRegister(link_, reg::kFlashCommand, value::kReadCommand, d_.bounds) == kMecLost) {
        view_.addLine(mec_text::lostMec("R101"));
        readErrorEnding();
        return;
    }
    view_.addLine(mec_text::kRegFf3908Read);
    // The worker reads from block 1 onward.
    pass_.MecBlockCounter = 1;
    startWorker();
}

// ---- write ----

void MecWindowLogic::writeErrorEnding() {
    // The error is signalled with raw bytes here, not through mecSignal.
    pass_.image.clear();
    link_.sendByte(cmd::kErrorSignal);
    link_.sendByte(cmd::kRelease);
    view_.addLine(mec_text::kCloseRu);
    link_.close();
    view_.addLine(mecTimeLine(mec_text::kCurrentTimeRu));
    view_.addLine("");
    operation_.store(MecOperation::NONE);
}

void MecWindowLogic::BitBtn_MEC16_WRITEClick() {
    if (operation_.load() != MecOperation::NONE)
        return;
    worker_.join();
    MecStopRequest.store(false);
    operation_.store(MecOperation::WRITE_MAIN);
    pass_.succeeded = false;
    view_.setGaugeColour(colour::kRed);
    view_.setGaugeProgress(0);
    // The gauge counts pages, in red for writing.
    view_.setGaugeMax(kPages);
    if (!identifyProgrammerAnyAnswer(link_, view_)) {
        operation_.store(MecOperation::NONE);
        return;
    }
    auto refuse = [this](const std::string& lines) {
        addLines(view_, lines);
        link_.sendByte(cmd::kErrorSignal);
        view_.addLine(mec_text::kCloseRu);
        link_.close();
        operation_.store(MecOperation::NONE);
    };
    const auto path = view_.askOpenFile(kMecOpenDialog);
    if (!path) {
        refuse(mec_text::kWriteCancelled);
        return;
    }
    // A missing, empty or not regular file is refused before the target is touched.
    LoadedImage loaded = loadImage(*path, kMainSize);
    if (!loaded.ok()) {
        refuse(fileErrorText(mec_text::kOpenFailed, *path, loaded.error));
        return;
    }
    // The image keeps min(fileSize, kMainSize) bytes. A longer file is cut to the main size; a
    // shorter one keeps its own length.
    loaded.bytes.resize(std::min<std::uintmax_t>(loaded.fileSize, kMainSize));
    pass_.image = std::move(loaded.bytes);
    view_.addLine(mecTimeLine(mec_text::kCurrentTimeRu));
    view_.addLine(mec_text::kWritingFile);
    view_.addLine(pathInFull(*path).string());
    // A short file is reported page by page, as it is written; a long one is cut here.
    if (loaded.fileSize > kMainSize)
        view_.addLine(loaded.sizeNote);
    view_.addLine(mec_text::kWriteMainOnly);
    pass_.MecMode = MecReadMode::MainOnly;
    view_.addLine(mec_text::kWritingMain);
    const IdRead id = mecReadIdDirect(link_, view_, d_.bounds);
    view_.addLine(mec_text::kIdFromMec16 + id.text());
    if (id.invalid()) {
        view_.addLine(mec_text::kInvalidIdWrite);
        writeErrorEnding();
        return;
    }
    const RegisterRead status = mecReadRegister(link_, reg::kFlashStatus, d_.bounds);
    if (status.lost()) {
        view_.addLine(mec_text::lostMec16("TW001"));
        writeErrorEnding();
        return;
    }
    // A protected part refuses the write before any flash register is changed.
    if (judgeProtection(status.status(), MecLanguage::Russian, view_)) {
        view_.addLine(mec_text::kWriteRefused);
        writeErrorEnding();
        return;
    }
    struct Step {
        const char* address;
        const char* data;
        const char* done;
        const char* code;
    };
    static constexpr Step kSteps[] = {
        {reg::kFlashEnable, value::kEnable, mec_text::kWroteFf3910One, "W100"},
        {reg::kFlashCommand, value::kProgramCommand, mec_text::kWroteFf3908Program, "W101"},
        {reg::kFlashAddress, value::kZero, mec_text::kWroteFf3904Zero, "W101A"},
    };
    // The enable, program-command and address-zero writes go in that order. The first lost write
    // ends the operation with its own code, and the later steps are not sent.
    for (const Step& step : kSteps) {
        if (mecWriteRegister(link_, step.address, step.data, d_.bounds) == kMecLost) {
            view_.addLine(mec_text::lostMec16(step.code));
            writeErrorEnding();
            return;
        }
        view_.addLine(step.done);
    }
    // The worker programs from page 1 onward.
    pass_.MecBlockCounter = 1;
    startWorker();
}

// ---- HELP, STOP and EXIT ----

void MecWindowLogic::BitBtn_MEC16_HELPClick() {
    // Help is printed only while idle, so it never interleaves with an operation's lines.
    if (operation_.load() != MecOperation::NONE)
        return;
    for (const char* line : kMecHelp) view_.addLine(line);
}

void MecWindowLogic::EXIT_MEC16Click() {
    const MecOperation running = operation_.load();
    if (running != MecOperation::NONE) {
        // Only the MAIN read honours it; the erase and the write run to their end.
        const bool first = !MecStopRequest.exchange(true);
        if (first && running != MecOperation::READ_MAIN && running != MecOperation::READ_INFO)
            view_.addLine(mec_text::kStopWaitsForStep);
        return;
    }
    // The window is left only when no operation runs.
    d_.navigator.showWindow(WindowId::Main);
    d_.navigator.hideWindow(WindowId::Mec16);
}

}  // namespace ziv
