#pragma once
// The ZENTAB external adapter board. Each firmware that drives it mounts the board's
// commands with bytes of its own; the board lives in the ZIV's typed target storage
// (SimZiv::withTarget), so tests and the simulator options set it up before or between
// connections.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ziv::sim {

class CommandFirmware;

// The board's answer to its query: bit 6 of the first byte clear means (1-2), bit 1 of the
// second byte clear means (31-32).
struct ZentabBoard {
    enum class Answer { Orientation12, Orientation3132, Absent, BothClear };
    Answer answer = Answer::Orientation12;
    bool powered = false;               // after power on, until power off
    std::optional<bool> orientation12;  // last orientation command received
};

// The first two bytes of the board's answer to its query.
std::array<std::uint8_t, 2> zentabDetection(ZentabBoard::Answer answer);

enum class ZentabAction { Query, PowerOn, PowerOff, Orientation12, Orientation3132 };

// One command of the board as a firmware spells it: one byte, or a prefix and one byte.
struct ZentabCommandBytes {
    std::vector<std::uint8_t> bytes;
    ZentabAction action;
};

// The query answers three bytes; every other command, and a prefix followed by a byte the
// firmware does not know, answers one acknowledge byte.
void mountZentabBoard(CommandFirmware& firmware, std::span<const ZentabCommandBytes> commands);

// The ENE KB90xx firmware: 'V' then '9' query, '5'/'6' orientation, '1'/'0' power.
std::span<const ZentabCommandBytes> kb90ZentabCommands();
// The NPCE firmware: '9' query, 'V' then '0' (1-2) or '1' (31-32) orientation.
std::span<const ZentabCommandBytes> npceZentabCommands();

}  // namespace ziv::sim
