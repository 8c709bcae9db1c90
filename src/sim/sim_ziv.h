#pragma once
// The simulated ZIV: one FTDI device with the microcontroller behind it. The host side
// (SimDriver's device objects) writes bytes in and reads answers out; a Personality (the
// firmware or bootloader running now) reacts to what arrives. Every received byte is
// recorded with the link settings in force, so tests can assert the exact wire traffic.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace ziv::sim {

using Clock = std::chrono::steady_clock;

struct LinkSettings {
    std::uint32_t baudRate = 9600;
    std::uint8_t wordLength = 8;
    std::uint8_t stopBits = 0;
    std::uint8_t parity = 0;
    std::uint32_t readTimeoutMs = 0;
    std::uint32_t writeTimeoutMs = 0;
    std::uint8_t latencyTimerMs = 16;
    bool operator==(const LinkSettings&) const = default;
};

struct ReceivedChunk {
    LinkSettings settings;
    std::vector<std::uint8_t> bytes;
};

// Optional model of the serial wire: bytes take 10 bit times each, and the bridge holds
// answers back for the latency timer.
struct WireModel {
    bool enabled = false;
};

class SimZiv;

class Personality {
public:
    virtual ~Personality() = default;
    virtual std::string name() const = 0;
    // Called with the ZIV's lock held; answers go out through SimZiv::reply().
    virtual void onBytes(SimZiv& ziv, std::span<const std::uint8_t> bytes) {
        for (std::uint8_t b : bytes) onByte(ziv, b);
    }
    virtual void onByte(SimZiv& ziv, std::uint8_t byte) = 0;
};

class SimZiv {
public:
    SimZiv();
    ~SimZiv();
    SimZiv(const SimZiv&) = delete;
    SimZiv& operator=(const SimZiv&) = delete;

    // ---- set-up and inspection (any thread) ----
    void setPersonality(std::unique_ptr<Personality> personality);
    std::string personalityName() const;
    void setWireModel(WireModel model);
    void setDriverVersion(std::uint32_t version);
    std::vector<ReceivedChunk> receivedChunks() const;
    std::vector<std::uint8_t> receivedBytes() const;
    void clearReceived();
    LinkSettings currentSettings() const;
    std::uint32_t openCount() const;

    // Typed storage for simulated targets (flash chips, EEPROM, keyboard matrix) that
    // outlive a personality switch. Created on first use. `use` runs with the lock held, so
    // the firmware does not touch the target meanwhile; what it returns comes back as a
    // value, never as a reference past the lock.
    template <class T, class Use>
    auto withTarget(Use&& use) {
        std::lock_guard lock(mutex_);
        return use(targetLocked<T>());
    }
    // With the lock already held (a personality's own code).
    template <class T>
    T& targetLocked() {
        auto& slot = targets_[std::type_index(typeid(T))];
        if (!slot)
            slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

    // ---- personality side (lock held, called from Personality::onByte) ----
    void reply(std::span<const std::uint8_t> bytes,
               std::chrono::microseconds delay = std::chrono::microseconds{0});
    void reply(std::string_view text,
               std::chrono::microseconds delay = std::chrono::microseconds{0});
    // Takes effect once the current write has been handled.
    void switchPersonality(std::unique_ptr<Personality> next);
    const LinkSettings& settingsLocked() const { return settings_; }
    Clock::time_point now() const { return Clock::now(); }

    // ---- host side (used by the simulated FTDI device) ----
    bool tryOpen();
    void close();
    bool isOpen() const;
    void resetDevice();
    void applySettings(const std::function<void(LinkSettings&)>& change);
    std::uint32_t driverVersion() const;
    std::uint32_t write(const std::uint8_t* data, std::uint32_t count);
    std::uint32_t read(std::uint8_t* data, std::uint32_t count);
    std::uint32_t queued() const;
    std::uint32_t transmitQueued() const;
    void purge(bool rx, bool tx);
    bool waitForQueued(std::uint32_t count, std::chrono::milliseconds bound);
    bool waitForTransmitted(std::chrono::milliseconds bound);

private:
    struct OutByte {
        Clock::time_point at;
        std::uint8_t value;
    };
    std::uint32_t availableLocked(Clock::time_point t) const;
    std::chrono::nanoseconds byteTimeLocked() const;
    bool waitLocked(std::unique_lock<std::mutex>& lock, std::uint32_t count,
                    Clock::time_point deadline);

    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::unique_ptr<Personality> personality_;
    std::unique_ptr<Personality> pending_;
    std::deque<OutByte> out_;
    Clock::time_point lastOut_{};
    Clock::time_point txDoneAt_{};
    Clock::time_point writeArrivesAt_{};
    LinkSettings settings_;
    WireModel wire_;
    std::vector<ReceivedChunk> received_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> targets_;
    std::uint32_t driverVersion_ = 0x00021218;
    std::uint32_t openCount_ = 0;
    bool open_ = false;
};

}  // namespace ziv::sim
