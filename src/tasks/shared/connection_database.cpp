/*
 * Reads a wiring database through readRegularFile under a size limit and splits its bytes into
 * entries. A missing file is flagged apart from other failures, and loadConnectionDatabase reduces
 * the result to the entries or nothing.
 */
#include "tasks/shared/connection_database.h"

#include <sys/stat.h>

#include <cerrno>

#include "core/regular_file.h"

namespace ziv {

// A carriage return is dropped anywhere, not only before a line feed. Empty lines give empty
// entries, and "a\r\nb" gives only "a", since "b" has no line feed after it.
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

DatabaseRead readConnectionDatabase(const std::filesystem::path& file) {
    DatabaseRead result;
    struct stat st {};
    // stat only picks out ENOENT. Any other stat failure falls through to readRegularFile, which
    // gives its own reason.
    if (::stat(file.c_str(), &st) != 0 && errno == ENOENT) {
        result.missing = true;
        result.error = systemReason(ENOENT);
        return result;
    }
    const FileRead read = readRegularFile(file, kConnectionDatabaseMaxBytes, true);
    result.error = read.error;
    if (read.ok())
        result.entries = parseConnectionDatabase(
            std::string_view(reinterpret_cast<const char*>(read.bytes.data()), read.bytes.size()));
    return result;
}

// The reason and the missing flag are dropped, so a missing file and an unreadable one both give
// nullopt.
std::optional<std::vector<std::string>> loadConnectionDatabase(const std::filesystem::path& file) {
    DatabaseRead read = readConnectionDatabase(file);
    if (!read.ok())
        return std::nullopt;
    return std::move(read.entries);
}

std::string databaseProblem(const std::filesystem::path& file, const std::string& reason) {
    return pathInFull(file).string() + ": " + reason;
}

}  // namespace ziv
