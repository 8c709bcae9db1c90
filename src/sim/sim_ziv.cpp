/*
 * Runs the simulated ZIV under one mutex: host writes are recorded with the settings in force and
 * passed to the active personality, whose replies are queued as bytes stamped with the time each
 * becomes readable. Reads, queue counts and waits compare those stamps with the steady clock, so
 * an answer shows only after its simulated wire and latency time. Replies and close notify a
 * condition variable so waiting readers recheck, and a personality switch waits until the write
 * that asked for it is handled.
 */
#include "sim/sim_ziv.h"

#include <algorithm>

#include "link/ftdi_driver.h"

namespace ziv::sim {

namespace {
// Ignores every byte, so a new SimZiv answers nothing until a personality is set.
class NoFirmware final : public Personality {
public:
    std::string name() const override { return "none"; }
    void onByte(SimZiv&, std::uint8_t) override {}
};
}  // namespace

SimZiv::SimZiv() : personality_(std::make_unique<NoFirmware>()) {}
SimZiv::~SimZiv() = default;

void SimZiv::setPersonality(std::unique_ptr<Personality> personality) {
    std::lock_guard lock(mutex_);
    personality_ = std::move(personality);
}

std::string SimZiv::personalityName() const {
    std::lock_guard lock(mutex_);
    return personality_->name();
}

void SimZiv::setWireModel(WireModel model) {
    std::lock_guard lock(mutex_);
    wire_ = model;
}

void SimZiv::setDriverVersion(std::uint32_t version) {
    std::lock_guard lock(mutex_);
    driverVersion_ = version;
}

std::vector<ReceivedChunk> SimZiv::receivedChunks() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<std::uint8_t> SimZiv::receivedBytes() const {
    std::lock_guard lock(mutex_);
    std::vector<std::uint8_t> all;
    for (const auto& c : received_) all.insert(all.end(), c.bytes.begin(), c.bytes.end());
    return all;
}

void SimZiv::clearReceived() {
    std::lock_guard lock(mutex_);
    received_.clear();
}

LinkSettings SimZiv::currentSettings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

std::uint32_t SimZiv::openCount() const {
    std::lock_guard lock(mutex_);
    return openCount_;
}

std::chrono::nanoseconds SimZiv::byteTimeLocked() const {
    // With the wire model off or a baud rate of 0, bytes take no time; otherwise at 9600 baud a
    // byte takes 10,000,000,000 / 9600 = 1,041,666 ns, about 1.04 ms.
    if (!wire_.enabled || settings_.baudRate == 0)
        return std::chrono::nanoseconds{0};
    // 8N1: start bit, eight data bits, stop bit.
    return std::chrono::nanoseconds(10'000'000'000LL / settings_.baudRate);
}

void SimZiv::reply(std::span<const std::uint8_t> bytes, std::chrono::microseconds delay) {
    if (bytes.empty())
        return;
    const auto byteTime = byteTimeLocked();
    // An answer starts no earlier than the end of the host's last write plus the personality's
    // delay, and not before the previous answer has finished going out.
    Clock::time_point start = std::max(Clock::now(), writeArrivesAt_) + delay;
    start = std::max(start, lastOut_);
    // The bridge forwards what it holds when its latency timer runs out.
    const auto latency = wire_.enabled ? std::chrono::milliseconds(settings_.latencyTimerMs)
                                       : std::chrono::milliseconds{0};
    // Every byte of one reply gets the same stamp, the end of its transmission plus the latency
    // timer, so the host sees it all at once; e.g. 3 bytes at 9600 baud with 16 ms latency appear
    // about 19.1 ms after start.
    const Clock::time_point at = start + byteTime * static_cast<long>(bytes.size()) + latency;
    for (std::uint8_t b : bytes) out_.push_back({at, b});
    // lastOut_ leaves out the latency, so a following reply starts right after this one's last
    // byte, not after the latency.
    lastOut_ = start + byteTime * static_cast<long>(bytes.size());
    arrived_.notify_all();
}

void SimZiv::reply(std::string_view text, std::chrono::microseconds delay) {
    reply(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), delay);
}

void SimZiv::switchPersonality(std::unique_ptr<Personality> next) {
    // Only stored here; write installs it after onBytes returns, so the rest of the current write
    // still reaches the old personality.
    pending_ = std::move(next);
}

bool SimZiv::tryOpen() {
    std::lock_guard lock(mutex_);
    if (open_)
        return false;
    open_ = true;
    ++openCount_;
    return true;
}

void SimZiv::close() {
    std::lock_guard lock(mutex_);
    open_ = false;
    arrived_.notify_all();
}

bool SimZiv::isOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

void SimZiv::resetDevice() {
    std::lock_guard lock(mutex_);
    out_.clear();
}

void SimZiv::applySettings(const std::function<void(LinkSettings&)>& change) {
    std::lock_guard lock(mutex_);
    change(settings_);
}

std::uint32_t SimZiv::driverVersion() const {
    std::lock_guard lock(mutex_);
    return driverVersion_;
}

std::uint32_t SimZiv::write(const std::uint8_t* data, std::uint32_t count) {
    std::lock_guard lock(mutex_);
    received_.push_back({settings_, std::vector<std::uint8_t>(data, data + count)});
    const auto now = Clock::now();
    // Transmission queues behind any earlier write still going out; writeArrivesAt_ is where reply
    // starts its answers.
    txDoneAt_ = std::max(now, txDoneAt_) + byteTimeLocked() * static_cast<long>(count);
    writeArrivesAt_ = txDoneAt_;
    personality_->onBytes(*this, std::span(data, count));
    if (pending_)
        personality_ = std::move(pending_);
    return count;
}

std::uint32_t SimZiv::availableLocked(Clock::time_point t) const {
    // Bytes are queued in time order.
    auto it = std::find_if(out_.begin(), out_.end(), [t](const OutByte& b) { return b.at > t; });
    return static_cast<std::uint32_t>(it - out_.begin());
}

bool SimZiv::waitLocked(std::unique_lock<std::mutex>& lock, std::uint32_t count,
                        Clock::time_point deadline) {
    for (;;) {
        const auto now = Clock::now();
        if (availableLocked(now) >= count)
            return true;
        if (now >= deadline)
            return false;
        Clock::time_point wakeAt = deadline;
        // Sleeps until the count-th queued byte is due or the deadline, whichever is first; with
        // fewer than count bytes queued it sleeps to the deadline unless a reply or close notifies
        // it to recheck.
        if (out_.size() >= count)
            wakeAt = std::min(wakeAt, out_[count - 1].at);
        arrived_.wait_until(lock, wakeAt);
    }
}

std::uint32_t SimZiv::read(std::uint8_t* data, std::uint32_t count) {
    std::unique_lock lock(mutex_);
    // A read timeout of 0 does not return at once; ziv::kZeroTimeoutStandIn bounds the wait
    // instead.
    const auto timeout = settings_.readTimeoutMs
                             ? std::chrono::milliseconds(settings_.readTimeoutMs)
                             : ziv::kZeroTimeoutStandIn;
    waitLocked(lock, count, Clock::now() + timeout);
    const std::uint32_t n = std::min(count, availableLocked(Clock::now()));
    for (std::uint32_t i = 0; i < n; ++i) {
        data[i] = out_.front().value;
        out_.pop_front();
    }
    return n;
}

std::uint32_t SimZiv::queued() const {
    std::lock_guard lock(mutex_);
    return availableLocked(Clock::now());
}

std::uint32_t SimZiv::transmitQueued() const {
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    if (txDoneAt_ <= now)
        return 0;
    const auto byteTime = byteTimeLocked();
    if (byteTime.count() == 0)
        return 0;
    // Rounds up the bytes still in transmission; e.g. 2.5 byte times left reports 3.
    return static_cast<std::uint32_t>((txDoneAt_ - now) / byteTime) + 1;
}

void SimZiv::purge(bool rx, bool tx) {
    std::lock_guard lock(mutex_);
    if (rx)
        out_.clear();
    if (tx)
        txDoneAt_ = Clock::now();
}

bool SimZiv::waitForQueued(std::uint32_t count, std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    return waitLocked(lock, count, Clock::now() + bound);
}

bool SimZiv::waitForTransmitted(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    const auto deadline = Clock::now() + bound;
    const auto until = std::min(deadline, txDoneAt_);
    // The predicate keeps it asleep through notifications until the computed time; the result is
    // true only when the write finished by the bound.
    if (until > Clock::now())
        arrived_.wait_until(lock, until, [&] { return Clock::now() >= until; });
    return txDoneAt_ <= Clock::now();
}

}  // namespace ziv::sim
