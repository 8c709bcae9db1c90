/*
 * The NPCE connection check over the programmer link. When ZENTAB is in use, it first detects the
 * board. It then reads the flash ID answer, compares it with kFlashId and sends the success or
 * failure signal. Signal and finish each send one byte and await the byte answer within
 * bounds.byteAnswer.
 */
#include "tasks/npce/npce_protocol.h"

#include <algorithm>

#include "tasks/shared/zentab_board.h"

namespace ziv::npce {

// Uppercase hex with no separators: the bytes 0x3A 0x05 become "3A05". At most std::size(kFlashId)
// bytes are shown, and an empty answer leaves just the prefix.
std::string noConnectionLine(std::span<const std::uint8_t> id) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string line = text::kNoConnection;
    for (std::uint8_t b : id.first(std::min<std::size_t>(id.size(), std::size(kFlashId)))) {
        line += kHex[b >> 4];
        line += kHex[b & 0x0F];
    }
    return line;
}

void signal(ProgrammerLink& link, std::uint8_t signalByte, const WaitBounds& bounds) {
    sendAndAwaitByte(link, signalByte, bounds.byteAnswer);
}

void finish(ProgrammerLink& link, const WaitBounds& bounds) {
    sendAndAwaitByte(link, cmd::kFinish, bounds.byteAnswer);
}

bool connectionCheck(ProgrammerLink& link, bool externalBoard, bool& orientation12,
                     LinkMessages& memo, const WaitBounds& bounds) {
    if (externalBoard) {
        const ZentabResult board = detectZentab(link, npceZentabVariant(), memo, bounds.boardAnswer,
                                                bounds.byteAnswer, orientation12);
        if (board == ZentabResult::NoAnswer)
            memo.addLine(text::kBoardSilent);
        // A silent board is logged and then fails here too, like any result other than the two
        // found orientations.
        if (board != ZentabResult::Found12 && board != ZentabResult::Found3132) {
            signal(link, cmd::kFailureSignal, bounds);
            return false;
        }
    }
    link.sendByte(cmd::kFlashId);
    // What came within the bound; a short answer is shown as far as it goes.
    const std::vector<std::uint8_t> id = collectUpTo(link, kFlashIdAnswerSize, bounds.blockAnswer);
    // The answer must have the full answer size, and its first std::size(kFlashId) bytes must
    // equal kFlashId.
    if (id.size() == kFlashIdAnswerSize &&
        std::equal(std::begin(kFlashId), std::end(kFlashId), id.begin())) {
        memo.addLine(text::kInstalled);
        memo.addLine(text::kFlashIdLine);
        signal(link, cmd::kSuccessSignal, bounds);
        return true;
    }
    memo.addLine(noConnectionLine(id));
    memo.addLine(text::kCheckSoldering);
    signal(link, cmd::kFailureSignal, bounds);
    return false;
}

}  // namespace ziv::npce
