/*
 * Writes a dump into NAME.partial beside its final target and renames it over the target only on
 * commit. create makes the chosen path absolute, follows any chain of symbolic links to the final
 * file, stops on an error from notRegularOrAbsent, and creates the partial file afresh. write
 * appends and counts size_. close, commit and keepPartial move the state from Open through Closed
 * to Finished, and fail keeps only the first error. The destructor calls keepPartial, so a dump
 * that was never committed stays behind as its partial file.
 */
#include "core/dump_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/regular_file.h"

namespace ziv {

namespace {

// The kernel's own bound on a chain of links.
constexpr int kMaxLinks = 40;
// Bounds the remove-and-retry loop when something keeps reappearing at the partial name between
// the unlink and the next open.
constexpr int kCreateTries = 10;

// NAME.partial afresh. What holds the name (an earlier partial dump, a link, a FIFO) is
// removed, never opened or followed; a folder of that name stays and refuses the dump.
int createPartial(const std::filesystem::path& partial, std::string& error) {
    for (int attempt = 0; attempt < kCreateTries; ++attempt) {
        // With O_EXCL and O_NOFOLLOW the open only creates a new file; anything already at the
        // name, a link included, gives EEXIST.
        const int fd =
            ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST) {
            error = systemReason(errno);
            return -1;
        }
        struct stat st {};
        const bool folder = ::lstat(partial.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        // An unlink failing with ENOENT means the name is already gone, so the loop tries again; a
        // folder is reported as EISDIR.
        if (folder || (::unlink(partial.c_str()) != 0 && errno != ENOENT)) {
            error = partial.filename().string() + ": " + systemReason(folder ? EISDIR : errno);
            return -1;
        }
    }
    // Every try met something at the name again.
    error = partial.filename().string() + ": " + systemReason(EEXIST);
    return -1;
}

}  // namespace

std::filesystem::path dumpTarget(const std::filesystem::path& path, std::string& error) {
    std::filesystem::path at = path;
    // Follows at most kMaxLinks links, then reports ELOOP.
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat st {};
        // A path that is not a link, or does not exist yet, is the target as it stands, so a new
        // dump file can be created there.
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return at;
        std::error_code ec;
        const std::filesystem::path next = std::filesystem::read_symlink(at, ec);
        if (ec) {
            error = ec.message();
            return {};
        }
        // A relative link is taken from the link's own folder: /data/d.bin pointing to ../x.bin
        // gives /data/../x.bin.
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    error = systemReason(ELOOP);
    return {};
}

std::filesystem::path partialDumpPath(const std::filesystem::path& target) {
    std::string error;
    const std::filesystem::path end = dumpTarget(target, error);
    // When the links cannot be followed, the name is built on the path as given.
    return std::filesystem::path((end.empty() ? target : end).string() + ".partial");
}

std::string partialDumpLine(const std::filesystem::path& kept, std::uintmax_t size) {
    return "The partial dump is kept in " + kept.string() + " (" + std::to_string(size) +
           " bytes).";
}

DumpFileOpen DumpFile::create(const std::filesystem::path& chosen) {
    DumpFileOpen result;
    // The memo names the files in full, wherever the working directory is.
    std::error_code ec;
    const std::filesystem::path chosenInFull = std::filesystem::absolute(chosen, ec);
    if (ec) {
        result.error = ec.message();
        return result;
    }
    // A path ending in a separator, such as "out/", has an empty file name and is refused as a
    // folder.
    if (chosenInFull.filename().empty()) {
        result.error = systemReason(EISDIR);
        return result;
    }
    const std::filesystem::path target = dumpTarget(chosenInFull, result.error);
    if (target.empty())
        return result;
    result.error = notRegularOrAbsent(target);
    if (!result.error.empty())
        return result;
    std::filesystem::path partial(target.string() + ".partial");
    const int fd = createPartial(partial, result.error);
    if (fd >= 0)
        result.file.reset(new DumpFile(target, std::move(partial), fd));
    return result;
}

DumpFile::DumpFile(std::filesystem::path target, std::filesystem::path partial, int fd)
    : target_(std::move(target)), partial_(std::move(partial)), fd_(fd) {}

DumpFile::~DumpFile() {
    keepPartial();
}

void DumpFile::fail(int error) {
    // Only the first failure is kept, so a close or rename error does not hide the write error
    // that came before it.
    if (failure_.empty())
        failure_ = systemReason(error);
}

void DumpFile::write(std::span<const std::uint8_t> bytes) {
    // After a failure or a close, writes are dropped, so size_ counts only bytes the file
    // received.
    if (state_ != State::Open || !failure_.empty())
        return;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        // An interrupted write is retried; a write of 0 bytes counts as EIO so the loop cannot
        // spin forever.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            fail(n < 0 ? errno : EIO);
            return;
        }
        size_ += static_cast<std::uintmax_t>(n);
        // A short write continues with the bytes that remain.
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
}

bool DumpFile::close() {
    // A second close only reports whether anything has failed so far.
    if (state_ != State::Open)
        return failure_.empty();
    state_ = State::Closed;
    if (::close(fd_) != 0)
        fail(errno);
    // Set to -1 whether or not the close succeeded, so the descriptor is never closed twice.
    fd_ = -1;
    return failure_.empty();
}

bool DumpFile::commit() {
    // After any failure the rename is skipped and the data stays in the partial file.
    if (state_ == State::Finished || !close())
        return false;
    if (::rename(partial_.c_str(), target_.c_str()) != 0) {
        fail(errno);
        return false;
    }
    state_ = State::Finished;
    return true;
}

std::string DumpFile::keepPartial() {
    // After a commit there is no partial file to report, so the line is empty.
    if (state_ == State::Finished)
        return {};
    close();
    // Finished stops a later commit, and the destructor's own call does nothing further.
    state_ = State::Finished;
    return partialDumpLine(partial_, size_);
}

}  // namespace ziv
