/*
 * Runs the MEC16xx erase, flash read and flash write on the worker thread. Execute dispatches on
 * the shared operation to erase, readMain or write. readMain may continue into readInfo. Each of
 * these drives the link step by step, reports through the view and sets data.succeeded. Every path
 * of these operations finishes in end(), which closes the operation and sets it back to NONE.
 * Blocks and pages are counted in data.MecBlockCounter, and lost-link lines carry codes such as
 * E104 or P103 that name the failing step.
 */
#include "tasks/mec16xx/mec_worker.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/operation_end.h"
#include "core/time_line.h"

namespace ziv {

using namespace mec;

const char* operationText(MecOperation operation) {
    switch (operation) {
        case MecOperation::NONE:
            return "NONE";
        case MecOperation::ID:
            return "ID";
        case MecOperation::ERASE:
            return "ERASE";
        case MecOperation::READ_MAIN:
            return "READ_MAIN";
        case MecOperation::READ_INFO:
            return "READ_INFO";
        case MecOperation::WRITE_MAIN:
            return "WRITE_MAIN";
        case MecOperation::WRITE_INFO:
            return "WRITE_INFO";
    }
    return "NONE";
}

const char* modeText(MecReadMode mode) {
    return mode == MecReadMode::MainAndInfo ? "MAIN+INFO" : "MAIN only";
}

namespace mec_text {
std::string lostMec(const char* code) {
    return std::string("Потеряна связь с MEC (") + code + ")";
}
std::string lostMec16(const char* code) {
    return std::string("Потеряна связь с MEC16 (") + code + ")";
}
std::string lostMec16Dot(const char* code) {
    return lostMec16(code) + ".";
}
std::string lostCommunication(const char* code) {
    return std::string("Lost communication with MEC (") + code + ").";
}
}  // namespace mec_text

namespace {
// One decimal place: 12.34 seconds elapsed shows as 12.3.
std::string secondsText(std::chrono::duration<double> elapsed) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", elapsed.count());
    return text;
}
}  // namespace

std::string mecTimeLine(const char* prefix) {
    return prefix + localDateTimeText();
}

// Only two bits of the status byte count: 0x10 for FWP and 0x08 for boot lock. Each gives one memo
// line in the chosen language and one shape colour. Status 0x18 turns both shapes red and returns
// true; 0x01, busy only, turns both green and returns false.
bool judgeProtection(std::uint8_t status, MecLanguage language, MecFormView& view) {
    const bool english = language == MecLanguage::English;
    const bool fwp = (status & kStatusFwp) != 0;
    const bool bootLock = (status & kStatusBootLock) != 0;
    if (fwp)
        view.addLine(english ? mec_text::kFwpActive : mec_text::kFwpActiveRu);
    else
        view.addLine(english ? mec_text::kFwpClear : mec_text::kFwpClearRu);
    view.setShapeColour(MecShape::Fwp, fwp ? colour::kRed : colour::kGreen);
    if (bootLock)
        view.addLine(english ? mec_text::kBootLockActive : mec_text::kBootLockActiveRu);
    else
        view.addLine(english ? mec_text::kBootLockClear : mec_text::kBootLockClearRu);
    view.setShapeColour(MecShape::BootLock, bootLock ? colour::kRed : colour::kGreen);
    return fwp || bootLock;
}

// The three writes run in order (finish, zero, disable), each tried whatever the previous one
// returned. A lost write is reported only when the link has no stop request, so a STOP adds no
// lost lines.
void closingRegisterWrites(ProgrammerLink& link, TaskView& view, const ClosingCodes& codes,
                           const WaitBounds& bounds) {
    auto write = [&](const char* address, const char* data, const char* done, std::string lost) {
        if (mecWriteRegister(link, address, data, bounds) != kMecLost)
            view.addLine(done);
        else if (!link.stopRequested())
            view.addLine(lost);
    };
    write(reg::kFlashCommand, value::kFinishCommand, mec_text::kRegFf3908Finish,
          mec_text::lostMec16Dot(codes.finish));
    write(reg::kFlashCommand, value::kZero, mec_text::kRegFf3908Zero,
          mec_text::lostMec16Dot(codes.zero));
    write(reg::kFlashEnable, value::kZero, mec_text::kRegFf3910Zero,
          mec_text::lostMec16(codes.disable));
}

void ReadThread_MEC16::Execute() {
    // READ_INFO is reached only from readMain. NONE and ID return here without calling end().
    switch (c_.operation.load()) {
        case MecOperation::ERASE:
            erase();
            break;
        case MecOperation::READ_MAIN:
            readMain();
            break;
        case MecOperation::WRITE_MAIN:
            write();
            break;
        default:
            break;
    }
}

// ---- erase ----

void ReadThread_MEC16::erase() {
    ProgrammerLink& link = c_.link;
    MecFormView& view = c_.view;
    // Any fault found cancels the erase, but every check still runs, so the memo shows the ID, the
    // status and the protection.
    bool fault = false;
    // The erase asks for the ID with the bare bytes whatever the generation: the ZIV may
    // rely on them.
    const IdRead id = mecReadIdDirect(link, view, c_.bounds);
    if (!id.complete)
        fault = true;
    view.addLine(mec_text::kIdFromMec16 + id.text());
    const RegisterRead status = mecReadRegister(link, reg::kFlashStatus, c_.bounds);
    if (status.lost()) {
        failureLine(mec_text::lostMec16("E100"));
        fault = true;
    } else {
        view.addLine(mec_text::kStatusRegister + status.result);
        if (judgeProtection(status.status(), MecLanguage::Russian, view))
            fault = true;
    }
    if (fault) {
        // The failure byte goes out bare, without mecSignal's wait, on either generation.
        link.sendByte(cmd::kErrorSignal);
        view.addLine(mec_text::kEraseCancelled);
    } else {
        // written reports a lost write with its code and returns false. The && chains below stop
        // at the first false, so the later registers are not written.
        auto written = [&](const char* address, const char* data, const char* done,
                           const char* code) {
            if (mecWriteRegister(link, address, data, c_.bounds) == kMecLost) {
                failureLine(mec_text::lostMec16(code));
                return false;
            }
            view.addLine(done);
            return true;
        };
        // The selector is 00F80000 for MAIN alone and 00FC0000 when INFO is to be erased too.
        const char* selector = c_.data.eraseInfo ? value::kEraseMainAndInfo : value::kEraseMain;
        const bool erased =
            written(reg::kFlashEnable, value::kEnable, mec_text::kWroteFf3910One, "E101") &&
            written(reg::kFlashCommand, value::kEraseCommand, mec_text::kWroteFf3908Erase,
                    "E102") &&
            written(reg::kFlashAddress, selector, mec_text::kEraseSent, "E103");
        bool done = false;
        if (erased) {
            // The target stays busy for the whole erase; the bound ends a busy that never
            // clears like a lost read. Meanwhile the operator sees that it is still waiting.
            const auto started = LinkClock::now();
            const auto deadline = started + c_.bounds.eraseBusy;
            // With the default 30 s bound, a waiting line comes about every 5 s, at most six
            // times.
            const auto reportEvery = c_.bounds.eraseBusy / 6;
            auto nextReport = started + reportEvery;
            for (;;) {
                // The loop has no pause of its own; each pass takes as long as one register
                // exchange.
                const RegisterRead poll = mecReadRegister(link, reg::kFlashStatus, c_.bounds);
                const auto now = LinkClock::now();
                // A lost poll is judged before its status is used: a lost read leaves the bytes
                // zero, which would otherwise read as not busy and count as done.
                if (stopping() || poll.lost() ||
                    ((poll.status() & kStatusBusy) && now > deadline)) {
                    failureLine(mec_text::lostMec16("E104"));
                    break;
                }
                if ((poll.status() & kStatusBusy) && now >= nextReport) {
                    view.addLine(mec_text::kEraseBusyWait +
                                 secondsText(std::chrono::duration<double>(now - started)) +
                                 mec_text::kSeconds);
                    nextReport += reportEvery;
                }
                if (!(poll.status() & kStatusBusy)) {
                    view.addLine(mec_text::kEraseDone);
                    done = true;
                    break;
                }
            }
        }
        // The OK byte and succeeded are set only when the busy bit cleared and all three closing
        // writes were answered.
        if (done &&
            written(reg::kFlashCommand, value::kFinishCommand, mec_text::kWroteFf3908Finish,
                    "E105") &&
            written(reg::kFlashCommand, value::kZero, mec_text::kWroteFf3908Zero, "E106") &&
            written(reg::kFlashEnable, value::kZero, mec_text::kWroteFf3910Zero, "E107")) {
            link.sendByte(cmd::kOkSignal);
            c_.data.succeeded = true;
        }
    }
    // The bare release byte '0' goes out on every erase path, whatever the generation.
    link.sendByte(cmd::kRelease);
    view.addLine(mec_text::kCloseRu);
    end(mec_text::kCurrentTimeRu);
}

// ---- read ----

void ReadThread_MEC16::readMain() {
    ProgrammerLink& link = c_.link;
    std::int32_t& counter = c_.data.MecBlockCounter;
    // The worker sends the start itself, so the link has one user at a time.
    link.send(bulkReadFrame(generationOf(link), kMainAddress));
    // For each block the loop awaits it, stores its 1024 data bytes, checks for STOP and then its
    // status byte, and asks for the next one with 'N'. Counting from 1, it ends after block 192,
    // which is 196608 bytes.
    for (;;) {
        // A block that does not come whole within the bound ends the read like a bad one.
        const bool arrived = awaitBlock();
        // A missing block is a failure unless a STOP caused it. With the stop request set and the
        // worker not stopping, it falls through to userBreak(false) below.
        if (!arrived && (!c_.stopRequest.load() || stopping())) {
            readFailed("P103", true);
            return;
        }
        if (arrived) {
            c_.data.dump->write(std::span(link.buffer).first(kBlockSize));
            // kMainBlocks / kMainBlocks is 1, so the progress is the block counter itself.
            c_.view.setGaugeProgress(static_cast<std::int64_t>(kMainBlocks / kMainBlocks) *
                                     counter);
        }
        // STOP is honoured after a block's data is stored but before its status byte is judged.
        if (c_.stopRequest.load() || stopping()) {
            userBreak(arrived);
            return;
        }
        if (link.buffer[kBlockSize] != kBlockGood) {
            readFailed("P103", true);
            return;
        }
        if (counter == static_cast<std::int32_t>(kMainBlocks))
            break;
        link.sendByte(cmd::kNext);
        ++counter;
    }
    // The 'X' ends the streaming before either INFO or the closing writes.
    link.sendByte(cmd::kStopStreaming);
    // INFO goes on into the same file, unless the file has already refused a block.
    if (c_.data.MecMode == MecReadMode::MainAndInfo && c_.data.dump->failure().empty()) {
        c_.view.addLine(mec_text::kReadFlashDone);
        readInfo();
        return;
    }
    const bool kept = dumpCommitted(mec_text::kReadFlashDone);
    closingRegisterWrites(link, c_.view, {"P104", "P105", "P106"}, c_.bounds);
    readEnd(kept);
}

// STOP is looked at while a block is awaited: a silent ZIV must not keep it waiting.
bool ReadThread_MEC16::awaitBlock() {
    const auto deadline = LinkClock::now() + c_.bounds.blockAnswer;
    for (;;) {
        // Each slice is at most kStopSlice and never negative. Once the deadline has passed the
        // slice is 0 and left is not above it, so the next failed try ends the wait.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - LinkClock::now());
        const auto slice = std::clamp(left, std::chrono::milliseconds{0}, kStopSlice);
        if (awaitExactly(c_.link, kBlockAnswerSize, slice))
            return true;
        // left <= slice means this try used the rest of the bound.
        if (c_.stopRequest.load() || stopping() || left <= slice)
            return false;
    }
}

// The operator's STOP: after a silent ZIV the closing bytes still go, unawaited and unjudged.
void ReadThread_MEC16::userBreak(bool answering) {
    ProgrammerLink& link = c_.link;
    link.sendByte(cmd::kStopStreaming);
    c_.view.addLine(mec_text::kUserBreakRead);
    if (answering) {
        closingRegisterWrites(link, c_.view, {"P100", "P101", "P102"}, c_.bounds);
        mecRelease(link, c_.bounds);
        mecSignal(link, "ERROR", c_.bounds);
    } else {
        // Value-initialised bounds are all zero, so each exchange below sends its bytes and gives
        // up on the answer at once.
        const WaitBounds unawaited{};
        mecWriteRegister(link, reg::kFlashCommand, value::kFinishCommand, unawaited);
        mecWriteRegister(link, reg::kFlashCommand, value::kZero, unawaited);
        mecWriteRegister(link, reg::kFlashEnable, value::kZero, unawaited);
        mecRelease(link, unawaited);
        mecSignal(link, "ERROR", unawaited);
    }
    c_.view.addLine(mec_text::kCloseEn);
    end(mec_text::kCurrentTime);
}

void ReadThread_MEC16::readInfo() {
    ProgrammerLink& link = c_.link;
    std::int32_t& counter = c_.data.MecBlockCounter;
    c_.operation.store(MecOperation::READ_INFO);
    // INFO blocks are counted from 1 again, so the second block ends the loop.
    counter = 1;
    // Failures here are reported and the read goes on: the INFO blocks then tell.
    if (mecWriteRegister(link, reg::kFlashCommand, value::kFinishCommand, c_.bounds) == kMecLost)
        failureLine(mec_text::lostMec16Dot("P107"));
    else
        c_.view.addLine(mec_text::kRegFf3908Finish);
    c_.view.addLine(mec_text::kReadingInfo);
    if (mecWriteRegister(link, reg::kFlashCommand, value::kReadCommand, c_.bounds) == kMecLost)
        failureLine(mec_text::lostMec16Dot("P108"));
    else
        c_.view.addLine(mec_text::kRegFf3908Read);
    link.send(bulkReadFrame(generationOf(link), kInfoAddress));
    for (;;) {
        // Unlike MAIN, an INFO block is awaited for the whole bound in one call and STOP is not
        // checked.
        if (!awaitExactly(link, kBlockAnswerSize, c_.bounds.blockAnswer)) {
            readFailed("P109", false);
            return;
        }
        // A block is stored before its status is judged, so a bad block reaches the dump, but
        // readFailed then returns without dumpCommitted.
        c_.data.dump->write(std::span(link.buffer).first(kBlockSize));
        if (link.buffer[kBlockSize] != kBlockGood) {
            readFailed("P109", false);
            return;
        }
        if (counter == static_cast<std::int32_t>(kInfoBlocks))
            break;
        link.sendByte(cmd::kNext);
        ++counter;
    }
    link.sendByte(cmd::kStopStreaming);
    const bool kept = dumpCommitted(mec_text::kReadInfoDone);
    closingRegisterWrites(link, c_.view, {"P110", "P111", "P112"}, c_.bounds);
    readEnd(kept);
}

// The dump is kept only when all of it reached the file; only then is the read complete.
bool ReadThread_MEC16::dumpCommitted(const char* completeLine) {
    if (c_.data.dump->commit()) {
        c_.view.addLine(completeLine);
        return true;
    }
    c_.view.addLine(dump_text::kWriteFailed);
    c_.view.systemReason(c_.data.dump->failure());
    return false;
}

// The signal says whether the dump was kept.
void ReadThread_MEC16::readEnd(bool kept) {
    ProgrammerLink& link = c_.link;
    mecSignal(link, kept ? "OK" : "ERROR", c_.bounds);
    c_.data.succeeded = kept;
    mecRelease(link, c_.bounds);
    c_.view.addLine(mec_text::kCloseEn);
    end(mec_text::kCurrentTime);
}

// MAIN releases the JTAG before it reports; INFO reports and signals first.
void ReadThread_MEC16::readFailed(const char* code, bool releaseFirst) {
    c_.link.sendByte(cmd::kStopStreaming);
    if (releaseFirst)
        mecRelease(c_.link, c_.bounds);
    failureLine(mec_text::lostCommunication(code));
    mecSignal(c_.link, "ERROR", c_.bounds);
    if (!releaseFirst)
        mecRelease(c_.link, c_.bounds);
    c_.view.addLine(mec_text::kCloseEn);
    end(mec_text::kCurrentTime);
}

// ---- write ----

void ReadThread_MEC16::write() {
    ProgrammerLink& link = c_.link;
    std::int32_t& counter = c_.data.MecBlockCounter;
    const std::vector<std::uint8_t>& image = c_.data.image;
    // The write sends 'W' once. Then, for each page, it waits for a ready byte, sends 256 bytes,
    // waits for 'G' (0x47) and sends 'N' for the next.
    link.sendByte(cmd::kBulkWrite);
    std::array<std::uint8_t, kPageSize> page{};
    for (;;) {
        // The ready byte's value carries nothing; only its coming counts.
        if (stopping() || !awaitExactly(link, 1, c_.bounds.pageAnswer)) {
            writeLost("W103");
            return;
        }
        // Page n starts at byte 256 × (n − 1) of the image; past the end, taken is 0. For a
        // 1000-byte image, pages 1 to 3 are full, page 4 takes 232 bytes plus 24 bytes of FF, and
        // the write ends there. A 512-byte image sends pages 1 and 2, then an all-FF page 3 that
        // ends it.
        const std::size_t offset = std::size_t{kPageSize} * static_cast<std::size_t>(counter - 1);
        const std::size_t taken =
            offset < image.size() ? std::min<std::size_t>(kPageSize, image.size() - offset) : 0;
        page.fill(kPagePad);
        // offset never goes past the image size, because the loop ends at the first page that
        // takes fewer than 256 bytes.
        std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(offset), taken, page.begin());
        if (taken < kPageSize) {
            // The file ends in this page: it goes padded and the write ends there.
            c_.view.addLine(mec_text::kWarning);
            c_.view.addLine(mec_text::kFileShorter);
            link.send(page);
            const bool programmed =
                awaitExactly(link, 1, c_.bounds.pageAnswer) && link.buffer[0] == kPageDone;
            if (!programmed)
                failureLine(mec_text::lostMec16("W102"));
            // This ending sends SPI_ON itself on the CPLD generation and sends no release.
            link.sendByte(cmd::kStopStreaming);
            closingRegisterWrites(link, c_.view, {"W104", "W105", "W106"}, c_.bounds);
            if (generationOf(link) == Generation::Cpld)
                mecCpldCommand(link, CpldCommand::SPI_ON, c_.bounds);
            // A page the ZIV did not program is a failure, whatever else went well.
            mecSignal(link, programmed ? "OK" : "ERROR", c_.bounds);
            c_.data.succeeded = programmed;
            end(mec_text::kCurrentTime);
            return;
        }
        link.send(page);
        // kPages / kPages is 1, so the progress is the page number, out of 768.
        c_.view.setGaugeProgress(static_cast<std::int64_t>(kPages / kPages) * counter);
        if (!awaitExactly(link, 1, c_.bounds.pageAnswer) || link.buffer[0] != kPageDone) {
            writeLost("W103");
            return;
        }
        // An image of 196608 bytes or more ends here after page 768, and any bytes beyond that are
        // never sent.
        if (counter == static_cast<std::int32_t>(kPages))
            break;
        ++counter;
        link.sendByte(cmd::kNext);
    }
    link.sendByte(cmd::kStopStreaming);
    c_.view.addLine(mec_text::kWriteFlashDone);
    closingRegisterWrites(link, c_.view, {"W104", "W105", "W106"}, c_.bounds);
    mecSignal(link, "OK", c_.bounds);
    c_.data.succeeded = true;
    mecRelease(link, c_.bounds);
    c_.view.addLine(mec_text::kCloseEn);
    end(mec_text::kCurrentTime);
}

// A lost write ends without the closing register writes or a release; only the CPLD generation
// gets SPI_ON.
void ReadThread_MEC16::writeLost(const char* code) {
    failureLine(mec_text::lostMec16(code));
    c_.link.sendByte(cmd::kStopStreaming);
    if (generationOf(c_.link) == Generation::Cpld)
        mecCpldCommand(c_.link, CpldCommand::SPI_ON, c_.bounds);
    mecSignal(c_.link, "ERROR", c_.bounds);
    end(mec_text::kCurrentTime);
}

// While stopping, lost lines give way to a single stop line; stopShown_ keeps every later failure
// silent.
void ReadThread_MEC16::failureLine(const std::string& line) {
    if (!stopping())
        c_.view.addLine(line);
    else if (!std::exchange(stopShown_, true))
        c_.view.addLine(stop_text::kStopped);
}

// The operation returns to NONE only after the closing lines; the window's close check looks for
// NONE.
void ReadThread_MEC16::end(const char* timePrefix) {
    closeOperation(c_.view, c_.link, c_.data.dump, false);
    c_.view.addLine(mecTimeLine(timePrefix));
    c_.view.addLine("");
    c_.operation.store(MecOperation::NONE);
}

}  // namespace ziv
