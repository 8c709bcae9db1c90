#pragma once
// The LCD panel's EDID EEPROM behind the ENE firmware, with the faults a bench meets: no
// EEPROM on the cable, a write-protected one (WP pin tied), and a ZIV that stops talking.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace ziv::sim {

inline constexpr std::size_t kEdidEepromSize = 256;
using EdidImage = std::array<std::uint8_t, kEdidEepromSize>;

// A valid two-block EDID of a simulated 15.6" 1920x1080 laptop panel, checksums correct.
EdidImage simulatedPanelEdid();

struct EdidEeprom {
    EdidImage image = simulatedPanelEdid();
    bool present = true;          // absent: "ER" on read and write
    bool writeProtected = false;  // "ER" on write, contents kept

    // Faults of the ZIV itself.
    std::optional<std::size_t> readAnswerCut;  // the read answer stops after this many bytes
    bool readyByteMissing = false;             // "Ew" never answers its ready byte
    bool writeStatusMissing = false;           // no status after the 256 data bytes
    std::string statusOverride;                // sent instead of "OK"/"ER" when not empty

    // The answer leaves the ZIV in pieces while it reads the EEPROM.
    std::size_t pieceSize = 64;
    std::chrono::microseconds pieceGap{2000};
    // Page writes of the whole EEPROM before the status comes.
    std::chrono::microseconds writeTime{20000};

    std::uint32_t reads = 0;
    std::uint32_t writes = 0;  // completed write commands, protected or not
};

}  // namespace ziv::sim
