/*
 * Builds and finds the marker-framed identity that names the firmware an image carries.
 */
#include "sim/image_identity.h"

#include <algorithm>
#include <cstring>

namespace ziv::sim {

std::vector<std::uint8_t> imageIdentityBytes(const std::string& identity) {
    // The 0x00 is added explicitly because a std::string's own terminator lies outside its range.
    const std::string text = kImageIdentityMarker + identity + '\0';
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::optional<std::vector<std::uint8_t>> findImageIdentity(std::span<const std::uint8_t> image) {
    const std::span marker(reinterpret_cast<const std::uint8_t*>(kImageIdentityMarker),
                           std::strlen(kImageIdentityMarker));
    auto at = std::search(image.begin(), image.end(), marker.begin(), marker.end());
    if (at == image.end())
        return std::nullopt;
    const auto start = at + static_cast<std::ptrdiff_t>(marker.size());
    const auto end = std::find(start, image.end(), std::uint8_t{0x00});
    // Only the first marker is considered. It yields nothing when no 0x00 follows, when the
    // identity is empty, or when it is over kImageIdentityMax bytes.
    if (end == image.end() || end == start ||
        static_cast<std::size_t>(end - start) > kImageIdentityMax)
        return std::nullopt;
    return std::vector<std::uint8_t>(start, end);
}

}  // namespace ziv::sim
