#pragma once
// The ZIV's firmware images: Intel HEX files (a strict subset: 16-bit addresses, data and
// end records only, CR LF line ends, upper-case digits) decoded into the 6 KiB application
// area of the ZIV's microcontroller.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/update_logic.h"

namespace ziv {

inline constexpr std::size_t kHexImageSize = 0x1800;
inline constexpr std::size_t kHexFileBufferSize = 32768;
// A HEX file for the 6 KiB area is some 17 KB; a file past this size is no firmware image and
// is not read at all (only its first kHexFileBufferSize bytes would count anyway).
inline constexpr std::size_t kHexFileSizeLimit = 1024 * 1024;
inline constexpr std::uint8_t kErasedByte = 0xFF;

using HexImage = std::array<std::uint8_t, kHexImageSize>;

// The upload's outcome texts; callers compare them for equality.
namespace upload_outcome {
inline constexpr char kFileSearchError[] = "ERROR FILE SEARCH";
inline constexpr char kFileFormatError[] = "ERROR file format";
inline constexpr char kUpgradeError[] = "ERROR FW upgrade!";
inline constexpr char kUpgradeOk[] = "FW UPGRADE OK";
}  // namespace upload_outcome

namespace hex_text {
inline constexpr char kNotFound[] = "Not found .hex file -> ";
inline constexpr char kNotFoundTail[] = " for M88 in the program folder ";
inline constexpr char kLoaded[] = "UPGRADE file loaded to buffer (";
inline constexpr char kBytesRead[] = "Bytes read from file ";
inline constexpr char kWrongFormat[] = "Wrong file format!";
inline constexpr char kLastAddress[] = "HEX position_buff ";
}  // namespace hex_text

// Decodes the bytes read from a file into `image` (which the caller has erased).
// `moreInFile` says the file went on past the bytes given: a decode that runs out of bytes
// before an end record then has lost records, which is a format error.
bool decodeHexImage(std::span<const std::uint8_t> text, bool moreInFile, HexImage& image);

// The highest address holding a byte other than 0xFF; none for an erased image.
std::optional<std::uint32_t> lastUsedAddress(const HexImage& image);

struct LoadedHexImage {
    // Empty when the image is ready to send; otherwise the outcome text.
    std::string failure;
    HexImage image{};
    std::uint32_t lastUsed = 0;
    // The loader's memo lines, in order, up to the failure if any.
    std::vector<std::string> report;
};

// Finds, reads and decodes a task's firmware file without reporting it yet, so that the
// worker can refuse a bad image before anything is sent to the ZIV. Only a regular file is
// read (a FIFO or a directory counts as not found), and nothing here blocks.
LoadedHexImage readHexImage(const std::filesystem::path& file);

// The loader's report: its memo lines, and the gauge maximum set to the last used address
// when the image is good.
void reportHexImage(const LoadedHexImage& image, UpdateWindowView& update);

// readHexImage, then reportHexImage.
LoadedHexImage loadHexImage(const std::filesystem::path& file, UpdateWindowView& update);

}  // namespace ziv
