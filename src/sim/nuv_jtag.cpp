#include "sim/nuv_jtag.h"

namespace ziv::sim {

namespace {

// ---- the wire ----
constexpr std::uint8_t kCpld = 'S';
constexpr std::uint8_t kCpldReset = 'R';
constexpr std::uint8_t kCpldWrite = 'W';
constexpr std::uint8_t kJtag = 'J';
constexpr std::uint8_t kSpiOff = 'X';
constexpr std::uint8_t kSpiOn = 'S';
constexpr std::uint8_t kTapReset = '1';
constexpr std::uint8_t kIr = 'i';
constexpr std::uint8_t kDr8 = 'd';
constexpr std::uint8_t kDr32 = 'D';
constexpr std::uint8_t kLine = 'T';
constexpr std::uint8_t kBlock = 'R';
constexpr std::uint8_t kBatch = 'W';
constexpr std::uint8_t kAck = 0x00;
constexpr std::uint8_t kBatchDone = 0x22;
constexpr std::uint8_t kCommitControl = 0x22;
constexpr std::uint8_t kPageRefused = 0x45;

// ---- the EC ----
constexpr std::uint8_t kPairAddress = 0x0B;
constexpr std::uint8_t kPairData = 0x0D;
constexpr std::uint8_t kPairGo = 0x09;
constexpr std::uint8_t kPairFetch = 0x0C;
constexpr std::uint32_t kGoStore = 3;
constexpr std::uint32_t kGoLoad = 1;
constexpr std::uint32_t kGoWords = 0x7EB;
constexpr std::uint32_t kGoCommit = 0x6B;

constexpr std::uint32_t kRegistersBase = 0xFF0010;
constexpr std::uint32_t kSpiCommand = 0xFF0016;
constexpr std::uint32_t kSpiAddress0 = 0xFF0017;
constexpr std::uint32_t kSpiData = 0xFF001A;
constexpr std::uint32_t kSpiControl = 0xFF001E;
constexpr std::uint8_t kRunNoAddress = 0xA0;
constexpr std::uint8_t kRunAddress = 0xA8;
constexpr std::uint8_t kRunReadByte = 0x81;
constexpr std::uint8_t kSpiWriteEnable = 0x06;
constexpr std::uint8_t kSpiSectorErase = 0x20;
constexpr std::uint8_t kSpiReadStatus = 0x05;
constexpr std::uint8_t kStatusBusy = 0x01;
constexpr std::uint8_t kStatusWriteEnabled = 0x02;

constexpr std::uint32_t kLoaderMailbox = 0x107F0;
constexpr std::uint32_t kLoaderRun = 0x10400;
constexpr std::uint32_t kLoaderCommit = 0x10077;
constexpr std::uint8_t kAllSetUp = 0x0F;
constexpr std::uint32_t kBufferA = 0x10800;
constexpr std::uint32_t kBufferB = 0x10900;
constexpr std::uint32_t kBufferBFlag = 0x1000000;
constexpr std::uint32_t kCrcMarker = 0x100;

// The loader checks pages with the 1-Wire CRC-8 (reflected 31h).
std::uint8_t crc8Maxim(std::span<const std::uint8_t> bytes) {
    std::uint8_t crc = 0;
    for (std::uint8_t b : bytes) {
        for (int bit = 0; bit < 8; ++bit) {
            const bool mix = ((crc ^ b) & 1) != 0;
            crc = static_cast<std::uint8_t>(crc >> 1);
            if (mix)
                crc ^= 0x8C;
            b = static_cast<std::uint8_t>(b >> 1);
        }
    }
    return crc;
}

bool inRam(std::uint32_t at, std::uint32_t size) {
    return at >= NuvEcChip::kRamBase && at + size <= NuvEcChip::kRamBase + NuvEcChip::kRamSize;
}

void storeRam(NuvEcChip& ec, std::uint32_t at, std::uint32_t value) {
    if (!inRam(at, 4))
        return;
    for (std::uint32_t k = 0; k < 4; ++k)
        ec.ram[at - NuvEcChip::kRamBase + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

std::uint32_t loadRam(const NuvEcChip& ec, std::uint32_t at) {
    std::uint32_t value = 0;
    if (inRam(at, 4))
        for (std::uint32_t k = 0; k < 4; ++k)
            value |= static_cast<std::uint32_t>(ec.ram[at - NuvEcChip::kRamBase + k]) << (8 * k);
    return value;
}

std::uint8_t& flashRegister(NuvEcChip& ec, std::uint32_t at) {
    return ec.flashRegisters[at - kRegistersBase];
}

void runSpi(NuvEcChip& ec, std::uint8_t control) {
    const std::uint8_t command = flashRegister(ec, kSpiCommand);
    if (control == kRunNoAddress && command == kSpiWriteEnable) {
        ec.writeEnabled = true;
    } else if (control == kRunAddress && command == kSpiSectorErase) {
        const std::uint32_t at = flashRegister(ec, kSpiAddress0) |
                                 flashRegister(ec, kSpiAddress0 + 1) << 8 |
                                 flashRegister(ec, kSpiAddress0 + 2) << 16;
        if (ec.writeEnabled && at < NuvEcChip::kFlashSize) {
            const std::uint32_t first =
                at / NuvEcChip::kSectorSize * (NuvEcChip::kSectorSize / NuvEcChip::kPageSize);
            for (std::uint32_t p = 0; p < NuvEcChip::kSectorSize / NuvEcChip::kPageSize; ++p)
                ec.flash.erase(first + p);
            ++ec.sectorsErased;
            ec.busyLeft = ec.busyReadsAfterErase;
        }
        ec.writeEnabled = false;
    } else if (control == kRunReadByte && command == kSpiReadStatus) {
        std::uint8_t status = ec.writeEnabled ? kStatusWriteEnabled : 0;
        if (ec.staysBusy)
            status = kStatusBusy | kStatusWriteEnabled;
        else if (ec.busyLeft > 0) {
            status |= kStatusBusy;
            --ec.busyLeft;
        }
        flashRegister(ec, kSpiData) = status;
    }
}

void store(NuvEcChip& ec, std::uint32_t at, std::uint32_t value) {
    if (at >= kRegistersBase && at < kRegistersBase + ec.flashRegisters.size()) {
        flashRegister(ec, at) = static_cast<std::uint8_t>(value);
        if (at == kSpiControl)
            runSpi(ec, static_cast<std::uint8_t>(value));
    } else if (at == kLoaderMailbox && value == kLoaderRun) {
        ec.loaderStarted = true;
        ec.loaderSetUp = 0;
    } else {
        storeRam(ec, at, value);
    }
}

std::uint32_t load(NuvEcChip& ec, std::uint32_t at) {
    if (at == kSpiControl)
        return 0;  // the command has run
    if (at >= kRegistersBase && at < kRegistersBase + ec.flashRegisters.size())
        return flashRegister(ec, at);
    return loadRam(ec, at);
}

// The commit's three words: CRC, page counter, bank and buffer. A page is programmed only
// when the loader runs and the buffer's CRC is the one the PC computed.
void commitPage(SimZiv& ziv, NuvEcChip& ec) {
    const std::uint32_t crcWord = ec.commitWords[0];
    const std::uint32_t page = (ec.commitWords[1] >> 24) + 256 * (ec.commitWords[2] & 0xFF);
    const std::uint32_t buffer = (ec.commitWords[2] & kBufferBFlag) ? kBufferB : kBufferA;
    ++ec.commits;
    if (goesSilent(ziv, ec.flash, FlashPass::Write, ec.commits - 1)) {
        ec.silenced = true;
        return;
    }
    std::span<std::uint8_t> cells(ec.ram.data() + (buffer - NuvEcChip::kRamBase),
                                  NuvEcChip::kPageSize);
    if (ec.crcMismatchAtPage == ec.commits)
        cells[0] ^= 0x01;
    const bool good = ec.loaderStarted && ec.loaderSetUp == kAllSetUp &&
                      (crcWord >> 8) == kCrcMarker && (ec.commitWords[1] & 0xFF) == 0xFF &&
                      page < NuvEcChip::kPageCount && crc8Maxim(cells) == (crcWord & 0xFF);
    if (!good) {
        ++ec.pagesRefused;
        ec.commitVerdict = kPageRefused;
        return;
    }
    // A NOR flash only clears bits: a page not erased first keeps its zeros.
    const auto old = ec.flash.block(page);
    std::vector<std::uint8_t> programmed(cells.begin(), cells.end());
    for (std::size_t k = 0; k < programmed.size(); ++k) programmed[k] &= old[k];
    ec.flash.program(page, programmed);
    ++ec.pagesProgrammed;
    ec.commitVerdict = kBatchDone;
}

// One debug pair; the value the 32-bit shift captures.
std::uint32_t runPair(SimZiv& ziv, NuvEcChip& ec, std::uint8_t code, std::uint32_t value) {
    switch (code) {
        case kPairAddress:
            ec.address = value;
            ec.stream = NuvEcChip::Stream::None;
            return 0;
        case kPairData:
            ec.data = value;
            if (ec.stream == NuvEcChip::Stream::Words) {
                storeRam(ec, ec.address, value);
                ec.address += 4;
            } else if (ec.stream == NuvEcChip::Stream::Commit) {
                ec.commitWords.push_back(value);
                if (ec.commitWords.size() == 3) {
                    ec.stream = NuvEcChip::Stream::None;
                    commitPage(ziv, ec);
                }
            }
            return 0;
        case kPairGo:
            if (value == kGoStore) {
                store(ec, ec.address, ec.data);
            } else if (value == kGoLoad) {
                ec.result = load(ec, ec.address);
            } else if (value == kGoWords) {
                storeRam(ec, ec.address, ec.data);
                ec.address += 4;
                ec.stream = NuvEcChip::Stream::Words;
            } else if (value == kGoCommit && ec.address == kLoaderMailbox &&
                       ec.data == kLoaderCommit) {
                ec.commitWords.clear();
                ec.stream = NuvEcChip::Stream::Commit;
            }
            return 0;
        case kPairFetch:
            return ec.result;
        case 0x00:
        case 0x01:
        case 0x02:
        case 0x03:
            if (ec.loaderStarted)
                ec.loaderSetUp |= static_cast<std::uint8_t>(1u << code);
            return 0;
        default:
            return 0;
    }
}

std::uint32_t word(std::span<const std::uint8_t> b) {
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// 256 bytes of the next block; a read pass starts at block 0 after any other command.
void readBlock(SimZiv& ziv, NuvEcChip& ec) {
    if (!ec.streaming)
        ec.block = 0;
    if (goesSilent(ziv, ec.flash, FlashPass::Read, ec.block))
        return;
    const auto cells = ec.flash.block(ec.block % NuvEcChip::kPageCount);
    ec.block = (ec.block + 1) % NuvEcChip::kPageCount;
    ziv.reply(cells, ec.flash.timeFor(FlashPass::Read));
    ec.streaming = true;
}

void runBatch(SimZiv& ziv, NuvEcChip& ec, std::span<const std::uint8_t> frame) {
    const std::uint8_t control = frame[3];
    ec.idSelected = false;
    ec.commitVerdict = kPageRefused;
    std::chrono::microseconds delay{0};
    for (std::size_t at = 4; at + 5 <= frame.size(); at += 5) {
        const auto sectorsBefore = ec.sectorsErased;
        runPair(ziv, ec, frame[at], word(frame.subspan(at + 1, 4)));
        if (ec.sectorsErased != sectorsBefore)
            delay += ec.flash.timeFor(FlashPass::Erase);
    }
    if (ec.silenced)
        return;
    if (control == kCommitControl)
        delay += ec.flash.timeFor(FlashPass::Write);
    std::uint8_t answer = control == kCommitControl ? ec.commitVerdict : kBatchDone;
    if (ec.batchAnswers00)
        answer = 0x00;
    replyByte(ziv, answer, delay);
}

// 'J' and its operation: the bytes each one takes after its letter.
class JtagCommand final : public FirmwareCommand {
public:
    bool onByte(SimZiv& ziv, std::uint8_t byte) override {
        bytes_.push_back(byte);
        const std::size_t need = needed();
        if (bytes_.size() < need)
            return false;
        run(ziv);
        return true;
    }

private:
    std::size_t needed() const {
        switch (bytes_[0]) {
            case kIr:
            case kDr8:
                return 2;
            case kDr32:
                return 5;
            case kLine:
                return 7;
            case kBatch:
                // The length counts the frame from its 'J'.
                if (bytes_.size() < 3)
                    return 3;
                return std::max<std::size_t>(4, (bytes_[1] | bytes_[2] << 8) - 1u);
            default:
                return 1;
        }
    }

    void run(SimZiv& ziv) {
        NuvEcChip& ec = ziv.targetLocked<NuvEcChip>();
        const std::uint8_t op = bytes_[0];
        if (op != kBlock)
            ec.streaming = false;
        switch (op) {
            case kSpiOff:
            case kSpiOn:
                replyByte(ziv, kAck);
                return;
            case kTapReset:
                ec.idSelected = true;
                replyByte(ziv, kAck);
                return;
            case kIr:
                ec.idSelected = false;
                ec.irShifts.push_back(bytes_[1]);
                replyByte(ziv, kAck);
                return;
            case kDr8:
                ec.idSelected = false;
                ec.pairCode = bytes_[1];
                replyByte(ziv, kAck);
                return;
            case kDr32: {
                const std::uint32_t value = word(std::span(bytes_).subspan(1, 4));
                const std::uint32_t captured =
                    ec.idSelected ? ec.jtagId : runPair(ziv, ec, ec.pairCode, value);
                const std::uint8_t answer[] = {static_cast<std::uint8_t>(captured),
                                               static_cast<std::uint8_t>(captured >> 8),
                                               static_cast<std::uint8_t>(captured >> 16),
                                               static_cast<std::uint8_t>(captured >> 24)};
                ziv.reply(answer);
                return;
            }
            case kLine:
                ec.idSelected = false;
                ++ec.lineFrames;
                runPair(ziv, ec, bytes_[2], word(std::span(bytes_).subspan(3, 4)));
                replyByte(ziv, kAck);
                return;
            case kBlock:
                readBlock(ziv, ec);
                return;
            case kBatch:
                runBatch(ziv, ec, bytes_);
                return;
            default:
                return;  // an unknown operation is not answered
        }
    }

    std::vector<std::uint8_t> bytes_;
};

class CpldCommand final : public FirmwareCommand {
public:
    bool onByte(SimZiv& ziv, std::uint8_t byte) override {
        bytes_.push_back(byte);
        if (bytes_[0] == kCpldWrite && bytes_.size() < 3)
            return false;
        NuvEcChip& ec = ziv.targetLocked<NuvEcChip>();
        ec.streaming = false;
        if (bytes_[0] == kCpldReset) {
            ec.cpldRegisters.fill(0);
            ++ec.cpldResets;
            replyByte(ziv, kAck);
        } else if (bytes_[0] == kCpldWrite) {
            ec.cpldRegisters[bytes_[1]] = bytes_[2];
            ec.cpldWrites.emplace_back(bytes_[1], bytes_[2]);
            replyByte(ziv, kAck);
        }
        return true;
    }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::vector<std::uint8_t> nuvDemoFlash() {
    return demoFlashPattern(NuvEcChip::kFlashSize, NuvEcChip::kPageSize);
}

void addNuvJtagCommands(CommandFirmware& firmware) {
    firmware.addCommand(kJtag, [](SimZiv&) -> std::unique_ptr<FirmwareCommand> {
        return std::make_unique<JtagCommand>();
    });
    firmware.addCommand(kCpld, [](SimZiv&) -> std::unique_ptr<FirmwareCommand> {
        return std::make_unique<CpldCommand>();
    });
}

NuvJtagFirmware::NuvJtagFirmware(std::vector<std::uint8_t> identityAnswer)
    : CommandFirmware(std::move(identityAnswer)) {
    addNuvJtagCommands(*this);
}

}  // namespace ziv::sim
