/*
 * Simulates the ENE firmware's keyboard scan and its beep, with all state kept in the
 * KeyboardMatrix in the ZIV's target storage. Each 'U' produces one frame, taken from a queued
 * scripted frame, else an overlong frame on the chosen scan, else from the key script at the time
 * since the first scan. A frame is a series of groups, each a '>', a driven line and the lines it
 * reaches, and it ends with '&'. The matrix's settings can drop that end mark, split the answer
 * into two delayed replies, or withhold the beep's answer.
 */
#include <array>
#include <vector>

#include "sim/ene_firmware.h"
#include "sim/keyboard_matrix.h"

namespace ziv::sim {

namespace {

using std::chrono::milliseconds;

constexpr std::uint8_t kScanRequest = 'U';
constexpr std::uint8_t kGroupMark = '>';
constexpr std::uint8_t kEndMark = '&';
// Longer than the PC's 1024-byte frame buffer.
constexpr std::size_t kOverlongFrameSize = 1100;

std::vector<std::uint8_t> overlongFrame() {
    std::vector<std::uint8_t> frame;
    while (frame.size() < kOverlongFrameSize) {
        frame.push_back(kGroupMark);
        for (std::uint8_t line = 1; line <= kKeyboardLines; ++line) frame.push_back(line);
    }
    frame.push_back(kEndMark);
    return frame;
}

void answerScan(SimZiv& ziv) {
    KeyboardMatrix& matrix = ziv.targetLocked<KeyboardMatrix>();
    const auto now = ziv.now();
    if (!matrix.firstScanAt)
        matrix.firstScanAt = now;
    // Scans are numbered from 1, counted before the checks, so overlongScan and unfinishedScan
    // name 1-based scans.
    const std::uint32_t scan = ++matrix.scans;
    std::vector<std::uint8_t> frame;
    // Scripted frames win over both the overlong fault and the key script, and each scan consumes
    // one.
    if (!matrix.scriptedFrames.empty()) {
        frame = std::move(matrix.scriptedFrames.front());
        matrix.scriptedFrames.pop_front();
    } else if (matrix.overlongScan == scan) {
        frame = overlongFrame();
    } else {
        frame = matrix.frameAt(std::chrono::duration_cast<milliseconds>(now - *matrix.firstScanAt));
    }
    // Only a trailing '&' is removed; an empty frame goes out unchanged.
    if (matrix.unfinishedScan == scan && !frame.empty() && frame.back() == kEndMark)
        frame.pop_back();
    if (!matrix.splitFrames || frame.size() < 2) {
        ziv.reply(frame, matrix.scanTime);
        return;
    }
    // For example, a 7-byte frame goes out as 3 bytes after scanTime and 4 bytes after scanTime
    // plus splitGap.
    const std::size_t half = frame.size() / 2;
    ziv.reply(std::span(frame).first(half), matrix.scanTime);
    ziv.reply(std::span(frame).subspan(half), matrix.scanTime + matrix.splitGap);
}

}  // namespace

// Never connected before start, and with no hold connected from start on. Otherwise the press
// repeats every period, and a zero period makes it happen once. With start 500 ms, hold 300 ms and
// period 3000 ms, t = 3600 ms gives into = 100 (connected), and t = 3900 ms gives into = 400
// (released).
bool KeyPress::connectedAt(milliseconds t) const {
    if (t < start)
        return false;
    if (!hold)
        return true;
    const milliseconds into = period.count() > 0 ? (t - start) % period : t - start;
    return into < *hold;
}

std::vector<std::uint8_t> KeyboardMatrix::frameAt(milliseconds t) const {
    // Driving line F, the ZIV reads every other line: a connection shows in both groups.
    std::array<std::array<bool, kKeyboardLines + 1>, kKeyboardLines + 1> connected{};
    // A press naming a line outside 1 to kKeyboardLines, or a line paired with itself, is skipped.
    // A valid press is marked in both directions.
    for (const KeyPress& press : script) {
        const bool valid = press.first >= 1 && press.first <= kKeyboardLines && press.second >= 1 &&
                           press.second <= kKeyboardLines && press.first != press.second;
        if (!valid || !press.connectedAt(t))
            continue;
        connected[press.first][press.second] = true;
        connected[press.second][press.first] = true;
    }
    // Groups come in ascending order of the driven line, each listing its lines in ascending
    // order. Unconnected lines get no group, so with no key down the frame is only '&'.
    std::vector<std::uint8_t> frame;
    for (int f = 1; f <= kKeyboardLines; ++f) {
        bool group = false;
        for (int s = 1; s <= kKeyboardLines; ++s) {
            if (!connected[f][s])
                continue;
            if (!group) {
                frame.push_back(kGroupMark);
                frame.push_back(static_cast<std::uint8_t>(f));
                group = true;
            }
            frame.push_back(static_cast<std::uint8_t>(s));
        }
    }
    frame.push_back(kEndMark);
    return frame;
}

std::vector<KeyPress> demoKeyScript() {
    using ms = milliseconds;
    return {
        {3, 7, ms(500), ms(300), ms(3000)},    {5, 12, ms(1200), ms(200), ms(3000)},
        {10, 20, ms(1800), ms(600), ms(3000)}, {3, 9, ms(2200), ms(150), ms(3000)},
        {30, 31, ms(0), std::nullopt, ms(0)},
    };
}

void addKeyboardCommands(CommandFirmware& firmware) {
    firmware.addCommand(kScanRequest, [](SimZiv& ziv) -> std::unique_ptr<FirmwareCommand> {
        answerScan(ziv);
        return nullptr;
    });
    // The keyboard test's beep is the success signal; the matrix decides how long the buzzer
    // sounds and whether the answer comes at all, so this replaces the plain signal answer.
    firmware.addCommand(kSuccessSignal, [](SimZiv& ziv) -> std::unique_ptr<FirmwareCommand> {
        // Without beepAnswered the command ends with no reply at all; otherwise the byte is echoed
        // after beepTime.
        const KeyboardMatrix& matrix = ziv.targetLocked<KeyboardMatrix>();
        if (matrix.beepAnswered)
            replyByte(ziv, kSuccessSignal, matrix.beepTime);
        return nullptr;
    });
}

}  // namespace ziv::sim
