#include "tasks/shared/connection_database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "support/recorder.h"

namespace ziv {
namespace {

using Lines = std::vector<std::string>;
constexpr char kName[] = "MB connection ENE.txt";

TEST(ConnectionDatabase, EntriesAreLinesUpToEachLineFeed) {
    struct Case {
        std::string bytes;
        Lines entries;
    } cases[] = {
        {"", {}},
        {"one\ntwo\n", {"one", "two"}},
        {"one\ntwo without line feed", {"one"}},
        {"a\r\nb\rc\r\n", {"a", "bc"}},
        {"\n\nx\n", {"", "", "x"}},
        {std::string("bin\0ary\xB5\n", 9), {std::string("bin\0ary\xB5", 8)}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseConnectionDatabase(c.bytes), c.entries) << c.bytes;
}

// Whatever cannot be read whole as a regular file is treated like a missing database, and
// nothing blocks or grows without bound on the way.
TEST(ConnectionDatabase, WhatCannotBeReadIsMissing) {
    test::ScopedTempDir dir;
    EXPECT_FALSE(loadConnectionDatabase(kName).has_value());
    std::ofstream(kName, std::ios::binary) << "MB KSO3=1\r\nlast";
    EXPECT_EQ(loadConnectionDatabase(kName), Lines{"MB KSO3=1"});

    std::filesystem::create_directory("dir");
    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
    std::ofstream("huge", std::ios::binary) << std::string(kConnectionDatabaseMaxBytes + 1, 'x');
    for (const char* path : {"missing", "dir", "fifo", "/dev/zero", "huge"})
        EXPECT_FALSE(loadConnectionDatabase(path).has_value()) << path;
}

}  // namespace
}  // namespace ziv
