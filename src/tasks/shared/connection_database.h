#pragma once
// The motherboard wiring databases ("MB connection ENE.txt", "MB connection ITE.txt"): plain
// text, one entry per line, read once from the working directory.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ziv {

// Entries in file order: bytes up to each line feed, carriage returns dropped. Text after
// the last line feed is not an entry.
std::vector<std::string> parseConnectionDatabase(std::string_view bytes);
// Nothing when the file cannot be opened.
std::optional<std::vector<std::string>> loadConnectionDatabase(const std::filesystem::path& file);

}  // namespace ziv
