#pragma once
// The motherboard wiring databases ("MB connection ENE.txt", "MB connection ITE.txt"): plain
// text, one entry per line, read once from the working directory.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ziv {

// Entries in file order: bytes up to each line feed, carriage returns dropped. Text after
// the last line feed is not an entry.
std::vector<std::string> parseConnectionDatabase(std::string_view bytes);
// A database is a few kilobytes of text; anything much larger is not one.
inline constexpr std::uintmax_t kConnectionDatabaseMaxBytes = 1024 * 1024;

struct DatabaseRead {
    std::vector<std::string> entries;
    // Why the file cannot be used ("Is a directory"); empty when it was read whole.
    std::string error;
    // Not there at all: the window's own "not found" text says all there is to say.
    bool missing = false;
    bool ok() const { return error.empty(); }
};

// A file that is not a regular file (a directory, a FIFO, a device), cannot be read or is
// larger than the limit is refused with its reason; the window then treats it as missing.
DatabaseRead readConnectionDatabase(const std::filesystem::path& file);

// Nothing when the file cannot be read whole (see readConnectionDatabase).
std::optional<std::vector<std::string>> loadConnectionDatabase(const std::filesystem::path& file);

// The line that says why a database that is there cannot be used: "PATH: reason".
std::string databaseProblem(const std::filesystem::path& file, const std::string& reason);

}  // namespace ziv
