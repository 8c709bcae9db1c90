/*
 * Builds the ITE command and register sequences and carries out each exchange over a
 * ProgrammerLink, giving up on an answer after the Link's WaitBounds. ITE_Command is the base:
 * register writes, step runs and the chip-ID read are built on it. Block reads and batch commands
 * use the same link directly. Results are either a single answer byte, nothing when the ZIV stays
 * silent, or the index of the first refused step.
 */
#include "tasks/ite/ite_protocol.h"

#include <condition_variable>
#include <mutex>

namespace ziv::ite {

// Write enable, close, block-erase opcode with the address high byte first, close, then open with
// read-status so the caller can poll; e.g. 0x012400 gives 0x01, 0x24, 0x00.
std::array<RegStep, 13> blockEraseSteps(std::uint32_t address) {
    const auto byte = [address](int shift) {
        return static_cast<std::uint8_t>((address >> shift) & 0xFF);
    };
    return {{{reg::kFlashControl, reg::kOpen, ""},
             {reg::kFlashData, flash_op::kWriteEnable, ""},
             {reg::kFlashControl, reg::kClose, ""},
             {reg::kFlashData, 0x00, ""},
             {reg::kFlashControl, reg::kOpen, ""},
             {reg::kFlashData, flash_op::kBlockErase, ""},
             {reg::kFlashData, byte(16), ""},
             {reg::kFlashData, byte(8), ""},
             {reg::kFlashData, byte(0), ""},
             {reg::kFlashControl, reg::kClose, ""},
             {reg::kFlashData, 0x00, ""},
             {reg::kFlashControl, reg::kOpen, ""},
             {reg::kFlashData, flash_op::kReadStatus, ""}}};
}

// The block number goes high byte first: block 0x0123 gives 0x01 then 0x23.
std::array<std::uint8_t, 12> batchAddressBlock(std::uint8_t x, std::uint16_t block) {
    return {cmd::kBatch,
            0x03,
            0x0C,
            0x07,
            x,
            0x06,
            static_cast<std::uint8_t>(block >> 8),
            0x05,
            static_cast<std::uint8_t>(block & 0xFF),
            0x04,
            0x00,
            0x09};
}

std::array<std::uint8_t, 11> batchWriteSetup() {
    return {cmd::kBatch, 0x02, 0x0B, 0x07, 0x3F, 0x06, 0xFF, 0x04, 0xFF, 0x3D, 0x01};
}

// The 24-bit address fills positions 12, 14 and 16, high to low.
std::array<std::uint8_t, 18> batchWriteAddress(std::uint32_t address) {
    return {cmd::kBatch,
            0x01,
            0x12,
            0x06,
            0x01,
            0x05,
            0x05,
            0x04,
            0xAA,
            0xB0,
            0xFF,
            0x06,
            static_cast<std::uint8_t>((address >> 16) & 0xFF),
            0x05,
            static_cast<std::uint8_t>((address >> 8) & 0xFF),
            0x04,
            static_cast<std::uint8_t>(address & 0xFF),
            0x0A};
}

std::optional<std::uint8_t> ITE_SendWait(Link l, std::uint8_t byte) {
    return sendAndAwaitByte(l.link, byte, l.bounds.byteAnswer);
}

// Only Address and Data send `value` after their letter; the other kinds ignore it.
std::optional<std::uint8_t> ITE_Command(Link l, CommandKind kind, std::uint8_t value) {
    switch (kind) {
        case CommandKind::Presence:
            return ITE_SendWait(l, cmd::kPresence);
        case CommandKind::Address: {
            const std::uint8_t bytes[] = {cmd::kAddress, value};
            return sendAndAwaitByte(l.link, bytes, l.bounds.byteAnswer);
        }
        case CommandKind::Data: {
            const std::uint8_t bytes[] = {cmd::kData, value};
            return sendAndAwaitByte(l.link, bytes, l.bounds.byteAnswer);
        }
        case CommandKind::Read:
            return ITE_SendWait(l, cmd::kRead);
        case CommandKind::Settings:
            return ITE_SendWait(l, cmd::kSettings);
    }
    // Reached only for a CommandKind value outside the listed ones.
    return std::nullopt;
}

bool ITE_RegWrite(Link l, std::uint8_t reg, std::uint8_t value) {
    // The data byte is sent only when the address answer was kDone; a busy or silent ZIV stops
    // here.
    if (ITE_Command(l, CommandKind::Address, reg) != answer::kDone)
        return false;
    return ITE_Command(l, CommandKind::Data, value) == answer::kDone;
}

// Returns the refused step's index so the caller can report its code: index 2 of kReadPreparation
// is "(R003)".
std::optional<std::size_t> runSteps(Link l, std::span<const RegStep> steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (!ITE_RegWrite(l, steps[i].reg, steps[i].value))
            return i;
    }
    return std::nullopt;
}

Block ITE_ReadBlock(Link l) {
    Block block;
    l.link.sendByte(cmd::kReadBlock);
    // Needs all 257 bytes within blockAnswer; otherwise `answered` stays false and `data` empty.
    if (!awaitExactly(l.link, kBlockAnswerSize, l.bounds.blockAnswer))
        return block;
    block.answered = true;
    // The status byte follows the 256 data bytes; `data` points into the link buffer and is
    // overwritten by the next exchange.
    block.status = l.link.buffer[kBlockSize];
    block.data = std::span<const std::uint8_t>(l.link.buffer).first(kBlockSize);
    return block;
}

std::optional<std::uint8_t> ITE_RegBatch(Link l, std::span<const std::uint8_t> command) {
    return sendAndAwaitByte(l.link, command, l.bounds.byteAnswer);
}

ChipId ITE_ReadChipID(Link l, std::uint16_t& chipId) {
    ChipId id;
    std::uint8_t* const parts[] = {&id.high, &id.low, &id.revision};
    // Registers 0, 1 and 2 give high, low and revision; e.g. 0x85 and 0x80 make chipId 0x8580.
    for (std::uint8_t r = 0; r < 3; ++r) {
        const auto address = ITE_Command(l, CommandKind::Address, r);
        if (!address) {
            id.answered = false;
            return id;
        }
        // A busy answer returns before the read, so `chipId` may hold only the high byte.
        if (*address == answer::kBusy) {
            id.busy = true;
            return id;
        }
        const auto value = ITE_Command(l, CommandKind::Read);
        if (!value) {
            id.answered = false;
            return id;
        }
        *parts[r] = *value;
        if (r == 0)
            chipId = static_cast<std::uint16_t>(*value << 8);
        else if (r == 1)
            chipId = static_cast<std::uint16_t>(chipId | *value);
    }
    return id;
}

void ITE_ExternalPower(Link l, bool external, bool on, const Pauses& pauses, std::stop_token stop) {
    if (!external)
        return;
    if (!on) {
        // The answers to the power bytes are not checked.
        ITE_SendWait(l, cmd::kPowerOff);
        return;
    }
    ITE_SendWait(l, cmd::kPowerOn1);
    pause(pauses.powerStep, stop);
    ITE_SendWait(l, cmd::kPowerOn2);
    pause(pauses.powerStep, stop);
}

bool pause(std::chrono::milliseconds duration, std::stop_token stop) {
    // A zero or negative pause only reports whether a stop was already requested.
    if (duration.count() <= 0)
        return !stop.stop_requested();
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    // The predicate is always false, so the wait ends only on timeout or a stop request.
    cv.wait_for(lock, stop, duration, [] { return false; });
    return !stop.stop_requested();
}

}  // namespace ziv::ite
