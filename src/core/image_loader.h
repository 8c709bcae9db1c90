#pragma once
// An image file to be written into a target of a fixed size. Only a regular, readable,
// non-empty file is taken; a short one is padded with 0xFF, a long one cut, and the memo
// says so in one line.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ziv {

inline constexpr std::uint8_t kImagePadByte = 0xFF;

struct LoadedImage {
    // Exactly the target's size once loaded.
    std::vector<std::uint8_t> bytes;
    // Why the file was refused ("Is a directory", "empty file", …); empty when loaded.
    std::string error;
    // The memo line for a file of another size than the target; empty when it matches.
    std::string sizeNote;
    // How many bytes the file held, for targets that stop at the file's end.
    std::uintmax_t fileSize = 0;
    bool ok() const { return error.empty(); }
};

// Never blocks: a FIFO is opened without waiting for a writer and refused.
LoadedImage loadImage(const std::filesystem::path& path, std::size_t targetSize);

}  // namespace ziv
