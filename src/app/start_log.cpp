#include "app/start_log.h"

#include <fstream>

#include "core/time_line.h"

namespace ziv {

void StartLog::append(const std::vector<std::string>& lines) const {
    std::ofstream out(file_, std::ios::app | std::ios::binary);
    if (!out)
        return;
    for (const auto& line : lines) out << line << "\n";
}

std::vector<std::string> StartLog::banner() {
    return {kStartLogStars, localDateTimeText(), kStartLogStars};
}

}  // namespace ziv
