/*
 * Runs the connection check on an open link. For the external board it powers the board on before
 * asking kDebugCheck for the version byte and powers it off afterwards. No answer logs the lost
 * line, kNoController logs the no-connection advice, and any other byte is logged as the version
 * and counts as success.
 */
#include "tasks/kb901x_form/kb90_protocol.h"

namespace ziv::kb90 {

bool connectionCheck(ProgrammerLink& link, bool externalBoard, LinkMessages& memo,
                     const WaitBounds& bounds) {
    bool answered = true;
    if (externalBoard)
        answered = sendAndAwaitByte(link, cmd::kBoardOn, bounds.byteAnswer).has_value();
    std::optional<std::uint8_t> version;
    if (answered)
        version = sendAndAwaitByte(link, cmd::kDebugCheck, bounds.byteAnswer);
    bool good = false;
    if (!version) {
        memo.addLine(text::kLost);
    } else if (*version == kNoController) {
        memo.addLine("");
        memo.addLine(text::kNoConnection);
        memo.addLine(text::kCheckSettings);
        memo.addLine(text::kMotherboardPowered);
    } else {
        memo.addLine(text::kInstalled);
        memo.addLine(text::kDebugVersion + std::to_string(*version));
        good = true;
    }
    // kBoardOff is sent even after a failed check; its silence adds the lost line only when the
    // check had succeeded.
    if (externalBoard && !sendAndAwaitByte(link, cmd::kBoardOff, bounds.byteAnswer) && good) {
        memo.addLine(text::kLost);
        good = false;
    }
    return good;
}

}  // namespace ziv::kb90
