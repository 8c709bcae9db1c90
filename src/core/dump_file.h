#pragma once
// A dump on its way to its file. It is written as NAME.partial beside the target and renamed
// onto the target only when the pass succeeds, so a failed read never spoils the file that
// was there, and a run ended at any moment (even killed) leaves what a failed pass keeps:
// NAME.partial with what was read.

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
    // Refuses a target that exists and is not a regular file, without opening it. A target
    // that is a symbolic link stands for the file the link ends at.
    static DumpFileOpen create(const std::filesystem::path& target);
    // Dropped without success: the partial dump is kept.
    ~DumpFile();
    DumpFile(const DumpFile&) = delete;
    DumpFile& operator=(const DumpFile&) = delete;

    // A failed write is remembered; the pass goes on and commit reports it.
    void write(std::span<const std::uint8_t> bytes);
    std::uintmax_t size() const { return size_; }
    bool finished() const { return state_ == State::Finished; }
    // The file the dump replaces: links resolved, in full.
    const std::filesystem::path& target() const { return target_; }
    const std::filesystem::path& partial() const { return partial_; }
    // Why a write, the close or the rename failed, in the system's words ("No space left on
    // device"); empty while nothing failed.
    const std::string& failure() const { return failure_; }

    // Closes the dump and renames it onto the target. False when a write, the close or the
    // rename failed; the dump is then still to be kept with keepPartial.
    bool commit();
    // Closes the dump and keeps it as NAME.partial; returns the memo line that names it.
    // Empty once the dump has been committed or kept.
    std::string keepPartial();

private:
    enum class State { Open, Closed, Finished };
    DumpFile(std::filesystem::path target, std::filesystem::path partial, int fd);
    bool close();
    void fail(int error);

    std::filesystem::path target_;
    std::filesystem::path partial_;
    int fd_;
    State state_ = State::Open;
    std::string failure_;
    std::uintmax_t size_ = 0;
};

// The file a dump to `path` replaces: `path` itself, or the end of its chain of symbolic
// links (which need not exist yet). Empty, with `error` set, for a chain that never ends.
std::filesystem::path dumpTarget(const std::filesystem::path& path, std::string& error);

// "NAME.partial" beside the file a dump to `target` replaces.
std::filesystem::path partialDumpPath(const std::filesystem::path& target);

// "The partial dump is kept in PATH (N bytes)."
std::string partialDumpLine(const std::filesystem::path& kept, std::uintmax_t size);

}  // namespace ziv
