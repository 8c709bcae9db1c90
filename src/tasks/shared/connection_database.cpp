#include "tasks/shared/connection_database.h"

#include <fstream>
#include <iterator>

namespace ziv {

std::vector<std::string> parseConnectionDatabase(std::string_view bytes) {
    std::vector<std::string> entries;
    std::string current;
    for (char c : bytes) {
        if (c == '\n') {
            entries.push_back(std::move(current));
            current.clear();
        } else if (c != '\r') {
            current += c;
        }
    }
    return entries;
}

std::optional<std::vector<std::string>> loadConnectionDatabase(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return parseConnectionDatabase(bytes);
}

}  // namespace ziv
