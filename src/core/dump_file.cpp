#include "core/dump_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "core/regular_file.h"

namespace ziv {

namespace {

constexpr int kTemporaryNameTries = 100;

std::filesystem::path folderOf(const std::filesystem::path& target) {
    const auto folder = target.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// A new hidden file beside the target. O_EXCL: never an existing file, FIFO or link.
int createTemporary(const std::filesystem::path& target, std::filesystem::path& temporary,
                    std::string& error) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        temporary = folderOf(target) /
                    ("." + target.filename().string() + "." + std::to_string(::getpid()) + "." +
                     std::to_string(counter.fetch_add(1)) + ".tmp");
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST) {
            error = systemReason(errno);
            return -1;
        }
    }
    error = systemReason(EEXIST);
    return -1;
}

}  // namespace

std::filesystem::path partialDumpPath(const std::filesystem::path& target) {
    return std::filesystem::path(target.string() + ".partial");
}

DumpFileOpen DumpFile::create(const std::filesystem::path& chosen) {
    DumpFileOpen result;
    // The memo names the files in full, wherever the working directory is.
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::absolute(chosen, ec);
    if (ec) {
        result.error = ec.message();
        return result;
    }
    if (target.filename().empty()) {
        result.error = systemReason(EISDIR);
        return result;
    }
    result.error = notRegularOrAbsent(target);
    if (!result.error.empty())
        return result;
    std::filesystem::path temporary;
    const int fd = createTemporary(target, temporary, result.error);
    if (fd >= 0)
        result.file.reset(new DumpFile(target, temporary, fd));
    return result;
}

DumpFile::DumpFile(std::filesystem::path target, std::filesystem::path temporary, int fd)
    : target_(std::move(target)), temporary_(std::move(temporary)), fd_(fd) {}

DumpFile::~DumpFile() {
    keepPartial();
}

void DumpFile::write(std::span<const std::uint8_t> bytes) {
    if (state_ != State::Open || failed_)
        return;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failed_ = true;
            return;
        }
        size_ += static_cast<std::uintmax_t>(n);
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
}

bool DumpFile::close() {
    if (state_ != State::Open)
        return true;
    state_ = State::Closed;
    if (::close(fd_) != 0)
        failed_ = true;
    fd_ = -1;
    return !failed_;
}

bool DumpFile::commit() {
    if (state_ == State::Finished || !close())
        return false;
    std::error_code ec;
    std::filesystem::rename(temporary_, target_, ec);
    if (ec)
        return false;
    state_ = State::Finished;
    return true;
}

std::string DumpFile::keepPartial() {
    if (state_ == State::Finished)
        return {};
    close();
    state_ = State::Finished;
    std::filesystem::path kept = partialDumpPath(target_);
    std::error_code ec;
    std::filesystem::rename(temporary_, kept, ec);
    // A NAME.partial that cannot be replaced (a folder of that name): the dump stays where
    // it was written.
    if (ec)
        kept = temporary_;
    return "The partial dump is kept in " + kept.string() + " (" + std::to_string(size_) +
           " bytes).";
}

}  // namespace ziv
