#pragma once
// The exchanges every task builds its protocol from. Each has its bound and blocks on the
// driver while it waits; none spins and none waits for ever.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "link/programmer_link.h"

namespace ziv {

using LinkClock = std::chrono::steady_clock;

// Sends `command` and waits for one answer byte; nothing when none came within `bound`, or at
// once when the command did not go out in full.
std::optional<std::uint8_t> sendAndAwaitByte(ProgrammerLink& link,
                                             std::span<const std::uint8_t> command,
                                             std::chrono::milliseconds bound);
std::optional<std::uint8_t> sendAndAwaitByte(ProgrammerLink& link, std::uint8_t command,
                                             std::chrono::milliseconds bound);

// Waits until `size` bytes are queued and reads exactly them into the link's buffer. False
// when they did not all come within `bound`.
bool awaitExactly(ProgrammerLink& link, std::uint32_t size, std::chrono::milliseconds bound);

// Reads whatever is queued, up to `most` bytes, into the link's buffer once at least one
// byte is there; 0 when nothing came before `deadline` or the link failed.
std::uint32_t receiveSome(ProgrammerLink& link, std::uint32_t most, LinkClock::time_point deadline);

// Gathers up to `count` bytes in as many pieces as they come, until all are there or
// `bound` has passed; returns what arrived. Bytes past `count` stay queued.
std::vector<std::uint8_t> collectUpTo(ProgrammerLink& link, std::size_t count,
                                      std::chrono::milliseconds bound);

// Waits until the transmit queue is empty; false when it is not within `bound`.
bool drainTransmit(ProgrammerLink& link, std::chrono::milliseconds bound);

}  // namespace ziv
