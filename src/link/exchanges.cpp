/*
 * Builds the bounded exchanges on ProgrammerLink. Each wait goes through the device's
 * waitForQueued or waitForTransmitted, and each read lands in link.buffer. collectUpTo chains
 * receiveSome calls against one deadline and copies each piece out before the next read.
 */
#include "link/exchanges.h"

#include <algorithm>

namespace ziv {

std::optional<std::uint8_t> sendAndAwaitByte(ProgrammerLink& link,
                                             std::span<const std::uint8_t> command,
                                             std::chrono::milliseconds bound) {
    // A command the ZIV did not get in full is never answered.
    if (link.send(command) != command.size())
        return std::nullopt;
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

bool awaitExactly(ProgrammerLink& link, std::uint32_t size, std::chrono::milliseconds bound) {
    if (!link.waitForQueued(size, bound))
        return false;
    return link.receive(size) == size;
}

std::uint32_t receiveSome(ProgrammerLink& link, std::uint32_t most,
                          LinkClock::time_point deadline) {
    // Rounded up, so a deadline less than a millisecond away still gets a 1 ms wait rather than
    // none. A deadline already passed gives zero or less and returns at once.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - LinkClock::now());
    if (left.count() <= 0 || !link.waitForQueued(1, left))
        return 0;
    // queueStatus refreshes receiveQueueCount. With ten bytes queued and `most` 4, only 4 are read
    // and the other six stay queued.
    if (!link.queueStatus() || link.receiveQueueCount == 0)
        return 0;
    return link.receive(std::min(link.receiveQueueCount, most));
}

std::vector<std::uint8_t> collectUpTo(ProgrammerLink& link, std::size_t count,
                                      std::chrono::milliseconds bound) {
    const auto deadline = LinkClock::now() + bound;
    std::vector<std::uint8_t> got;
    while (got.size() < count) {
        // Only what the answer still lacks: anything after it is not part of this answer.
        const auto wanted = static_cast<std::uint32_t>(count - got.size());
        // Zero means the deadline passed or the link failed, and the partial answer is returned as
        // it is.
        if (receiveSome(link, wanted, deadline) == 0)
            break;
        const auto piece = link.received();
        got.insert(got.end(), piece.begin(), piece.end());
    }
    return got;
}

bool drainTransmit(ProgrammerLink& link, std::chrono::milliseconds bound) {
    return link.waitForTransmitted(bound);
}

}  // namespace ziv
