#pragma once
// How a firmware image names the firmware it carries, so that the simulated ZIV knows what
// to run after a flash: somewhere in the image stand the marker bytes "ZIVSIM-ID:", then the
// identity answer the firmware gives to 0x42 (at most 32 bytes), then a 0x00 byte.
// Real ZIV firmware carries no such marker; the demo images are test data for the simulator.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ziv::sim {

inline constexpr char kImageIdentityMarker[] = "ZIVSIM-ID:";
inline constexpr std::size_t kImageIdentityMax = 32;

// The marker, the identity and the closing 0x00, ready to place into an image.
std::vector<std::uint8_t> imageIdentityBytes(const std::string& identity);

// The identity answer an image carries; none when it has no complete marker.
std::optional<std::vector<std::uint8_t>> findImageIdentity(std::span<const std::uint8_t> image);

}  // namespace ziv::sim
