/*
 * Turns a window's "description|pattern|…" filter text into dialog filter entries, and builds the
 * text of a file error box.
 */
#include "core/task_view.h"

namespace ziv {

namespace {
constexpr std::string_view kEveryFile = "*.*";
constexpr std::string_view kEveryFileShown = "*";

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}
}  // namespace

// Splits on every bar, then pairs the parts as description and pattern; an odd last part is
// dropped. Example: "Binary (*.bin)|*.bin|All|*.*" gives "Binary (*.bin)" and "All (*)".
std::vector<std::string> dialogNameFilters(std::string_view filter) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t bar = filter.find('|', from);
        // For the last part, bar is npos, and substr with a length of npos takes the rest of the
        // text.
        parts.push_back(filter.substr(from, bar == std::string_view::npos ? bar : bar - from));
        if (bar == std::string_view::npos)
            break;
        from = bar + 1;
    }
    std::vector<std::string> filters;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        const std::string_view description = parts[i];
        const std::string_view pattern = parts[i + 1];
        const std::string named = "(" + std::string(pattern) + ")";
        const std::string shown =
            "(" + std::string(pattern == kEveryFile ? kEveryFileShown : pattern) + ")";
        std::string text(description);
        // A description that already ends with its pattern in brackets, in either the "(*.*)" or
        // the "(*)" form, has it cut, so the pattern is never shown twice.
        if (endsWith(description, named))
            text.resize(text.size() - named.size());
        else if (endsWith(description, shown))
            text.resize(text.size() - shown.size());
        else
            text += ' ';
        filters.push_back(text + shown);
    }
    return filters;
}

std::string fileErrorText(std::string_view text, const std::filesystem::path& path,
                          std::string_view reason) {
    return std::string(text) + "\n" + path.string() + ": " + std::string(reason);
}

}  // namespace ziv
