#pragma once
// Files the program reads or writes must be regular files: a FIFO would block open() for
// ever, a directory or a device is never a dump, an image or a database. These helpers look
// before they open and never block on what they find.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ziv {

// Why `path` cannot be used as a file to create or replace: empty when it is absent or a
// regular file, otherwise the reason ("Is a directory", "not a regular file (a FIFO)", …).
std::string notRegularOrAbsent(const std::filesystem::path& path);

struct FileRead {
    std::vector<std::uint8_t> bytes;
    // Empty when the file was read whole; otherwise the system's reason, or "empty file".
    std::string error;
    bool ok() const { return error.empty(); }
};

// Reads a regular, readable file of at most `maxBytes` bytes. A missing file, a directory,
// a FIFO or device, an unreadable file and (unless `allowEmpty`) an empty one are refused
// with their reason; so is a file longer than `maxBytes`.
FileRead readRegularFile(const std::filesystem::path& path, std::uintmax_t maxBytes,
                         bool allowEmpty = false);

struct FileProblem {
    // Empty when the file can be opened and read.
    std::string reason;
    // Not there at all.
    bool missing = false;
};

// Whether `path` is a regular file that can be opened for reading; opens it without
// blocking on what it finds and reads nothing.
FileProblem regularFileProblem(const std::filesystem::path& path);

// Empty for a regular file's mode; otherwise why a file of this kind is refused.
std::string fileKindReason(unsigned mode);

// Reads a regular file piece by piece without blocking on what it finds: each piece goes to
// `take`, which returns false to stop with `stopReason`. Empty when read to the end;
// otherwise why not (the file's kind, the system's reason or `stopReason`).
std::string readRegularPieces(const std::filesystem::path& path,
                              const std::function<bool(std::span<const std::uint8_t>)>& take,
                              const std::string& stopReason = {});

// The system's text for an errno value ("No such file or directory").
std::string systemReason(int error);

// `path` in full, for the memo; as given when the working folder cannot be known.
std::filesystem::path pathInFull(const std::filesystem::path& path);

// Ignores SIGXFSZ, so that a write past the file size limit fails with EFBIG ("File too
// large") and goes through the dump's failure path instead of ending the program.
void ignoreFileSizeLimitSignal();

}  // namespace ziv
