/*
 * Runs one NPCE pass on the worker thread. Execute chooses between the read pass and the erase,
 * blank check, write and verification sequence, and always finishes with end(). Every wait on the
 * ZIV goes through heard(), which records a silence. closing() then gives the final signal and
 * finish zero byte and status bounds, so a silent ZIV or a stop adds no wait of its own. The block
 * counter lives in the shared pass data and also drives the gauge.
 */
#include "tasks/npce/npce_worker.h"

#include <algorithm>
#include <utility>

#include "core/colour.h"
#include "core/operation_end.h"
#include "core/time_line.h"

namespace ziv {

using namespace npce;

const char* stateText(NpceState state) {
    switch (state) {
        case NpceState::NONE:
            return "NONE";
        case NpceState::Reading_NPCE:
            return "Reading_NPCE";
        case NpceState::Write_NPCE:
            return "Write_NPCE";
    }
    // Reached only for a value outside the enumeration.
    return "NONE";
}

void ReadThread_NPCE::Execute() {
    // Any state other than Reading_NPCE takes the write path, and the write pass runs only after a
    // good erase and blank check.
    if (c_.state.load() == NpceState::Reading_NPCE)
        readPass();
    else if (eraseAndBlankCheck())
        writePass();
    end();
}

void ReadThread_NPCE::readPass() {
    ProgrammerLink& link = c_.link;
    std::uint32_t& counter = c_.data.blockCounter;
    link.sendByte(cmd::kReadBlock);
    for (;;) {
        // A silent ZIV ends the read like a bad end status: the dump is incomplete.
        if (stopping() || !heard(awaitExactly(link, kReadBlockSize, c_.bounds.blockAnswer))) {
            fail(text::kCorrupted);
            return;
        }
        c_.data.dump->write(std::span(link.buffer).first(kReadBlockSize));
        // kGaugeStep is 1, so the gauge shows twice the counter: counter 128 gives 256 of 512, and
        // counter 256 fills it.
        c_.view.setGaugeProgress(kGaugeStep * counter * 2);
        // The counter is tested before the next 'r' is sent, so no block is requested past
        // kReadBlockCount.
        if (counter == kReadBlockCount)
            break;
        link.sendByte(cmd::kReadBlock);
        ++counter;
    }
    link.sendByte(cmd::kEndOfRead);
    // Any non-zero first byte ends a read well; nothing at all is a timeout.
    const auto status = collectUpTo(link, kStatusAnswerSize, c_.bounds.statusAnswer);
    heard(!status.empty());
    const bool readWell = !status.empty() && status[0] != 0;
    // The read is complete only once the dump is in its file.
    if (readWell && !c_.data.dump->commit()) {
        // A failed commit skips the completion line and ends with the failure signal.
        c_.view.addLine(dump_text::kWriteFailed);
        c_.view.systemReason(c_.data.dump->failure());
        timeLine();
        signal(cmd::kFailureSignal);
        finish(link, closing());
        return;
    }
    c_.view.addLine(text::kReadComplete);
    timeLine();
    if (!readWell) {
        failureLine(text::kCorrupted);
        signal(cmd::kFailureSignal);
    } else {
        c_.data.succeeded = true;
        signal(cmd::kSuccessSignal);
    }
    finish(link, closing());
}

bool ReadThread_NPCE::eraseAndBlankCheck() {
    ProgrammerLink& link = c_.link;
    link.sendByte(cmd::kErase);
    // The erase waits on the long erase bound. A stop skips the wait, and the status byte is read
    // only after both bytes came.
    if (stopping() || !heard(awaitExactly(link, kStatusAnswerSize, c_.bounds.erase)) ||
        link.buffer[0] != kStatusDone) {
        fail(text::kEraseFailed);
        return false;
    }
    c_.view.addLine(text::kCheckClear);
    link.sendByte(cmd::kBlankCheck);
    const auto blank = collectUpTo(link, kStatusAnswerSize, c_.bounds.statusAnswer);
    // heard() is evaluated before blank[0], so an empty answer is never indexed. A stop noticed
    // after the answer still fails the check.
    if (stopping() || !heard(!blank.empty()) || blank[0] != kStatusDone) {
        fail(text::kNotClear);
        return false;
    }
    c_.view.addLine(text::kAllClear);
    c_.view.addLine(text::kWrite);
    return true;
}

void ReadThread_NPCE::writePass() {
    ProgrammerLink& link = c_.link;
    std::uint32_t& counter = c_.data.blockCounter;
    std::size_t offset = 0;
    for (;;) {
        // Once stopping, 'w' is not sent, and the empty answer takes the protocol-error path.
        const auto ready = stopping()
                               ? std::nullopt
                               : sendAndAwaitByte(link, cmd::kWriteBlock, c_.bounds.byteAnswer);
        // The ZIV is out of step with the PC: neither signal nor finish means anything to it.
        if (!ready || *ready != kWriteReady) {
            failureLine(text::kProtocolError);
            timeLine();
            return;
        }
        // offset grows by 256 per block; the block at 130816 is the last one that ends inside the
        // 131072-byte image.
        link.send(std::span(c_.data.image).subspan(offset, kWriteBlockSize));
        offset += kWriteBlockSize;
        const bool sent = drainTransmit(link, c_.bounds.drain);
        // Writes have 512 blocks, so here the counter itself is the gauge value: counter 512 fills
        // the gauge.
        c_.view.setGaugeProgress(kGaugeStep * counter);
        // The ZIV programs the page before it answers with the status.
        if (!heard(sent && awaitExactly(link, 1, c_.bounds.byteAnswer)) ||
            link.buffer[0] == kWriteFailed) {
            // All three closing exchanges use closing(), so after a missed status byte none of
            // them waits.
            sendAndAwaitByte(link, cmd::kEndOfWrite, closing().byteAnswer);
            finish(link, closing());
            signal(cmd::kFailureSignal);
            failureLine(text::kWriteError);
            timeLine();
            return;
        }
        if (counter == kWriteBlockCount)
            break;
        ++counter;
    }
    sendAndAwaitByte(link, cmd::kEndOfWrite, c_.bounds.byteAnswer);
    verify();
}

void ReadThread_NPCE::verify() {
    ProgrammerLink& link = c_.link;
    std::uint32_t& counter = c_.data.blockCounter;
    c_.view.addLine(text::kVerify);
    c_.view.setGaugeColour(colour::kYellow);
    c_.view.setGaugeProgress(0);
    std::size_t offset = 0;
    // Verification restarts the counter at 0 and increments it before comparing, so it compares
    // exactly 256 blocks, at offsets 0 to 130560.
    counter = 0;
    bool dataGood = true;
    link.sendByte(cmd::kReadBlock);
    for (;;) {
        if (stopping() || !heard(awaitExactly(link, kReadBlockSize, c_.bounds.blockAnswer))) {
            // A short block cannot be compared: the data are not shown to be good. What did
            // come is taken off the queue so that it is not read as the end status.
            const std::uint32_t got = link.queueStatus() ? link.receiveQueueCount : 0;
            if (got > 0)
                link.receive(std::min(got, kReadBlockSize));
            failureLine(text::kShortBlock + std::to_string(got));
            dataGood = false;
            break;
        }
        ++counter;
        if (!std::equal(link.buffer.begin(), link.buffer.begin() + kReadBlockSize,
                        c_.data.image.begin() + static_cast<std::ptrdiff_t>(offset)))
            dataGood = false;
        offset += kReadBlockSize;
        c_.view.setGaugeProgress(kGaugeStep * counter * 2);
        // A mismatching block ends the loop at once, and no further block is requested before the
        // end of read.
        if (!dataGood || counter == kReadBlockCount)
            break;
        link.sendByte(cmd::kReadBlock);
    }
    link.sendByte(cmd::kEndOfRead);
    // Only 1 ends a verification well.
    const auto status = collectUpTo(link, kStatusAnswerSize, closing().statusAnswer);
    heard(!status.empty());
    // The end status is checked first: a bad status reports corrupted data even when every
    // compared block matched.
    if (status.empty() || status[0] != kStatusDone) {
        failureLine(text::kCorrupted);
        signal(cmd::kFailureSignal);
    } else if (dataGood) {
        c_.view.addLine(text::kProgrammed);
        c_.data.succeeded = true;
        signal(cmd::kSuccessSignal);
    } else {
        c_.view.addLine(text::kWrittenBadly);
        signal(cmd::kFailureSignal);
    }
    finish(c_.link, closing());
    timeLine();
}

void ReadThread_NPCE::fail(const char* line) {
    failureLine(line);
    timeLine();
    signal(cmd::kFailureSignal);
    finish(c_.link, closing());
}

bool ReadThread_NPCE::heard(bool answered) {
    // silent_ is never cleared within this object, so a single missed answer shortens every later
    // closing exchange.
    if (!answered)
        silent_ = true;
    return answered;
}

npce::WaitBounds ReadThread_NPCE::closing() const {
    npce::WaitBounds bounds = c_.bounds;
    if (silent_ || stopping())
        bounds.byteAnswer = bounds.statusAnswer = std::chrono::milliseconds{0};
    return bounds;
}

void ReadThread_NPCE::failureLine(const std::string& line) {
    if (!stopping())
        c_.view.addLine(line);
    else if (!std::exchange(stopShown_, true))
        c_.view.addLine(stop_text::kStopped);
}

void ReadThread_NPCE::timeLine() {
    c_.view.addLine(currentTimeLine());
}

// The dump closed (a partial one kept and named), the link closed, NONE, the buttons back.
void ReadThread_NPCE::end() {
    endOperation(c_.view, c_.link, c_.data.dump, c_.state, OperationEnd{false, npce_button::kAll});
}

}  // namespace ziv
