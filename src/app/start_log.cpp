#include "app/start_log.h"

#include <ctime>
#include <fstream>

namespace ziv {

namespace {
std::string formatNow(const char* format) {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[128];
    const std::size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}
}  // namespace

void StartLog::append(const std::vector<std::string>& lines) const {
    std::ofstream out(file_, std::ios::app | std::ios::binary);
    if (!out) return;
    for (const auto& line : lines) out << line << "\n";
}

std::vector<std::string> StartLog::banner() {
    return {kStartLogStars, localDateTimeText(), kStartLogStars};
}

std::string localDateTimeText() { return formatNow("%x %X"); }
std::string localTimeText() { return formatNow("%X"); }

}  // namespace ziv
