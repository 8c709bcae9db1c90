/*
 * Runs one long phase of the Nuvoton JTAG window on the worker's thread, chosen by the state
 * stored before Execute: playing the vector file line by line over the link, reading the flash
 * block by block into the dump file, or erasing every sector and then writing the image page by
 * page. Each step checks stopping() and turns a silent ZIV into noAnswer. Once a stop was asked,
 * failureLine replaces every failure line with a single stopped line. Read and write end through
 * endOperation, which leaves the link open for the message timer, while the vector phase closes
 * the link and returns the state to NONE itself.
 */
#include "tasks/nuvoton_jtag_form/nuv_worker.h"

#include <array>
#include <utility>

#include "core/operation_end.h"
#include "core/time_line.h"
#include "tasks/nuvoton_jtag_form/nuv_vector.h"

namespace ziv {

using namespace nuv;

// The return after the switch covers a value outside the four enumerators, which a cast can
// produce; it reads as NONE.
const char* stateText(NuvState state) {
    switch (state) {
        case NuvState::NONE:
            return "NONE";
        case NuvState::TXT_SEND:
            return "TXT_SEND";
        case NuvState::NUVOTON_READ:
            return "NUVOTON_READ";
        case NuvState::ERASE_NUVOTON:
            return "ERASE_NUVOTON";
    }
    return "NONE";
}

// The high nibble picks the first digit and the low nibble the second, so 0x5A gives "5A" and 0x0F
// gives "0F".
std::string hex2(std::uint8_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[value >> 4], kDigits[value & 0xF]};
}

// The state is read once, so a change during the phase does not switch phases; NONE runs nothing.
void ReadThread_JTAG_NUV::Execute() {
    switch (c_.state.load()) {
        case NuvState::TXT_SEND:
            sendVectors();
            break;
        case NuvState::NUVOTON_READ:
            read();
            break;
        case NuvState::ERASE_NUVOTON:
            eraseAndWrite();
            break;
        case NuvState::NONE:
            break;
    }
}

// When the identity contains kRelaxedWord, a busy flash status and a batch answer other than
// kBatchAccepted are both let through.
bool ReadThread_JTAG_NUV::relaxed() const {
    return identityContains(c_.data.identity, kRelaxedWord);
}

// After a silent ZIV or a stop its answer is not awaited: the failure is over once shown.
void ReadThread_JTAG_NUV::buzzer(std::string_view name) {
    const bool awaited = !c_.data.silent && !stopping();
    nuvJtagCommand(c_.link, name, 0, awaited ? c_.bounds.answer : std::chrono::milliseconds{0});
}

// A stop does not set silent, so data.silent later tells whether the ZIV itself fell quiet.
void ReadThread_JTAG_NUV::noAnswer() {
    if (!stopping())
        c_.data.silent = true;
    failureLine(nuv_text::kNoAnswer);
}

// std::exchange returns the old flag and sets it, so only the first failure after a stop adds the
// stopped line and later ones add nothing.
void ReadThread_JTAG_NUV::failureLine(const std::string& line) {
    if (!stopping())
        c_.view.addLine(line);
    else if (!std::exchange(c_.data.stopped, true))
        c_.view.addLine(stop_text::kStopped);
}

// ---- the vector file ----

void ReadThread_JTAG_NUV::sendVectors() {
    TaskView& view = c_.view;
    std::ifstream& file = c_.data.vectorFile;
    view.addLine(nuv_text::kSendingStart + localDateTimeText());
    std::array<char, kVectorLineMax> chunk;
    std::int64_t lines = 0;
    // The first pass only counts line feeds to set the gauge maximum. A final short read sets
    // failbit but still has gcount above zero, so its bytes are counted before !file ends the
    // loop; for example, 2.5 chunks give two full reads and one partial read.
    while (file.read(chunk.data(), chunk.size()) || file.gcount() > 0) {
        for (std::streamsize k = 0; k < file.gcount(); ++k) lines += chunk[k] == '\n';
        if (!file)
            break;
    }
    // Clears the eof and fail bits left by the counting pass; without this, seekg and the second
    // pass would do nothing on the failed stream.
    file.clear();
    file.seekg(0);
    view.setGaugeProgress(0);
    view.setGaugeColour(colour::kYellow);
    view.setGaugeMax(lines);

    std::string line;
    std::int64_t run = 0;
    std::int64_t played = 0;
    bool answered = true;
    // Characters collect into line until a line feed, so text after the last line feed is never
    // run and the gauge tops out at the number of line feeds counted above.
    while (answered && (file.read(chunk.data(), chunk.size()) || file.gcount() > 0)) {
        for (std::streamsize k = 0; k < file.gcount() && answered; ++k) {
            if (chunk[k] != '\n') {
                // Only the first characters of a line carry its operation; an overlong
                // line is kept to the longest a line may be.
                if (line.size() < kVectorLineMax)
                    line += chunk[k];
                continue;
            }
            // NoAnswer or a stop ends both loops through answered. PartialField is reported with
            // its 1-based line number and still counts toward run, and only Done counts as played.
            const VectorLineOutcome outcome = nuvRunVectorLine(c_.link, line, c_.bounds.answer);
            ++run;
            if (outcome == VectorLineOutcome::NoAnswer || stopping())
                answered = false;
            else if (outcome == VectorLineOutcome::PartialField)
                view.addLine(nuv_text::kVectorLineSkipped + std::to_string(run) +
                             nuv_text::kVectorLineSkippedEnd);
            played += outcome == VectorLineOutcome::Done;
            line.clear();
            view.setGaugeProgress(run);
        }
        if (!file)
            break;
    }
    file.close();
    // A file in another encoding, with CR alone or no text at all prepared nothing.
    const bool prepared = played > 0;
    if (!answered)
        noAnswer();
    else if (!prepared)
        view.addLine(nuv_text::kNoUsableVector + c_.data.vectorPath.string() +
                     nuv_text::kNoUsableVectorEnd);
    // On either failure the error buzzer sounds, the link closes and the buttons reset before the
    // state returns to NONE.
    if (!answered || !prepared) {
        buzzer("BUZ_ER");
        c_.link.close();
        c_.window.resetButtons();
        c_.state.store(NuvState::NONE);
        return;
    }
    view.addLine(nuv_text::kSendingEnd + localDateTimeText());
    // Success enables only read and write; this phase closes the link and frees the state itself,
    // without the message timer.
    c_.window.setButton(nuv_button::kRead, true);
    c_.window.setButton(nuv_button::kWrite, true);
    view.addLine(nuv_text::kReady);
    c_.link.close();
    c_.state.store(NuvState::NONE);
}

// ---- read ----

void ReadThread_JTAG_NUV::read() {
    TaskView& view = c_.view;
    view.addLine(nuv_text::kReading + localDateTimeText());
    // A stop or a failed block read goes through noAnswer, which reports the stop instead when one
    // was asked, then keeps what was written so far and ends as an error.
    for (std::uint32_t block = 0; block < kPageCount; ++block) {
        if (stopping() || !readBlock(c_.link, c_.bounds.block)) {
            noAnswer();
            keepPartialDump();
            endOperation(false);
            return;
        }
        c_.data.dump->write(std::span(c_.link.buffer).first(kPageSize));
        view.setGaugeProgress(block + 1);
    }
    // Commit decides whether the dump is kept whole; if it fails, its reason is shown and the
    // partial dump is kept, as after a link failure.
    if (!c_.data.dump->commit()) {
        view.addLine(dump_text::kWriteFailed);
        view.systemReason(c_.data.dump->failure());
        keepPartialDump();
        endOperation(false);
        return;
    }
    view.addLine(nuv_text::kReadComplete + localDateTimeText());
    endOperation(true);
}

// keepPartial's text is shown only when it is not empty.
void ReadThread_JTAG_NUV::keepPartialDump() {
    const std::string kept = c_.data.dump->keepPartial();
    if (!kept.empty())
        c_.view.addLine(kept);
}

// ---- erase and write ----

void ReadThread_JTAG_NUV::eraseAndWrite() {
    // The && lets write run only after a full erase; either way the phase ends through
    // endOperation.
    const bool ok = erase() && write();
    endOperation(ok);
}

bool ReadThread_JTAG_NUV::erase() {
    TaskView& view = c_.view;
    ProgrammerLink& link = c_.link;
    const auto bound = c_.bounds.answer;
    view.addLine(nuv_text::kErasing + localDateTimeText());
    std::uint8_t status = 0;
    // For each sector: the erase batch, the control readback pairs, then busy polling until the
    // status clears, the identity is relaxed, or the bound runs out.
    for (std::uint32_t sector = 0; sector < kSectorCount; ++sector) {
        if (stopping() ||
            !sendBatch(link, batch_, control::kErase, eraseSectorPairs(sector), bound)) {
            noAnswer();
            return false;
        }
        for (const DebugPair& pair : controlReadbackPairs()) {
            if (!runDebugPair(link, pair, bound)) {
                noAnswer();
                return false;
            }
        }
        // Each poll waits on the ZIV for its answers; the whole poll of a sector is bounded.
        const auto deadline = LinkClock::now() + c_.bounds.busyPoll;
        for (;;) {
            // Holds the answer of the last pair of a poll; the status is taken from it.
            std::optional<std::uint32_t> captured;
            for (const DebugPair& pair : busyPollPairs()) {
                captured = runDebugPair(link, pair, bound);
                if (!captured) {
                    noAnswer();
                    return false;
                }
            }
            // Only the low byte is the status, so a capture of 0x1234 gives 0x34.
            status = static_cast<std::uint8_t>(*captured & 0xFF);
            if (!flashBusy(status) || relaxed())
                break;
            // Stop and deadline are checked only after a busy answer, so each sector always gets
            // at least one poll; the line carries the last status, as in "status=03h".
            if (stopping() || LinkClock::now() >= deadline) {
                failureLine(nuv_text::kStaysBusy + hex2(status) + "h");
                return false;
            }
        }
        view.setGaugeProgress(sector + 1);
    }
    // The status reported here is that of the last sector polled.
    view.addLine(nuv_text::kEraseComplete + localDateTimeText() + nuv_text::kStatus + hex2(status) +
                 "h");
    return true;
}

// An empty optional means no reply and goes through noAnswer; any other value than kBatchAccepted
// is shown after the fault text as two hex digits and "h", unless the identity is relaxed.
bool ReadThread_JTAG_NUV::batchAccepted(std::optional<std::uint8_t> answer, const char* fault) {
    if (!answer) {
        noAnswer();
        return false;
    }
    if (*answer != kBatchAccepted && !relaxed()) {
        c_.view.addLine(fault + hex2(*answer) + "h");
        return false;
    }
    return true;
}

bool ReadThread_JTAG_NUV::write() {
    TaskView& view = c_.view;
    ProgrammerLink& link = c_.link;
    const auto bound = c_.bounds.answer;
    view.addLine(nuv_text::kWriting);
    view.setGaugeColour(colour::kRed);
    view.setGaugeMax(kPageCount);
    view.setGaugeProgress(0);
    // The loader pairs go once before any page, so a refusal here stops before a page byte is
    // sent.
    if (!batchAccepted(sendBatch(link, batch_, control::kLoad, loaderPairs(), bound),
                       nuv_text::kFaultFirst))
        return false;
    // Each page is the slice from page * kPageSize, so the image has to hold kPageCount full
    // pages.
    const std::span<const std::uint8_t> image(c_.data.image);
    for (std::uint32_t page = 0; page < kPageCount; ++page) {
        if (stopping()) {
            noAnswer();
            return false;
        }
        const auto bytes = image.subspan(page * kPageSize, kPageSize);
        // A page needs two accepted batches: its data under kLoad, then the commit under kCommit
        // carrying the page's CRC. The gauge moves only after both.
        const PagePlan plan = pagePlan(page);
        if (!batchAccepted(
                sendBatch(link, batch_, control::kLoad, pageDataPairs(plan, bytes), bound),
                nuv_text::kFaultData))
            return false;
        if (!batchAccepted(sendBatch(link, batch_, control::kCommit,
                                     pageCommitPairs(plan, pageCrc(bytes)), bound),
                           nuv_text::kFaultCommit))
            return false;
        view.setGaugeProgress(page + 1);
    }
    view.addLine(nuv_text::kWriteComplete + localDateTimeText());
    return true;
}

// The link stays open for the message timer, which closes it; the state stays busy until
// then, so no button reaches the link in between.
void ReadThread_JTAG_NUV::endOperation(bool ok) {
    buzzer(ok ? "BUZ_OK" : "BUZ_ER");
    c_.result.store(ok ? NuvResult::OK : NuvResult::ERROR);
    c_.window.resetButtons();
    c_.window.startMessageTimer();
}

}  // namespace ziv
