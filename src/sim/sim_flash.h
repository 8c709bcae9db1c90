#pragma once
// A simulated flash chip for the firmwares that program one: its cells, its block layout
// and the faults it can be given, per pass over it. The firmware owns the wire: it asks
// `fault` what happens at a block, then reads, programs, erases or checks that block and
// answers the way its own protocol does. Lives in the ZIV's typed storage, used with the
// ZIV's lock held.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ziv::sim {

inline constexpr std::uint8_t kErasedByte = 0xFF;

enum class FlashPass { Read, Write, Verify, Erase, BlankCheck };

// A fault at the k-th block (counting from 1) of every pass of its kind.
struct FlashBlockFault {
    FlashPass pass = FlashPass::Read;
    std::uint32_t block = 1;
    bool operator==(const FlashBlockFault&) const = default;
};

// What the ZIV meets at one block of a pass.
enum class BlockFault {
    None,
    Lost,    // the firmware reports its failure status for the block
    Silent,  // the ZIV's microcontroller stops answering anything from here on
};

// Time the ZIV spends on the target per block, before its answer starts.
struct FlashBlockTimes {
    std::chrono::microseconds read{0};
    std::chrono::microseconds write{0};
    std::chrono::microseconds erase{0};
};

class SimFlash {
public:
    // An erased flash (every byte 0xFF) of `size` bytes in blocks of `blockSize`.
    SimFlash(std::uint32_t size, std::uint32_t blockSize);
    // A flash holding `contents`, a whole number of blocks of `blockSize`.
    SimFlash(std::vector<std::uint8_t> contents, std::uint32_t blockSize);

    std::uint32_t blockSize() const { return blockSize_; }
    std::uint32_t blockCount() const;
    std::uint32_t size() const { return static_cast<std::uint32_t>(bytes.size()); }

    // Silence wins over a lost block; a block past the end is lost.
    BlockFault fault(FlashPass pass, std::uint32_t block) const;

    std::span<const std::uint8_t> block(std::uint32_t index) const;
    // Programs a whole block; the bad byte, when it lies there, reads back with bit 0 flipped.
    void program(std::uint32_t index, std::span<const std::uint8_t> data);
    // Sets the block to 0xFF, unless the flash stays dirty (then it keeps what it held).
    void erase(std::uint32_t index);
    bool isBlank(std::uint32_t index) const;
    std::chrono::microseconds timeFor(FlashPass pass) const;

    std::vector<std::uint8_t> bytes;

    std::optional<FlashBlockFault> lostAt;
    std::optional<FlashBlockFault> silentFrom;
    std::optional<std::uint32_t> badByteAt;  // a cell that will not take the written value
    bool staysDirty = false;                 // erasing changes nothing
    FlashBlockTimes times;

private:
    std::uint32_t blockSize_;
};

// Distinct bytes per block and offset, so a block read from the wrong place shows.
std::vector<std::uint8_t> demoFlashPattern(std::uint32_t size, std::uint32_t blockSize);

}  // namespace ziv::sim
