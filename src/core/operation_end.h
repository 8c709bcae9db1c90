#pragma once
// The end of every operation a worker runs, in one order: the dump closed (a partial one
// kept and named), the link closed, the time line, the state back to NONE, the buttons back.

#include <atomic>
#include <memory>
#include <span>

#include "core/dump_file.h"
#include "core/task_view.h"
#include "link/programmer_link.h"

namespace ziv {

namespace stop_text {
// Said in place of the hardware's failure line when the operator stopped the operation.
inline constexpr char kStopped[] = "Stopped by the operator.";
inline constexpr char kStoppedRu[] = "Остановлено оператором.";
}  // namespace stop_text

struct OperationEnd {
    // The memo ends the operation with "Current time  …".
    bool timeLine;
    // Enabled again, in this order.
    std::span<const ButtonId> buttons;
};

// The steps before the state: the dump, the link and the time line.
void closeOperation(TaskView& view, ProgrammerLink& link, std::unique_ptr<DumpFile>& dump,
                    bool timeLine);

// `State::NONE` is the idle state; from it on the window may start the next operation.
template <class State>
void endOperation(TaskView& view, ProgrammerLink& link, std::unique_ptr<DumpFile>& dump,
                  std::atomic<State>& state, const OperationEnd& how) {
    closeOperation(view, link, dump, how.timeLine);
    state.store(State::NONE);
    for (ButtonId button : how.buttons) view.setButtonEnabled(button, true);
}

}  // namespace ziv
