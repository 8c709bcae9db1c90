/*
 * Formats the current local time with strftime in the locale's formats, using the reentrant
 * localtime_r.
 */
#include "core/time_line.h"

#include <ctime>

namespace ziv {

namespace {
std::string formatNow(const char* format) {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[128];
    // strftime returns 0 when the text would not fit in 128 bytes, which yields an empty string.
    const std::size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}
}  // namespace

std::string localDateTimeText() {
    return formatNow("%x %X");
}
std::string localTimeText() {
    return formatNow("%X");
}

}  // namespace ziv
