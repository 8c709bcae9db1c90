/*
 * Checks `readRegularFile` and `notRegularOrAbsent` against a fixture that creates, by relative
 * name, a folder, a FIFO, an empty file, a 3-byte file and a file with no permissions. `dir_` is
 * constructed before `SetUp` runs. Reading must return the bytes or a reason, and the target check
 * accepts only a regular file or a missing path.
 */
#include "core/regular_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "support/recorder.h"

namespace ziv {
namespace {

namespace fs = std::filesystem;

// One of each kind of path a careless user may give where a file belongs.
class OddPaths : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory("dir");
        ASSERT_EQ(::mkfifo("fifo", 0600), 0);
        std::ofstream("empty");
        std::ofstream("small") << "abc";
        std::ofstream("secret") << "x";
        // Without permissions only an ordinary user is refused, which the test below allows for.
        fs::permissions("secret", fs::perms::none);
    }
    test::ScopedTempDir dir_;
};

TEST_F(OddPaths, ReadingRefusesWhatIsNotAReadableNonEmptyRegularFile) {
    // `max` is an inclusive size bound: the 3-byte file passes at 3 and is refused at 2.
    // `allowEmpty` lets an empty file through with no error.
    struct Case {
        const char* path;
        std::uintmax_t max;
        bool allowEmpty;
        std::string error;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"small", 10, false, "", {'a', 'b', 'c'}},
        {"small", 3, false, "", {'a', 'b', 'c'}},
        {"small", 2, false, "larger than 2 bytes", {}},
        {"empty", 10, false, "empty file", {}},
        {"empty", 10, true, "", {}},
        {"missing", 10, false, "No such file or directory", {}},
        {"dir", 10, false, "Is a directory", {}},
        {"fifo", 10, false, "not a regular file (a FIFO)", {}},
        {"/dev/zero", 10, false, "not a regular file (a device)", {}},
    };
    for (const auto& c : cases) {
        const FileRead r = readRegularFile(c.path, c.max, c.allowEmpty);
        EXPECT_EQ(r.error, c.error) << c.path;
        EXPECT_EQ(r.bytes, c.bytes) << c.path;
    }
    // Root reads whatever the permissions say; only an ordinary user is refused.
    if (::geteuid() != 0) {
        EXPECT_EQ(readRegularFile("secret", 10).error, "Permission denied");
    }
}

TEST_F(OddPaths, ATargetMustBeARegularFileOrAbsent) {
    EXPECT_EQ(notRegularOrAbsent("missing"), "");
    EXPECT_EQ(notRegularOrAbsent("small"), "");
    EXPECT_EQ(notRegularOrAbsent("dir"), "Is a directory");
    EXPECT_EQ(notRegularOrAbsent("fifo"), "not a regular file (a FIFO)");
    EXPECT_EQ(notRegularOrAbsent("/dev/null"), "not a regular file (a device)");
    // A path whose folder does not exist counts as absent, not as an error.
    EXPECT_EQ(notRegularOrAbsent("missing-folder/file"), "");
}

}  // namespace
}  // namespace ziv
