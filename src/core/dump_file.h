#pragma once
// A dump on its way to its file. It is written to a temporary file beside the target and
// renamed onto the target only when the pass succeeds, so a failed read never spoils the
// file that was there; what a failed pass read is kept as NAME.partial for the operator.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace ziv {

namespace dump_text {
inline constexpr char kWriteFailed[] = "!!! Error writing the file !!! ";
}

class DumpFile;

struct DumpFileOpen {
    std::unique_ptr<DumpFile> file;
    // Why the dump cannot go to the target ("Is a directory", "not a regular file (a FIFO)").
    std::string error;
};

class DumpFile {
public:
    // Refuses a target that exists and is not a regular file, without opening it.
    static DumpFileOpen create(const std::filesystem::path& target);
    // Dropped without success: the partial dump is kept.
    ~DumpFile();
    DumpFile(const DumpFile&) = delete;
    DumpFile& operator=(const DumpFile&) = delete;

    // A failed write is remembered; the pass goes on and commit reports it.
    void write(std::span<const std::uint8_t> bytes);
    std::uintmax_t size() const { return size_; }
    bool finished() const { return state_ == State::Finished; }
    const std::filesystem::path& target() const { return target_; }

    // Closes the dump and renames it onto the target. False when a write, the close or the
    // rename failed; the dump is then still to be kept with keepPartial.
    bool commit();
    // Closes the dump and keeps it as NAME.partial; returns the memo line that names it.
    // Empty once the dump has been committed or kept.
    std::string keepPartial();

private:
    enum class State { Open, Closed, Finished };
    DumpFile(std::filesystem::path target, std::filesystem::path temporary, int fd);
    bool close();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_;
    State state_ = State::Open;
    bool failed_ = false;
    std::uintmax_t size_ = 0;
};

// "NAME.partial" beside the target.
std::filesystem::path partialDumpPath(const std::filesystem::path& target);

}  // namespace ziv
