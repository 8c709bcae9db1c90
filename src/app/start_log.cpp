#include "app/start_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/regular_file.h"
#include "core/time_line.h"

namespace ziv {

void StartLog::append(const std::vector<std::string>& lines) const {
    // A FIFO of that name would block open() for ever; a directory or a device is no log.
    if (!notRegularOrAbsent(file_).empty())
        return;
    // O_NONBLOCK and the check of what was opened cover a FIFO put there since the look.
    const int fd =
        ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        std::string text;
        for (const auto& line : lines) text += line + "\n";
        // A short or failed write loses the rest of the group, as an unwritable log does.
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
}

std::vector<std::string> StartLog::banner() {
    return {kStartLogStars, localDateTimeText(), kStartLogStars};
}

}  // namespace ziv
