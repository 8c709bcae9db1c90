#include "tasks/kb901x_form/kb90_protocol.h"

namespace ziv::kb90 {

std::optional<std::uint8_t> sendAndAwaitByte(ProgrammerLink& link,
                                             std::span<const std::uint8_t> command,
                                             std::chrono::milliseconds bound) {
    link.send(command);
    if (!link.waitForQueued(1, bound))
        return std::nullopt;
    if (link.receive(1) != 1)
        return std::nullopt;
    return link.buffer[0];
}

std::optional<std::uint8_t> sendAndAwaitByte(ProgrammerLink& link, std::uint8_t command,
                                             std::chrono::milliseconds bound) {
    const std::uint8_t one[] = {command};
    return sendAndAwaitByte(link, one, bound);
}

bool awaitAnswer(ProgrammerLink& link, std::uint32_t size, std::chrono::milliseconds bound) {
    if (!link.waitForQueued(size, bound))
        return false;
    return link.receive(size) == size;
}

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
    if (externalBoard && !sendAndAwaitByte(link, cmd::kBoardOff, bounds.byteAnswer) && good) {
        memo.addLine(text::kLost);
        good = false;
    }
    return good;
}

}  // namespace ziv::kb90
