/*
 * Models a flash chip as a byte vector split into fixed-size blocks, with optional per-pass faults
 * that a firmware queries for a block before acting on it.
 */
#include "sim/sim_flash.h"

#include <algorithm>

namespace ziv::sim {

namespace {

bool faultHere(const std::optional<FlashBlockFault>& fault, FlashPass pass, std::uint32_t block) {
    // Fault blocks count from 1 while indexes count from 0, so a fault at block 1 matches index 0.
    return fault && fault->pass == pass && fault->block == block + 1;
}

}  // namespace

SimFlash::SimFlash(std::uint32_t size, std::uint32_t blockSize)
    : bytes(size, kErasedByte), blockSize_(blockSize) {}

SimFlash::SimFlash(std::vector<std::uint8_t> contents, std::uint32_t blockSize)
    : bytes(std::move(contents)), blockSize_(blockSize) {}

std::uint32_t SimFlash::blockCount() const {
    // Integer division drops a trailing partial block; e.g. 1000 bytes in 256-byte blocks gives 3
    // blocks.
    return size() / blockSize_;
}

BlockFault SimFlash::fault(FlashPass pass, std::uint32_t block) const {
    if (faultHere(silentFrom, pass, block))
        return BlockFault::Silent;
    if (block >= blockCount() || faultHere(lostAt, pass, block))
        return BlockFault::Lost;
    return BlockFault::None;
}

std::span<const std::uint8_t> SimFlash::block(std::uint32_t index) const {
    return std::span(bytes).subspan(std::size_t{index} * blockSize_, blockSize_);
}

void SimFlash::program(std::uint32_t index, std::span<const std::uint8_t> data) {
    const std::size_t base = std::size_t{index} * blockSize_;
    // Data shorter than a block leaves the rest of the block as it was; longer data is cut at the
    // block end.
    std::copy_n(data.begin(), std::min<std::size_t>(data.size(), blockSize_),
                bytes.begin() + static_cast<std::ptrdiff_t>(base));
    // The bad byte applies only when it falls in this block and inside the data written; e.g. with
    // 256-byte blocks, badByteAt 300 is offset 44 of block 1 and gets the written byte XOR 1.
    if (badByteAt && *badByteAt / blockSize_ == index && *badByteAt - base < data.size())
        bytes[*badByteAt] = static_cast<std::uint8_t>(data[*badByteAt - base] ^ 0x01);
}

void SimFlash::erase(std::uint32_t index) {
    if (staysDirty)
        return;
    const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(std::size_t{index} * blockSize_);
    std::fill(first, first + blockSize_, kErasedByte);
}

bool SimFlash::isBlank(std::uint32_t index) const {
    const auto cells = block(index);
    return std::all_of(cells.begin(), cells.end(), [](std::uint8_t b) { return b == kErasedByte; });
}

std::chrono::microseconds SimFlash::timeFor(FlashPass pass) const {
    switch (pass) {
        case FlashPass::Write:
            return times.write;
        case FlashPass::Erase:
            return times.erase;
        case FlashPass::Read:
        case FlashPass::Verify:
        case FlashPass::BlankCheck:
            break;
    }
    return times.read;
}

std::vector<std::uint8_t> demoFlashPattern(std::uint32_t size, std::uint32_t blockSize) {
    std::vector<std::uint8_t> flash(size);
    // Worked: with 256-byte blocks, offset 0 gives 1 and offset 256 gives (7 + 3328 + 1) mod 256 =
    // 8.
    for (std::uint32_t i = 0; i < size; ++i)
        flash[i] = static_cast<std::uint8_t>((i / blockSize) * 7 + i * 13 + 1);
    return flash;
}

}  // namespace ziv::sim
