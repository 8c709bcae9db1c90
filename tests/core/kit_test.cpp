// The kit's pieces that hold no window: the dialog filters, the dump-file holder and the
// image loader.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>

#include "core/dump_file.h"
#include "core/image_loader.h"
#include "core/task_view.h"
#include "support/recorder.h"

namespace ziv {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

Bytes readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Creates or truncates the file, and the unnamed stream is closed at the end of this statement, so
// the bytes are on disk before the next line reads them back.
void writeFile(const fs::path& p, const Bytes& bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Counts the entries directly in `folder`, not in its subfolders, and counts folders, FIFOs and
// links as well as files. The tests compare it with an exact number to show that no temporary or
// leftover file is left beside the target.
std::size_t filesIn(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// "*.*" means every file, whatever the description says: files without an extension too.
TEST(DialogFilters, EveryFileFilterShowsFilesWithoutAnExtension) {
    // `filter` holds description|pattern pairs separated by '|', and `shown` is the list the
    // dialog gets. A "*.*" pattern is shown as "*": "other (*.*)" becomes "other (*)", and
    // "Другие", which has no pattern in brackets, gets " (*)" added. "Text" gets " (*.txt)" added.
    struct Case {
        const char* filter;
        Lines shown;
    } cases[] = {
        {"BIN file KB90XX (*.bin)|*.bin|other (*.*)|*.*", {"BIN file KB90XX (*.bin)", "other (*)"}},
        {"BIN файлы EEPROM (*.bin)|*.bin|Другие|*.*", {"BIN файлы EEPROM (*.bin)", "Другие (*)"}},
        {"Text|*.txt", {"Text (*.txt)"}},
        {"All (*)|*.*", {"All (*)"}},
    };
    // The filter string is streamed into the message so that a failure names its case.
    for (const auto& c : cases) EXPECT_EQ(dialogNameFilters(c.filter), c.shown) << c.filter;
}

// Each test gets a fresh temporary folder. `target_` is built from `dir_`, so `dir_` must stay
// declared first, because members are initialised in the order they are declared.
class DumpFileTest : public ::testing::Test {
protected:
    test::ScopedTempDir dir_;
    const fs::path target_ = dir_.path() / "dump.bin";
};

TEST_F(DumpFileTest, CommitPutsTheDumpInPlaceOfTheTarget) {
    // The old target is larger than the dump, so a target of exactly 300 bytes after commit shows
    // it was replaced, not overwritten in place.
    writeFile(target_, Bytes(5000, 0x11));
    DumpFileOpen opened = DumpFile::create(target_);
    ASSERT_TRUE(opened.file) << opened.error;
    opened.file->write(Bytes(300, 0x22));
    // Until the pass succeeds the target is what it was.
    EXPECT_EQ(readFile(target_), Bytes(5000, 0x11));
    EXPECT_TRUE(opened.file->commit());
    // After a successful commit there is no partial dump to keep, and the message is empty.
    EXPECT_EQ(opened.file->keepPartial(), "");
    // The holder is destroyed before the target is read, so its destructor must not undo the
    // commit.
    opened.file.reset();
    EXPECT_EQ(readFile(target_), Bytes(300, 0x22));
    // Only the target remains: no NAME.partial and no temporary file.
    EXPECT_EQ(filesIn(dir_.path()), 1u);
}

// Failed on purpose, or dropped without success: the target stays as it was, the dump is
// kept as NAME.partial, and no temporary file is left.
TEST_F(DumpFileTest, FailureKeepsThePartialDumpBesideAnUntouchedTarget) {
    // The first pass keeps the dump with `keepPartial`. The second only destroys the holder, which
    // must give the same files.
    for (bool dropped : {false, true}) {
        SCOPED_TRACE(dropped ? "dropped" : "kept");
        writeFile(target_, Bytes(5000, 0x11));
        // Removing the earlier pass's NAME.partial means the file read back below can only come
        // from this pass.
        fs::remove(fs::path(target_.string() + ".partial"));
        DumpFileOpen opened = DumpFile::create(target_);
        ASSERT_TRUE(opened.file) << opened.error;
        // The two writes add up to 2048 + 512 = 2560 bytes, the count the kept message reports.
        opened.file->write(Bytes(2048, 0x33));
        opened.file->write(Bytes(512, 0x44));
        if (dropped) {
            opened.file.reset();
        } else {
            EXPECT_EQ(opened.file->keepPartial(),
                      "The partial dump is kept in " + target_.string() + ".partial (2560 bytes).");
        }
        EXPECT_EQ(readFile(target_), Bytes(5000, 0x11));
        Bytes expected(2048, 0x33);
        expected.insert(expected.end(), 512, 0x44);
        EXPECT_EQ(readFile(target_.string() + ".partial"), expected);
        // Two entries: the untouched target and NAME.partial.
        EXPECT_EQ(filesIn(dir_.path()), 2u);
    }
}

TEST_F(DumpFileTest, TargetThatIsNoRegularFileIsRefusedWithoutBlocking) {
    fs::create_directory(dir_.path() / "folder");
    // A FIFO with no reader would block a writer that opens it, so refusing it is also checked to
    // return at all.
    ASSERT_EQ(::mkfifo((dir_.path() / "fifo").c_str(), 0600), 0);
    struct Case {
        fs::path target;
        std::string reason;
    } cases[] = {
        {dir_.path() / "folder", "Is a directory"},
        {dir_.path() / "folder/", "Is a directory"},
        {dir_.path() / "fifo", "not a regular file (a FIFO)"},
        {"/dev/null", "not a regular file (a device)"},
        {dir_.path() / "no such folder" / "x.bin", "No such file or directory"},
    };
    for (const auto& c : cases) {
        const DumpFileOpen opened = DumpFile::create(c.target);
        EXPECT_FALSE(opened.file) << c.target;
        EXPECT_EQ(opened.error, c.reason) << c.target;
    }
    // Only the folder and the FIFO made above remain, so no refused case left a file behind.
    EXPECT_EQ(filesIn(dir_.path()), 2u);
}

// A write the file system refuses (a file size limit stands in for a full disk) is
// remembered; commit reports it, the target stays as it was and the dump is kept.
TEST_F(DumpFileTest, FailedWriteIsReportedByCommit) {
    writeFile(target_, Bytes(10, 0x11));
    // The file size limit is saved and lowered to 1000 bytes. SIGXFSZ is ignored, so going past
    // the limit makes the write fail with an error instead of ending the process.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    DumpFileOpen opened = DumpFile::create(target_);
    bool committed = true;
    std::string kept;
    // Everything that needs the lowered limit sits inside this block. The limit and the handler
    // are then restored before any ASSERT, because an ASSERT that fails returns from the test
    // early.
    if (opened.file) {
        // 3 × 600 = 1800 bytes are asked for, but the limit stops the file at 1000 bytes. That is
        // the size the kept message names.
        opened.file->write(Bytes(600, 0x22));
        opened.file->write(Bytes(600, 0x33));
        opened.file->write(Bytes(600, 0x44));
        committed = opened.file->commit();
        kept = opened.file->keepPartial();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    ASSERT_TRUE(opened.file) << opened.error;
    EXPECT_FALSE(committed);
    // The remembered failure is the system's text for a write past the file size limit.
    EXPECT_EQ(opened.file->failure(), "File too large");
    EXPECT_EQ(kept, "The partial dump is kept in " + target_.string() + ".partial (1000 bytes).");
    EXPECT_EQ(readFile(target_), Bytes(10, 0x11));
}

// A dump onto a link replaces the file the link ends at; the links stay as they were, and a
// failed pass keeps its NAME.partial beside that file.
TEST_F(DumpFileTest, DumpThroughALinkReplacesTheFileItEndsAt) {
    // `link` is the name handed to create. `links` are the links to make, each holding its target
    // text as given, so a relative one is resolved from the link's own folder. `end` is the file
    // the chain reaches, relative to the test folder. `endExists` is false when that file must be
    // created.
    struct Case {
        const char* what;
        fs::path link;
        std::vector<std::pair<fs::path, fs::path>> links;  // (link, what it holds)
        fs::path end;
        bool endExists;
    } cases[] = {
        {"beside", "near.bin", {{"near.bin", "real.bin"}}, "real.bin", true},
        {"in a subfolder", "sub.bin", {{"sub.bin", "folder/real.bin"}}, "folder/real.bin", true},
        {"absolute", "abs.bin", {{"abs.bin", dir_.path() / "real.bin"}}, "real.bin", true},
        {"a chain",
         "first.bin",
         {{"first.bin", "second.bin"}, {"second.bin", "real.bin"}},
         "real.bin",
         true},
        {"dangling", "new.bin", {{"new.bin", "folder/made.bin"}}, "folder/made.bin", false},
    };
    // The folder is made once for every case whose link points into it.
    fs::create_directory(dir_.path() / "folder");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [link, holds] : c.links) fs::create_symlink(holds, dir_.path() / link);
        const fs::path end = dir_.path() / c.end;
        // The partial name comes from the file the links end at, not from the link: "near.bin"
        // gives real.bin.partial.
        const fs::path partial = end.string() + ".partial";
        // Each case first fails and then succeeds. The successful pass must replace the
        // NAME.partial the failed one kept, and leave none behind.
        for (bool succeed : {false, true}) {
            // In the dangling case nothing is written first, so the failed pass must still leave
            // the end missing.
            if (c.endExists)
                writeFile(end, Bytes(50, 0x11));
            DumpFileOpen opened = DumpFile::create(dir_.path() / c.link);
            ASSERT_TRUE(opened.file) << opened.error;
            EXPECT_EQ(opened.file->target(), end);
            // `partialDumpPath` works out the same name from the link without opening anything.
            EXPECT_EQ(partialDumpPath(dir_.path() / c.link), partial);
            opened.file->write(Bytes(70, 0x22));
            if (succeed) {
                EXPECT_TRUE(opened.file->commit());
                EXPECT_EQ(readFile(end), Bytes(70, 0x22));
                EXPECT_FALSE(fs::exists(partial));
            } else {
                // `partialDumpLine` builds the same message `keepPartial` gives, here for 70
                // bytes.
                EXPECT_EQ(opened.file->keepPartial(), partialDumpLine(partial, 70));
                EXPECT_EQ(readFile(partial), Bytes(70, 0x22));
                EXPECT_EQ(fs::exists(end), c.endExists);
            }
            // Each link must still be a link holding the same text, not a regular file put in its
            // place.
            for (const auto& [link, holds] : c.links) {
                EXPECT_TRUE(fs::is_symlink(dir_.path() / link)) << link;
                EXPECT_EQ(fs::read_symlink(dir_.path() / link), holds) << link;
            }
        }
        // The links and the end file are removed so that the next case starts from an empty folder
        // apart from "folder".
        for (const auto& [link, holds] : c.links) fs::remove(dir_.path() / link);
        fs::remove(end);
    }
}

TEST_F(DumpFileTest, LinkThatNeverEndsIsRefused) {
    // The link points at itself, so resolving it never reaches a file.
    fs::create_symlink("loop.bin", dir_.path() / "loop.bin");
    const DumpFileOpen opened = DumpFile::create(dir_.path() / "loop.bin");
    EXPECT_FALSE(opened.file);
    EXPECT_EQ(opened.error, "Too many levels of symbolic links");
    // Only the looping link remains after the refusal.
    EXPECT_EQ(filesIn(dir_.path()), 1u);
}

// The dump is read into NAME.partial itself: whatever held that name is replaced, never
// opened or followed (a link's file stays as it was, a FIFO does not block); a folder of that
// name refuses the dump before anything is read. A success leaves no NAME.partial behind.
TEST_F(DumpFileTest, WhatHoldsThePartialNameIsReplacedNeverFollowed) {
    const fs::path partial = target_.string() + ".partial";
    const fs::path other = dir_.path() / "other.bin";
    // `make` puts something at the partial name before create is called. An empty `refusal` means
    // create must succeed despite it.
    struct Case {
        const char* what;
        void (*make)(const fs::path& partial, const fs::path& other);
        std::string refusal;
    } cases[] = {
        {"an earlier partial dump",
         [](const fs::path& p, const fs::path&) { writeFile(p, Bytes(9, 0x55)); }, ""},
        {"a link to another file",
         [](const fs::path& p, const fs::path& o) { fs::create_symlink(o, p); }, ""},
        {"a dangling link",
         [](const fs::path& p, const fs::path&) { fs::create_symlink("nowhere/x", p); }, ""},
        {"a FIFO", [](const fs::path& p, const fs::path&) { ::mkfifo(p.c_str(), 0600); }, ""},
        {"a folder", [](const fs::path& p, const fs::path&) { fs::create_directory(p); },
         "dump.bin.partial: Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(target_, Bytes(5, 0x11));
        // `other` holds 7 bytes of 0x77. One case points the partial name at it, and every case
        // checks that it stays unchanged.
        writeFile(other, Bytes(7, 0x77));
        c.make(partial, other);
        DumpFileOpen opened = DumpFile::create(target_);
        // A folder at the partial name refuses the dump with a message naming that file, and the
        // folder itself is left in place.
        if (!c.refusal.empty()) {
            EXPECT_FALSE(opened.file);
            EXPECT_EQ(opened.error, c.refusal);
            EXPECT_TRUE(fs::is_directory(partial));
        } else {
            ASSERT_TRUE(opened.file) << opened.error;
            opened.file->write(Bytes(3, 0x22));
            // Before commit the writes already sit in a regular file at NAME.partial, which has
            // replaced any link that was there.
            EXPECT_FALSE(fs::is_symlink(partial));
            EXPECT_EQ(readFile(partial), Bytes(3, 0x22));
            EXPECT_TRUE(opened.file->commit());
            EXPECT_EQ(readFile(target_), Bytes(3, 0x22));
            // `symlink_status` does not follow links, so a leftover link, even a dangling one,
            // would still count as existing here.
            EXPECT_FALSE(fs::exists(fs::symlink_status(partial)));
        }
        EXPECT_EQ(readFile(other), Bytes(7, 0x77));
        // `remove_all` also clears the folder case's directory. In the other cases nothing is left
        // at that name.
        fs::remove_all(partial);
        EXPECT_EQ(filesIn(dir_.path()), 2u);
    }
}

// Killed mid-pass, with no chance to clean up: NAME.partial holds what was written, the
// target is untouched, and nothing hidden is left.
TEST_F(DumpFileTest, KilledRunLeavesWhatAFailedPassKeeps) {
    writeFile(target_, Bytes(5, 0x11));
    // The child writes and then kills itself with SIGKILL, so no destructor or exit handler of the
    // dump holder gets to run.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DumpFileOpen opened = DumpFile::create(target_);
        // If create fails in the child, no NAME.partial appears, and the check for it below fails.
        if (opened.file)
            opened.file->write(Bytes(1000, 0x22));
        ::raise(SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Checks that the child ended by a signal, not by exiting on its own.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(readFile(target_), Bytes(5, 0x11));
    EXPECT_EQ(readFile(target_.string() + ".partial"), Bytes(1000, 0x22));
    // Two entries: the target and NAME.partial, with no temporary file beside them.
    EXPECT_EQ(filesIn(dir_.path()), 2u);
}

class ImageLoaderTest : public ::testing::Test {
protected:
    test::ScopedTempDir dir_;
};

// `note` is the text `loadImage` gives when the file size differs from the 256 bytes asked for,
// and it is empty when the size matches.
TEST_F(ImageLoaderTest, PadsShortFilesAndCutsLongOnesSayingSo) {
    struct Case {
        std::size_t fileSize;
        std::string note;
    } cases[] = {
        {1, "The file holds 1 bytes; 256 bytes are written, the rest 0xFF."},
        {255, "The file holds 255 bytes; 256 bytes are written, the rest 0xFF."},
        {256, ""},
        {257, "The file holds 257 bytes; only the first 256 are written."},
        {200000, "The file holds 200000 bytes; only the first 256 are written."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileSize);
        Bytes content(c.fileSize);
        // The pattern starts 1, 14, 27, …, so the copied bytes stand out from the 0xFF fill that
        // follows them.
        for (std::size_t i = 0; i < content.size(); ++i)
            content[i] = static_cast<std::uint8_t>(i * 13 + 1);
        writeFile(dir_.path() / "image.bin", content);
        const LoadedImage image = loadImage(dir_.path() / "image.bin", 256);
        ASSERT_TRUE(image.ok()) << image.error;
        // Expected image: 256 bytes of 0xFF with the first min(256, size) bytes taken from the
        // file. A 255-byte file gives 255 file bytes and one 0xFF at the end.
        Bytes expected(256, 0xFF);
        std::copy_n(content.begin(), std::min<std::size_t>(256, c.fileSize), expected.begin());
        EXPECT_EQ(image.bytes, expected);
        EXPECT_EQ(image.sizeNote, c.note);
    }
}

TEST_F(ImageLoaderTest, RefusesWhatIsNotARegularReadableNonEmptyFile) {
    fs::create_directory(dir_.path() / "folder");
    ASSERT_EQ(::mkfifo((dir_.path() / "fifo").c_str(), 0600), 0);
    writeFile(dir_.path() / "empty", {});
    writeFile(dir_.path() / "secret", Bytes(10, 1));
    // Taking away every permission makes the file unreadable for any user but root.
    fs::permissions(dir_.path() / "secret", fs::perms::none);
    struct Case {
        fs::path path;
        std::string reason;
    } cases[] = {
        {dir_.path() / "folder", "Is a directory"},
        {dir_.path() / "fifo", "not a regular file (a FIFO)"},
        {dir_.path() / "empty", "empty file"},
        {dir_.path() / "missing", "No such file or directory"},
        {"/dev/zero", "not a regular file (a device)"},
        {dir_.path() / "secret", "Permission denied"},
    };
    for (const auto& c : cases) {
        if (c.reason == "Permission denied" && ::geteuid() == 0)
            continue;  // root reads any file
        const LoadedImage image = loadImage(c.path, 256);
        EXPECT_EQ(image.error, c.reason) << c.path;
        // Every refusal returns no bytes at all, not a padded image.
        EXPECT_TRUE(image.bytes.empty()) << c.path;
    }
}

}  // namespace
}  // namespace ziv
