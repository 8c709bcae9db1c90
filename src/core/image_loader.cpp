/*
 * Loads an image file into a buffer of exactly the target's size, prefilled with the pad byte, by
 * streaming the file through readRegularPieces and copying only what fits. On success it adds the
 * size note and the file's true length; on refusal it returns the error with no bytes.
 */
#include "core/image_loader.h"

#include <algorithm>

#include "core/regular_file.h"

namespace ziv {

namespace {

// Example with a target of 4096: a 1000-byte file gives "The file holds 1000 bytes; 4096 bytes are
// written, the rest 0xFF."
std::string sizeNote(std::uintmax_t fileSize, std::size_t targetSize) {
    const std::string held = "The file holds " + std::to_string(fileSize) + " bytes; ";
    if (fileSize < targetSize)
        return held + std::to_string(targetSize) + " bytes are written, the rest 0xFF.";
    if (fileSize > targetSize)
        return held + "only the first " + std::to_string(targetSize) + " are written.";
    return {};
}

}  // namespace

LoadedImage loadImage(const std::filesystem::path& path, std::size_t targetSize) {
    LoadedImage image;
    image.bytes.assign(targetSize, kImagePadByte);
    // The whole file is read so that the note tells what it really held.
    std::uintmax_t fileSize = 0;
    image.error = readRegularPieces(path, [&](std::span<const std::uint8_t> piece) {
        if (fileSize < targetSize) {
            // Caps each copy at the room left, so a piece crossing the end is cut: with a target
            // of 100, fileSize 80 and a 64-byte piece, only 20 bytes are copied.
            const std::size_t keep = std::min<std::size_t>(piece.size(), targetSize - fileSize);
            std::copy_n(piece.begin(), keep,
                        image.bytes.begin() + static_cast<std::ptrdiff_t>(fileSize));
        }
        fileSize += piece.size();
        return true;
    });
    if (image.error.empty() && fileSize == 0)
        image.error = "empty file";
    if (!image.error.empty()) {
        image.bytes.clear();
        return image;
    }
    image.sizeNote = sizeNote(fileSize, targetSize);
    image.fileSize = fileSize;
    return image;
}

}  // namespace ziv
