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

// Nothing when the file cannot be read whole: missing, not a regular file (a directory, a
// FIFO, a device), unreadable or larger than the limit; it is then treated as missing.
std::optional<std::vector<std::string>> loadConnectionDatabase(const std::filesystem::path& file);

}  // namespace ziv
