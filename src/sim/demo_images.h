#pragma once
// The demo images: small stand-ins for the ZIV's firmware files, made at build time beside
// the programs so that the demo can re-flash the simulated ZIV for any task. Each is a few
// hundred bytes of filler followed by the identity marker of image_identity.h; they are test
// data for the simulator, not ZIV firmware.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace ziv::sim {

struct DemoImage {
    const char* file;
    const char* identity;
    bool intelHex;  // otherwise raw bytes (the version-3 update file)
};

// clang-format off
inline constexpr std::array<DemoImage, 5> kDemoImages = {{
    {"ENE_EDID_KB.hex",     "ENE_EDID_KB",     true},
    {"M88_jtag.hex",        "M88_jtag_V42",    true},
    {"ITE2_PROJ_M88.hex",   "ITE2_PROJ_M88",   true},
    {"M88_NPCE288.hex",     "M88_NPCE288",     true},
    {"M328_EPM240_v19.vss", "M328_EPM240_v19", false},
}};
// clang-format on

// Filler bytes (never 0xFF) followed by the identity marker.
std::vector<std::uint8_t> demoImageBytes(const std::string& identity, std::size_t fillerLength);

// Intel HEX text of `image` from address 0: 16-byte data records, 16-bit addresses,
// upper-case digits, CR LF line ends, and the end record.
std::string intelHexText(std::span<const std::uint8_t> image);

// Writes every demo image into `folder`; false with `error` set when a file cannot be made.
bool writeDemoImages(const std::filesystem::path& folder, std::string& error);

}  // namespace ziv::sim
