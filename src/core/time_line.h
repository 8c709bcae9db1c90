#pragma once
// The local date and time in the system's formats, and the memo's time line.

#include <string>

namespace ziv {

// "Current time  " and its Russian form, followed by the local time.
inline constexpr char kCurrentTimePrefix[] = "Current time  ";
inline constexpr char kCurrentTimePrefixRu[] = "Текущее время  ";

// Local time in the system's short date and long time formats, and the long time alone.
std::string localDateTimeText();
std::string localTimeText();

// "Current time  " followed by the local time.
inline std::string currentTimeLine() {
    return kCurrentTimePrefix + localTimeText();
}

}  // namespace ziv
