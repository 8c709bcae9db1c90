/*
 * Checks and reads files through POSIX calls, judging each by the mode of the opened descriptor so
 * that a FIFO, directory, device or socket is refused rather than waited on. readRegularPieces
 * opens without blocking, checks the kind, restores blocking and streams 64 KiB pieces to a
 * callback; readRegularFile and the image loader build on it. Descriptor closes what was opened on
 * every return.
 */
#include "core/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace ziv {

// Directories get the system's text for EISDIR; any other non-regular kind gets the generic
// reason.
std::string fileKindReason(unsigned mode) {
    if (S_ISDIR(mode))
        return systemReason(EISDIR);
    if (S_ISFIFO(mode))
        return "not a regular file (a FIFO)";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "not a regular file (a device)";
    if (S_ISSOCK(mode))
        return "not a regular file (a socket)";
    return S_ISREG(mode) ? "" : "not a regular file";
}

namespace {

// Closes the descriptor on every path.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

}  // namespace

std::string systemReason(int error) {
    return std::strerror(error);
}

std::filesystem::path pathInFull(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    return ec ? path : full;
}

void ignoreFileSizeLimitSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

std::string notRegularOrAbsent(const std::filesystem::path& path) {
    struct stat st {};
    // Only ENOENT counts as absent, and so usable; any other stat failure is returned as the
    // reason.
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? "" : systemReason(errno);
    return fileKindReason(st.st_mode);
}

FileProblem regularFileProblem(const std::filesystem::path& path) {
    Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0) {
        // errno is copied at once, and a missing file is flagged apart so callers can tell it from
        // an unreadable one.
        const int error = errno;
        return {systemReason(error), error == ENOENT};
    }
    return {fileKindReason(st.st_mode), false};
}

std::string readRegularPieces(const std::filesystem::path& path,
                              const std::function<bool(std::span<const std::uint8_t>)>& take,
                              const std::string& stopReason) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0)
        return systemReason(errno);
    if (std::string kind = fileKindReason(st.st_mode); !kind.empty())
        return kind;
    // With the file known to be regular, blocking reads are restored; if F_GETFL fails, the
    // descriptor stays non-blocking.
    const int flags = ::fcntl(file.fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK);
    // Read to the end rather than trust st_size: a file may change while it is read.
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(file.fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return systemReason(errno);
        if (n == 0)
            return {};
        if (!take(std::span<const std::uint8_t>(chunk, static_cast<std::size_t>(n))))
            return stopReason;
    }
}

FileRead readRegularFile(const std::filesystem::path& path, std::uintmax_t maxBytes,
                         bool allowEmpty) {
    FileRead result;
    result.error = readRegularPieces(
        path,
        [&](std::span<const std::uint8_t> piece) {
            // The check comes before the append, so nothing past the cap is stored: with maxBytes
            // 100000, a 131072-byte file read in 65536-byte pieces stops on the second piece,
            // while a file of exactly maxBytes passes.
            if (result.bytes.size() + piece.size() > maxBytes)
                return false;
            result.bytes.insert(result.bytes.end(), piece.begin(), piece.end());
            return true;
        },
        "larger than " + std::to_string(maxBytes) + " bytes");
    if (result.error.empty() && result.bytes.empty() && !allowEmpty)
        result.error = "empty file";
    if (!result.error.empty())
        result.bytes.clear();
    return result;
}

}  // namespace ziv
