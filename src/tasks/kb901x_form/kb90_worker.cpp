/*
 * Runs one KB90xx pass on the link. With the ZENTAB board it first switches the board on, then
 * either reads every flash block into the dump or writes the image block by block and reads it all
 * back for comparison. Each block is a request answered within a bound; a missed bound, a stop
 * request or the lost-status byte ends in lostCommunication, which logs and sends the failure
 * signal. succeeded is set only after a committed dump or a fully matching verification. Every
 * path returns to Execute, whose finish switches the board off and ends the operation.
 */
#include "tasks/kb901x_form/kb90_worker.h"

#include <algorithm>

#include "core/colour.h"
#include "core/operation_end.h"

namespace ziv {

using namespace kb90;

// The return after the switch covers values outside the three enumerators.
const char* stateText(Kb90State state) {
    switch (state) {
        case Kb90State::NONE:
            return "NONE";
        case Kb90State::Reading:
            return "Reading";
        case Kb90State::Writing:
            return "Writing";
    }
    return "NONE";
}

void ReadThread_KB90::Execute() {
    // If the board does not answer, no pass runs, but finish still switches the board off and ends
    // the operation.
    if (c_.externalBoard && !sendAndAwaitByte(c_.link, cmd::kBoardOn, c_.bounds.byteAnswer))
        lostCommunication();
    else if (c_.state.load() == Kb90State::Reading)
        readPass();
    else
        writePass();
    finish();
}

void ReadThread_KB90::readPass() {
    ProgrammerLink& link = c_.link;
    std::uint32_t& counter = c_.data.blockCounter;
    // Only the first block is requested with kReadBlock; each later one follows kReadNextBlock.
    link.sendByte(cmd::kReadBlock);
    for (;;) {
        // The stop request is checked before each block wait, so a closing window ends the pass
        // within one block.
        if (stopping() || !awaitExactly(link, kBlockAnswerSize, c_.bounds.blockAnswer)) {
            lostCommunication();
            return;
        }
        // The block goes to the file before its status is looked at: a failed read keeps
        // the failing block too.
        c_.data.dump->write(std::span(link.buffer).first(kBlockSize));
        setGauge(counter);
        if (link.buffer[kBlockSize] == kStatusLost) {
            lostCommunication();
            return;
        }
        // The pass ends only after the block read with the counter at kBlockCount; the counter's
        // starting value sets how many blocks that is.
        if (counter == kBlockCount)
            break;
        link.sendByte(cmd::kReadNextBlock);
        ++counter;
    }
    // The ZIV is told the pass is over before the dump is committed, so a commit failure leaves
    // the link ready for the failure signal.
    link.sendByte(cmd::kEndOfPass);
    if (!c_.data.dump->commit()) {
        c_.view.addLine(dump_text::kWriteFailed);
        c_.view.systemReason(c_.data.dump->failure());
        signal(cmd::kFailureSignal);
        return;
    }
    c_.view.addLine(text::kReadDone);
    c_.data.succeeded = true;
    signal(cmd::kSuccessSignal);
}

void ReadThread_KB90::writePass() {
    ProgrammerLink& link = c_.link;
    std::uint32_t& counter = c_.data.blockCounter;
    std::size_t offset = 0;
    // Each turn sends one 256-byte block of the image. From a counter of 1, the 512th block leaves
    // offset at 131072, the whole kFlashSize.
    while (counter <= kBlockCount) {
        if (stopping() || !sendAndAwaitByte(link, cmd::kWriteBlock, c_.bounds.byteAnswer)) {
            lostCommunication();
            return;
        }
        link.send(std::span(c_.data.image).subspan(offset, kBlockSize));
        offset += kBlockSize;
        setGauge(counter);
        ++counter;
        // The ZIV programs the block before it answers: the block bound applies.
        if (!awaitExactly(link, 1, c_.bounds.blockAnswer) || link.buffer[0] == kStatusLost) {
            lostCommunication();
            return;
        }
    }
    // Verification runs only once every block has been acknowledged without the lost status.
    verify();
}

void ReadThread_KB90::verify() {
    ProgrammerLink& link = c_.link;
    std::uint32_t& counter = c_.data.blockCounter;
    link.sendByte(cmd::kEndOfPass);
    c_.view.addLine(text::kWriteDone);
    c_.view.addLine(text::kVerifying);
    c_.view.setGaugeProgress(0);
    c_.view.setGaugeColour(colour::kYellow);
    // The counter restarts at 0, so verification reads exactly kBlockCount blocks whatever the
    // write pass left.
    counter = 0;
    std::size_t offset = 0;
    do {
        link.sendByte(cmd::kReadBlock);
        if (stopping() || !awaitExactly(link, kBlockAnswerSize, c_.bounds.blockAnswer) ||
            link.buffer[kBlockSize] == kStatusLost) {
            lostCommunication();
            return;
        }
        // Only the 256 data bytes are compared; the status byte at index 256 was checked above.
        if (!std::equal(link.buffer.begin(), link.buffer.begin() + kBlockSize,
                        c_.data.image.begin() + static_cast<std::ptrdiff_t>(offset))) {
            // The first mismatching block ends verification; later blocks are not read.
            link.sendByte(cmd::kEndOfPass);
            c_.view.addLine(text::kWrittenBadly);
            signal(cmd::kFailureSignal);
            return;
        }
        offset += kBlockSize;
        ++counter;
        setGauge(counter);
    } while (counter < kBlockCount);
    link.sendByte(cmd::kEndOfPass);
    c_.view.addLine(text::kWrittenWell);
    c_.data.succeeded = true;
    signal(cmd::kSuccessSignal);
}

void ReadThread_KB90::lostCommunication() {
    c_.view.addLine(text::kLost);
    signal(cmd::kFailureSignal);
}

// The ZIV's answer to a signal carries nothing; a silent ZIV only costs the bound.
void ReadThread_KB90::signal(std::uint8_t signalByte) {
    // The result is ignored: the pass ends either way, and a silent ZIV costs at most byteAnswer.
    sendAndAwaitByte(c_.link, signalByte, c_.bounds.byteAnswer);
}

// The board goes off while the link is still open; the rest is every operation's end.
void ReadThread_KB90::finish() {
    if (c_.externalBoard)
        sendAndAwaitByte(c_.link, cmd::kBoardOff, c_.bounds.byteAnswer);
    endOperation(c_.view, c_.link, c_.data.dump, c_.state, OperationEnd{true, kb90_button::kAll});
}

void ReadThread_KB90::setGauge(std::uint32_t blocks) {
    // Example: 256 blocks give 64 × 256 = 16384, half of kGaugeMax.
    c_.view.setGaugeProgress(kGaugeStep * static_cast<std::int64_t>(blocks));
}

}  // namespace ziv
