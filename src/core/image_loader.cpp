#include "core/image_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/regular_file.h"

namespace ziv {

namespace {

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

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
    Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0) {
        image.error = systemReason(errno);
        return image;
    }
    if (image.error = fileKindReason(st.st_mode); !image.error.empty())
        return image;
    image.bytes.assign(targetSize, kImagePadByte);
    std::uintmax_t fileSize = 0;
    std::uint8_t chunk[65536];
    // Read to the end rather than trust st_size: the note tells what the file really held.
    for (;;) {
        const ssize_t n = ::read(file.fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            image.error = systemReason(errno);
            image.bytes.clear();
            return image;
        }
        if (n == 0)
            break;
        if (fileSize < targetSize) {
            const std::size_t keep =
                std::min<std::size_t>(static_cast<std::size_t>(n), targetSize - fileSize);
            std::copy_n(chunk, keep, image.bytes.begin() + static_cast<std::ptrdiff_t>(fileSize));
        }
        fileSize += static_cast<std::uintmax_t>(n);
    }
    if (fileSize == 0) {
        image.error = "empty file";
        image.bytes.clear();
        return image;
    }
    image.sizeNote = sizeNote(fileSize, targetSize);
    image.fileSize = fileSize;
    return image;
}

}  // namespace ziv
