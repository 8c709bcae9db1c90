#include "tasks/shared/connection_database.h"

#include "core/regular_file.h"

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
    const FileRead read = readRegularFile(file, kConnectionDatabaseMaxBytes, true);
    if (!read.ok())
        return std::nullopt;
    return parseConnectionDatabase(
        std::string_view(reinterpret_cast<const char*>(read.bytes.data()), read.bytes.size()));
}

}  // namespace ziv
