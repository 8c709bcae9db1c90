/*
 * Builds and sends the byte frames that drive the ZIV's CPLD and JTAG commands, and composes the
 * debug-pair sequences that operate the target's flash interface. Single commands come from the
 * kJtagCommands table, which gives each name its opcode bytes, operand width and answer length;
 * nuvJtagCommand sends one and reads the answer back out of the link's buffer. Flash work is
 * expressed as vectors of DebugPair built by the sequence functions, which sendBatch packs into a
 * DebugBatch frame with a control byte and sends as one exchange answered by one byte. Pin roles
 * are folded into a PinImage bit map, which pinRegisterWrites turns into CPLD register writes.
 */
#include "tasks/nuvoton_jtag_form/nuv_protocol.h"

namespace ziv::nuv {

namespace {

// A row of the JTAG command table: the opcode bytes sent, whether a byte or a little-endian word
// follows them, and how many answer bytes the ZIV returns.
struct JtagCommandRow {
    std::string_view name;
    std::uint8_t first;
    std::uint8_t second;  // 0: a one-byte command
    enum class Operand { None, Byte, Word } operand;
    std::uint32_t answerSize;
};

using Op = JtagCommandRow::Operand;
// Found by exact name through jtagRow; only DR_SHIFT_32 carries a word and expects four answer
// bytes, every other row expects one.
constexpr JtagCommandRow kJtagCommands[] = {
    {"SPI_OFF", cmd::kJtag, cmd::kSpiOff, Op::None, 1},
    {"SPI_ON", cmd::kJtag, cmd::kSpiOn, Op::None, 1},
    {"Test-Logic-Reset", cmd::kJtag, cmd::kTestLogicReset, Op::None, 1},
    {"IR_SHIFT", cmd::kJtag, cmd::kIrShift, Op::Byte, 1},
    {"DR_SHIFT", cmd::kJtag, cmd::kDrShift, Op::Byte, 1},
    {"DR_SHIFT_32", cmd::kJtag, cmd::kDrShift32, Op::Word, 4},
    {"BUZ_OK", cmd::kBuzOk, 0, Op::None, 1},
    {"BUZ_ER", cmd::kBuzEr, 0, Op::None, 1},
};

// Linear search by exact, case-sensitive name; null for an unknown name, which callers turn into
// an empty frame or no answer.
const JtagCommandRow* jtagRow(std::string_view name) {
    for (const auto& row : kJtagCommands)
        if (row.name == name)
            return &row;
    return nullptr;
}

// Little-endian: 0x12345678 appends 78 56 34 12.
void appendWord(std::vector<std::uint8_t>& to, std::uint32_t value) {
    for (int k = 0; k < 4; ++k) to.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

// Inverse of appendWord; the span must hold at least four bytes, e.g. 78 56 34 12 gives
// 0x12345678.
std::uint32_t wordOf(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Flash interface registers of the target.
constexpr std::uint32_t kFlashCommand = 0xFF0016;
constexpr std::uint32_t kFlashAddress0 = 0xFF0017;
constexpr std::uint32_t kFlashAddress1 = 0xFF0018;
constexpr std::uint32_t kFlashAddress2 = 0xFF0019;
constexpr std::uint32_t kFlashData = 0xFF001A;
constexpr std::uint32_t kFlashControl = 0xFF001E;

// Debug pair codes: select a register address, give the data value, start the access (write or
// read), fetch the read result.
constexpr std::uint8_t kSelectAddress = 0x0B;
constexpr std::uint8_t kData = 0x0D;
constexpr std::uint8_t kStart = 0x09;
constexpr std::uint8_t kFetch = 0x0C;
constexpr std::uint32_t kStartWrite = 3;
constexpr std::uint32_t kStartRead = 1;

constexpr std::uint8_t kWriteEnable = 0x06;
constexpr std::uint8_t kSectorErase = 0x20;
constexpr std::uint8_t kReadStatus = 0x05;
constexpr std::uint32_t kControlNoAddress = 0xA0;
constexpr std::uint32_t kControlWithAddress = 0xA8;
constexpr std::uint32_t kControlReadData = 0x81;

constexpr std::uint32_t kLoaderEntry = 0x107F0;
constexpr std::uint32_t kLoaderStart = 0x10400;
constexpr std::uint32_t kLoaderCommit = 0x10077;
constexpr std::uint32_t kLoaderSetUp = 0x400;
constexpr std::uint32_t kLoaderSetUpLast = 0x10;
constexpr std::uint32_t kStreamWords = 0x7EB;
constexpr std::uint32_t kStreamCommit = 0x6B;
constexpr std::uint32_t kCrcMarker = 0x10000;
constexpr std::uint32_t kFirstBuffer = 0x10800;
constexpr std::uint32_t kSecondBuffer = 0x10900;
constexpr std::uint32_t kSecondBufferFlag = 0x1000000;

// Three pairs: select the register, give the value, start a write.
void writeRegister(std::vector<DebugPair>& pairs, std::uint32_t address, std::uint32_t value) {
    pairs.insert(pairs.end(), {{kSelectAddress, address}, {kData, value}, {kStart, kStartWrite}});
}
// Three pairs: select the register, start a read, then fetch so the register value is what the
// last pair captures.
void readRegister(std::vector<DebugPair>& pairs, std::uint32_t address) {
    pairs.insert(pairs.end(), {{kSelectAddress, address}, {kStart, kStartRead}, {kFetch, 1}});
}

}  // namespace

// Only two names are accepted and nothing is sent for any other; success means one answer byte
// arrived within bound, and its value is not checked.
bool nuvCpldCommand(ProgrammerLink& link, std::string_view name, std::uint8_t reg,
                    std::uint8_t value, std::chrono::milliseconds bound) {
    std::vector<std::uint8_t> frame;
    if (name == "RESET_ALTERA")
        frame = {cmd::kCpld, cmd::kResetAltera};
    else if (name == "WR_ALTERA_REG")
        frame = {cmd::kCpld, cmd::kWriteAlteraReg, reg, value};
    else
        return false;
    return sendAndAwaitByte(link, frame, bound).has_value();
}

// The frame is the first opcode, the second unless it is zero, then the operand. Example:
// "DR_SHIFT_32" with 0x12345678 gives 4A 44 78 56 34 12; "IR_SHIFT" with 0x1FF keeps only the low
// byte, giving 4A 69 FF.
std::vector<std::uint8_t> jtagFrame(std::string_view name, std::uint32_t value) {
    const JtagCommandRow* row = jtagRow(name);
    if (!row)
        return {};
    std::vector<std::uint8_t> frame{row->first};
    if (row->second != 0)
        frame.push_back(row->second);
    if (row->operand == Op::Byte)
        frame.push_back(static_cast<std::uint8_t>(value));
    else if (row->operand == Op::Word)
        appendWord(frame, value);
    return frame;
}

std::optional<std::uint32_t> nuvJtagCommand(ProgrammerLink& link, std::string_view name,
                                            std::uint32_t value, std::chrono::milliseconds bound) {
    const JtagCommandRow* row = jtagRow(name);
    if (!row)
        return std::nullopt;
    link.send(jtagFrame(name, value));
    // The answer is read from link.buffer once awaitExactly reports the full count; a four-byte
    // answer is assembled little-endian, otherwise only byte 0 is returned.
    if (!awaitExactly(link, row->answerSize, bound))
        return std::nullopt;
    if (row->answerSize == 4)
        return wordOf(std::span(link.buffer).first(4));
    return link.buffer[0];
}

// The DR_SHIFT answer is only checked for arrival; the result is what DR_SHIFT_32 captured. If the
// first shift gets no answer, the second is not sent.
std::optional<std::uint32_t> runDebugPair(ProgrammerLink& link, DebugPair pair,
                                          std::chrono::milliseconds bound) {
    if (!nuvJtagCommand(link, "DR_SHIFT", pair.code, bound))
        return std::nullopt;
    return nuvJtagCommand(link, "DR_SHIFT_32", pair.value, bound);
}

// Each step must be answered before the next is sent; the final shift of all ones returns the
// captured 32-bit ID.
std::optional<std::uint32_t> readTargetId(ProgrammerLink& link, std::chrono::milliseconds bound) {
    if (!nuvJtagCommand(link, "SPI_OFF", 0, bound) ||
        !nuvJtagCommand(link, "Test-Logic-Reset", 0, bound))
        return std::nullopt;
    return nuvJtagCommand(link, "DR_SHIFT_32", 0xFFFFFFFF, bound);
}

// The 256 answer bytes are left in link.buffer; nothing is copied here.
bool readBlock(ProgrammerLink& link, std::chrono::milliseconds bound) {
    const std::uint8_t frame[] = {cmd::kJtag, cmd::kBlockRead};
    link.send(frame);
    return awaitExactly(link, kPageSize, bound);
}

// ---- DebugBatch ----

void DebugBatch::start() {
    // Writes the fixed 'J' 'W' header and resets the length to the header size, discarding pairs
    // of a previous batch; finish fills in the length and control bytes.
    frame_[0] = cmd::kJtag;
    frame_[1] = cmd::kBatch;
    length_ = kHeaderSize;
}

bool DebugBatch::append(DebugPair pair) {
    // Each pair is one code byte plus a little-endian value. With a 512-byte buffer and a 5-byte
    // header, 101 pairs fit (length 510); the 102nd would need 515 and is refused without changing
    // the frame.
    if (length_ + kPairSize > frame_.size())
        return false;
    frame_[length_] = pair.code;
    for (std::size_t k = 0; k < 4; ++k)
        frame_[length_ + 1 + k] = static_cast<std::uint8_t>(pair.value >> (8 * k));
    length_ += kPairSize;
    return true;
}

std::span<const std::uint8_t> DebugBatch::finish(std::uint8_t controlByte) {
    // The length counts the whole frame including the header. Example: the 66 pairs of a page give
    // 5 + 330 = 335, written as 4F 01.
    frame_[2] = static_cast<std::uint8_t>(length_ & 0xFF);
    frame_[3] = static_cast<std::uint8_t>(length_ >> 8);
    frame_[4] = controlByte;
    return std::span(frame_).first(length_);
}

// The batch is restarted first, so one object can be reused. If the pairs do not fit, nullopt is
// returned before anything is sent.
std::optional<std::uint8_t> sendBatch(ProgrammerLink& link, DebugBatch& batch,
                                      std::uint8_t controlByte, std::span<const DebugPair> pairs,
                                      std::chrono::milliseconds bound) {
    batch.start();
    for (const DebugPair& pair : pairs)
        if (!batch.append(pair))
            return std::nullopt;
    return sendAndAwaitByte(link, batch.finish(controlByte), bound);
}

// ---- flash interface sequences ----

std::vector<DebugPair> eraseSectorPairs(std::uint32_t sector) {
    // Write enable through the control write without address, a readback of the control register,
    // then the erase command, three address bytes and the control write with address that starts
    // the erase.
    std::vector<DebugPair> pairs;
    writeRegister(pairs, kFlashCommand, kWriteEnable);
    writeRegister(pairs, kFlashControl, kControlNoAddress);
    readRegister(pairs, kFlashControl);
    writeRegister(pairs, kFlashCommand, kSectorErase);
    writeRegister(pairs, kFlashAddress0, 0);
    // Sector i starts at i × 4096: its address bytes 1 and 2 (the registers take the low
    // byte of the value).
    writeRegister(pairs, kFlashAddress1, sector * 16);
    // Example: sector 17 starts at 0x11000; 17 × 16 = 272 leaves 0x10 in the low byte and 17 / 16
    // = 1. Address byte 0 is always zero because sectors are 4096-aligned.
    writeRegister(pairs, kFlashAddress2, sector / 16);
    writeRegister(pairs, kFlashControl, kControlWithAddress);
    return pairs;
}

std::vector<DebugPair> controlReadbackPairs() {
    std::vector<DebugPair> pairs;
    readRegister(pairs, kFlashControl);
    return pairs;
}

// The read status command goes through the command register, then control and data are read back,
// the status landing in the last capture.
std::vector<DebugPair> busyPollPairs() {
    std::vector<DebugPair> pairs;
    writeRegister(pairs, kFlashCommand, kReadStatus);
    writeRegister(pairs, kFlashControl, kControlReadData);
    readRegister(pairs, kFlashControl);
    readRegister(pairs, kFlashData);
    return pairs;
}

// A register write of kLoaderStart to kLoaderEntry, followed by four raw pairs whose codes are
// given literally.
std::vector<DebugPair> loaderPairs() {
    return {{kSelectAddress, kLoaderEntry}, {kData, kLoaderStart}, {kStart, kStartWrite},
            {0x01, kLoaderSetUp},           {0x00, kLoaderSetUp},  {0x02, kLoaderSetUp},
            {0x03, kLoaderSetUpLast}};
}

PagePlan pagePlan(std::uint32_t page) {
    // Even pages use the first RAM buffer and no flag, odd pages the second buffer with the flag,
    // so consecutive pages alternate. Example: page 257 gives 0x10900, 0x1000000, j 1, bank 1.
    const bool second = page % 2 == 1;
    return PagePlan{second ? kSecondBuffer : kFirstBuffer, second ? kSecondBufferFlag : 0,
                    static_cast<std::uint8_t>(page % 256), static_cast<std::uint8_t>(page / 256)};
}

std::vector<DebugPair> pageDataPairs(const PagePlan& plan, std::span<const std::uint8_t> page) {
    std::vector<DebugPair> pairs;
    pairs.push_back({kSelectAddress, plan.bufferAddress});
    // The page span must hold kPageSize bytes, read as 64 little-endian words. The start pair goes
    // right after the first data word, giving select, word 0, start, words 1 to 63.
    for (std::size_t k = 0; k < kPageSize / 4; ++k) {
        pairs.push_back({kData, wordOf(page.subspan(4 * k, 4))});
        if (k == 0)
            pairs.push_back({kStart, kStreamWords});
    }
    return pairs;
}

// Example for page 257 with CRC 0x5E: the CRC word is 0x1005E, the j word 0x010000FF and the last
// word bank + flag = 0x1000001.
std::vector<DebugPair> pageCommitPairs(const PagePlan& plan, std::uint8_t crc) {
    return {{kSelectAddress, kLoaderEntry},
            {kData, kLoaderCommit},
            {kStart, kStreamCommit},
            {kData, kCrcMarker + crc},
            {kData, static_cast<std::uint32_t>(plan.j) << 24 | 0xFF},
            {kData, plan.bank + plan.bufferFlag}};
}

// Least significant bit first: each byte is XORed in, then eight shifts fold in 0x8C whenever a 1
// drops out. Example: the single byte 01 gives 0x5E; an empty span gives 0.
std::uint8_t pageCrc(std::span<const std::uint8_t> bytes) {
    std::uint8_t crc = 0;
    for (std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint8_t>((crc & 1) ? (crc >> 1) ^ 0x8C : crc >> 1);
    }
    return crc;
}

// ---- pins ----

namespace {
// How a role sets a pin's bit in the A and B groups; the enable group bit is set for every role.
struct RoleBits {
    std::string_view role;
    bool a, b;
};
constexpr RoleBits kRoles[] = {
    {"ZERO", true, true}, {"TDI_to_NUV", true, false}, {"TCK", false, true}, {"TMS", false, false}};
// Byte offsets in PinImage: three groups of four bytes (32 pins, one bit each) and the TDO
// selector byte.
constexpr std::size_t kEnableGroup = 0;
constexpr std::size_t kAGroup = 4;
constexpr std::size_t kBGroup = 8;
constexpr std::size_t kTdoByte = 12;
constexpr std::uint8_t kTdoSelected = 0x80;
}  // namespace

// Pins outside 1–32 and unknown roles change nothing. TDO replaces the whole selector byte with
// 0x80 plus the zero-based pin; the other roles set or clear only this pin's bit in each group.
// Example: TCK on pin 10 sets bit 1 of bytes 0 and 8 and clears it in byte 4; TDO on pin 21 writes
// 0x94.
void nuvSetPin(PinImage& image, std::string_view role, int pin) {
    if (pin < 1 || pin > 32)
        return;
    const auto n = static_cast<unsigned>(pin - 1);
    if (role == "TDO_from_NUV") {
        image.bytes[kTdoByte] = static_cast<std::uint8_t>(kTdoSelected | (n & 0x1F));
        return;
    }
    for (const RoleBits& r : kRoles) {
        if (r.role != role)
            continue;
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << (n % 8));
        const std::size_t at = n / 8;
        auto set = [&](std::size_t group, bool on) {
            std::uint8_t& byte = image.bytes[group + at];
            byte = static_cast<std::uint8_t>(on ? byte | bit : byte & ~bit);
        };
        set(kEnableGroup, true);
        set(kAGroup, r.a);
        set(kBGroup, r.b);
        return;
    }
}

PinImage cablePinImage(const CableType& cable) {
    PinImage image;
    // Roles are applied to a cleared image in this order; if two roles shared a pin, the later
    // one's A and B bits would stand.
    nuvSetPin(image, "ZERO", cable.zero);
    nuvSetPin(image, "TCK", cable.tck);
    nuvSetPin(image, "TMS", cable.tms);
    nuvSetPin(image, "TDI_to_NUV", cable.tdi);
    nuvSetPin(image, "TDO_from_NUV", cable.tdo);
    return image;
}

// The TDO selector is written first, then the A and B bytes interleaved per connector byte, and
// the enable group last.
std::array<RegisterWrite, 13> pinRegisterWrites(const PinImage& image) {
    const auto& b = image.bytes;
    return {{{0x40, b[12]},
             {0x24, b[4]},
             {0x20, b[8]},
             {0x25, b[5]},
             {0x21, b[9]},
             {0x26, b[6]},
             {0x22, b[10]},
             {0x27, b[7]},
             {0x23, b[11]},
             {0x10, b[0]},
             {0x11, b[1]},
             {0x12, b[2]},
             {0x13, b[3]}}};
}

}  // namespace ziv::nuv
