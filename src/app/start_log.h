#pragma once
// "Start_log.txt": a trace of how Start found the ZIV. Each group of lines is appended and
// the file closed again; a file that cannot be opened, or is not a regular file (a FIFO, a
// directory), loses its lines silently and holds nothing up.

#include <filesystem>
#include <string>
#include <vector>

namespace ziv {

inline constexpr char kStartLogName[] = "Start_log.txt";
inline constexpr char kStartLogStars[] = "**************************************";

class StartLog {
public:
    // The bare name: the log lies in the process's current directory.
    explicit StartLog(std::filesystem::path file = kStartLogName) : file_(std::move(file)) {}

    void append(const std::vector<std::string>& lines) const;
    // The banner that opens the link-open group: stars, local date and time, stars.
    static std::vector<std::string> banner();

private:
    std::filesystem::path file_;
};

}  // namespace ziv
