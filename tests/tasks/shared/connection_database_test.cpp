#include "tasks/shared/connection_database.h"

#include <gtest/gtest.h>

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

TEST(ConnectionDatabase, MissingFileIsNothing) {
    test::ScopedTempDir dir;
    EXPECT_FALSE(loadConnectionDatabase(kName).has_value());
    std::ofstream(dir.path() / kName, std::ios::binary) << "MB KSO3=1\r\nlast";
    EXPECT_EQ(loadConnectionDatabase(kName), Lines{"MB KSO3=1"});
}

}  // namespace
}  // namespace ziv
