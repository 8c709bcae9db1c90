#include <numeric>
#include <vector>

#include "sim/edid_eeprom.h"
#include "sim/ene_firmware.h"

namespace ziv::sim {

namespace {

constexpr std::uint8_t kEdidCommand = 'E';
constexpr std::uint8_t kReadCommand = 'r';
constexpr std::uint8_t kWriteCommand = 'w';
constexpr std::uint8_t kReadyByte = 'R';
constexpr char kStatusOk[] = "OK";
constexpr char kStatusEr[] = "ER";
// What an I2C read returns with nothing on the bus.
constexpr std::uint8_t kNoDeviceByte = 0xFF;

// clang-format off
// Base block: vendor "TVL", EDID 1.4, digital 8 bpc DisplayPort, 34 x 19 cm, sRGB,
// 1920x1080 at 59.93 Hz (CVT reduced blanking), product name, text and serial number;
// one extension block follows.
constexpr std::uint8_t kBaseBlock[127] = {
    0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x52, 0xCC, 0x6A, 0x15, 0x00, 0x00, 0x00, 0x00,
    0x1B, 0x1B, 0x01, 0x04, 0xA5, 0x22, 0x13, 0x78, 0x06, 0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26,
    0x0F, 0x50, 0x54, 0x00, 0x00, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x19, 0x36, 0x80, 0xA0, 0x70, 0x38, 0x1F, 0x40, 0x30, 0x20,
    0x35, 0x00, 0x58, 0xC2, 0x10, 0x00, 0x00, 0x1A, 0x00, 0x00, 0x00, 0xFC, 0x00, 'T',  'V',  'L',
    '1',  '5',  '6',  'F',  'H',  'D',  0x0A, 0x20, 0x20, 0x20, 0x00, 0x00, 0x00, 0xFE, 0x00, 'T',
    'a',  'r',  'v',  'e',  'l',  'u',  'n',  'd',  0x0A, 0x20, 0x20, 0x20, 0x00, 0x00, 0x00, 0xFF,
    0x00, 'Z',  'I',  'V',  '0',  '0',  '0',  '1',  0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x01,
};
// CTA-861 extension: underscanned, a video data block (640x480, 1080p) and a video
// capability data block.
constexpr std::uint8_t kExtensionHead[10] = {
    0x02, 0x03, 0x0A, 0x80, 0x42, 0x01, 0x10, 0xE2, 0x00, 0x4A,
};
// clang-format on

// The last byte of each 128-byte block makes the block's sum 0 modulo 256.
void sealBlock(std::uint8_t* block) {
    const unsigned sum = std::accumulate(block, block + 127, 0u);
    block[127] = static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
}

void sendPieces(SimZiv& ziv, const EdidEeprom& eeprom, const std::vector<std::uint8_t>& answer) {
    const std::size_t piece = eeprom.pieceSize ? eeprom.pieceSize : answer.size();
    std::chrono::microseconds at{0};
    for (std::size_t i = 0; i < answer.size(); i += piece) {
        const std::size_t n = std::min(piece, answer.size() - i);
        ziv.reply(std::span(answer).subspan(i, n), at);
        at += eeprom.pieceGap;
    }
}

std::string statusFor(const EdidEeprom& eeprom, bool ok) {
    if (!eeprom.statusOverride.empty())
        return eeprom.statusOverride;
    return ok ? kStatusOk : kStatusEr;
}

void answerRead(SimZiv& ziv) {
    EdidEeprom& eeprom = ziv.targetLocked<EdidEeprom>();
    ++eeprom.reads;
    std::vector<std::uint8_t> answer(kEdidEepromSize, kNoDeviceByte);
    if (eeprom.present)
        std::copy(eeprom.image.begin(), eeprom.image.end(), answer.begin());
    const std::string status = statusFor(eeprom, eeprom.present);
    answer.insert(answer.end(), status.begin(), status.end());
    if (eeprom.readAnswerCut)
        answer.resize(std::min(answer.size(), *eeprom.readAnswerCut));
    sendPieces(ziv, eeprom, answer);
}

// The status once the 256 data bytes are written.
void writeImage(SimZiv& ziv, const std::vector<std::uint8_t>& data) {
    EdidEeprom& eeprom = ziv.targetLocked<EdidEeprom>();
    ++eeprom.writes;
    const bool ok = eeprom.present && !eeprom.writeProtected;
    if (ok)
        std::copy(data.begin(), data.end(), eeprom.image.begin());
    if (!eeprom.writeStatusMissing)
        ziv.reply(statusFor(eeprom, ok), eeprom.writeTime);
}

// The byte after 'E' picks the transfer; "Ew" is the ready byte, then 256 data bytes, then
// the status.
class EdidCommand final : public FirmwareCommand {
public:
    bool onByte(SimZiv& ziv, std::uint8_t byte) override {
        if (write_)
            return write_->onByte(ziv, byte);
        if (byte == kReadCommand) {
            answerRead(ziv);
            return true;
        }
        if (byte != kWriteCommand)
            return true;
        // A ZIV that drops the command stays silent and takes the next bytes as commands.
        if (ziv.targetLocked<EdidEeprom>().readyByteMissing)
            return true;
        replyByte(ziv, kReadyByte);
        write_ = std::make_unique<Collect>(kEdidEepromSize, writeImage);
        return false;
    }

private:
    std::unique_ptr<Collect> write_;
};

}  // namespace

EdidImage simulatedPanelEdid() {
    EdidImage image{};
    std::copy(std::begin(kBaseBlock), std::end(kBaseBlock), image.begin());
    std::copy(std::begin(kExtensionHead), std::end(kExtensionHead), image.begin() + 128);
    sealBlock(image.data());
    sealBlock(image.data() + 128);
    return image;
}

void addEdidCommands(CommandFirmware& firmware) {
    firmware.addCommand(kEdidCommand, [](SimZiv&) { return std::make_unique<EdidCommand>(); });
}

}  // namespace ziv::sim
