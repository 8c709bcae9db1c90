/*
 * Forwards each open to the real driver. For a failed open, it keeps the driver's openFailure
 * reason only if none has been kept since forget(); a mutex guards the kept reason.
 */
#include "app/open_refusals.h"

namespace ziv {

void OpenRefusals::forget() {
    std::lock_guard lock(mutex_);
    first_.clear();
}

std::string OpenRefusals::first() const {
    std::lock_guard lock(mutex_);
    return first_;
}

FtStatus OpenRefusals::open(std::uint32_t index, std::unique_ptr<FtdiDevice>& device) {
    const FtStatus status = driver_.open(index, device);
    if (ftOk(status) && device)
        return status;
    const std::string reason = driver_.openFailure(index);
    std::lock_guard lock(mutex_);
    if (first_.empty())
        first_ = reason;
    return status;
}

}  // namespace ziv
