/*
 * Releases an operation's resources in a fixed order: an unfinished dump is kept as partial and
 * its memo line shown, then the link is closed, then the optional time line is added.
 */
#include "core/operation_end.h"

#include "core/time_line.h"

namespace ziv {

void closeOperation(TaskView& view, ProgrammerLink& link, std::unique_ptr<DumpFile>& dump,
                    bool timeLine) {
    if (dump) {
        if (const std::string kept = dump->keepPartial(); !kept.empty())
            view.addLine(kept);
        dump.reset();
    }
    link.close();
    if (timeLine)
        view.addLine(currentTimeLine());
}

}  // namespace ziv
