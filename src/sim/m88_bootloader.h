#pragma once
// The serial bootloader of a version-2 ZIV's M88 microcontroller, the reset button that
// starts it, and the faults the bootloaders can be given. The bootloader speaks at 115200
// baud: 'U' wakes it (greeting ending in 0x11), "pf" starts programming, Intel HEX data
// records are written to its 6 KiB application flash (reply ending in 0x11; a refusal has
// '-' as its second byte), the end record closes and "g" runs the flashed firmware. The
// simulated UART takes any speed, since ziv-sim's pseudo-terminal does not carry it; the
// tests check the speed of each recorded write instead.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/sim_ziv.h"

namespace ziv::sim {

inline constexpr std::size_t kM88FlashSize = 0x1800;
inline constexpr std::uint8_t kEnterBootloader = '?';
inline constexpr std::uint8_t kBootloaderAgrees = '!';
inline constexpr std::uint8_t kM88WakeProbe = 'U';
inline constexpr std::uint8_t kXon = 0x11;
inline constexpr char kM88GreetingText[] = "BOOT_M88_V2";

// The operator's reset button: pressed `delay` after the PC has begun probing for the
// bootloader, or never.
struct ResetButton {
    bool pressed = true;
    std::chrono::milliseconds delay{1000};
};

// Faults the simulated bootloaders can be given (record or block numbers count from 0).
struct BootloaderFaults {
    std::size_t greetingLength = sizeof kM88GreetingText;  // the text and the final 0x11
    std::optional<std::size_t> refuseAt;
    std::optional<std::size_t> stallAt;
    bool firmwareRefusesBoot = false;
};

// What the M88's application flash holds; it outlives the bootloader and the firmwares.
struct M88Flash {
    M88Flash() { bytes.fill(0xFF); }
    std::array<std::uint8_t, kM88FlashSize> bytes;
};

// Sees the PC's wake-up probes (a run of single-byte writes of `probe`) and tells when the
// operator's press of the reset button has taken effect.
class ResetWatch {
public:
    explicit ResetWatch(std::uint8_t probe) : probe_(probe) {}
    // Called for each write with the ZIV's lock held; true once the button has been pressed.
    bool pressed(SimZiv& ziv, std::span<const std::uint8_t> bytes);

private:
    static constexpr int kProbesBeforeOperatorReacts = 3;
    std::uint8_t probe_;
    int run_ = 0;
    std::optional<Clock::time_point> pressAt_;
};

class M88Bootloader final : public Personality {
public:
    // `waitingForReset`: the microcontroller answers nothing until its reset button is pressed.
    explicit M88Bootloader(bool waitingForReset = false)
        : waitingForReset_(waitingForReset), watch_(kM88WakeProbe) {}
    std::string name() const override;
    void onBytes(SimZiv& ziv, std::span<const std::uint8_t> bytes) override;
    void onByte(SimZiv& ziv, std::uint8_t byte) override;

private:
    void onLine(SimZiv& ziv);
    void onDataRecord(SimZiv& ziv);
    void runFlashedFirmware(SimZiv& ziv);

    bool waitingForReset_;
    ResetWatch watch_;
    bool programming_ = false;
    bool stalled_ = false;
    std::size_t recordIndex_ = 0;
    std::string line_;
};

// The bootloader's greeting of `length` bytes, the last being 0x11.
std::vector<std::uint8_t> m88Greeting(std::size_t length);

// A ZIV whose microcontroller answers nothing until its reset button starts the bootloader.
std::unique_ptr<Personality> makeSilentZiv();

// A firmware agrees to '?' (answers '!' and starts the bootloader) unless the fault says
// otherwise, in which case it hangs until the reset button is pressed. The flash keeps the
// identity of the firmware that was running, so that "g" alone runs it again.
void enterM88Bootloader(SimZiv& ziv, const std::vector<std::uint8_t>& runningIdentity);

}  // namespace ziv::sim
