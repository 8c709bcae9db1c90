#include "app/version3_update.h"

#include <cstdio>
#include <fstream>
#include <vector>

#include "app/bootloader_upload.h"
#include "app/firmware_worker.h"
#include "core/time_line.h"
#include "core/windows.h"
#include "link/identify.h"

namespace ziv {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kTimeout{300};
constexpr std::size_t kLinkBufferSize = 512;

// The greeting with one space between its third and fourth byte.
std::string greetingHex(std::span<const std::uint8_t> bytes) {
    std::string text;
    char two[3];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 3)
            text += ' ';
        std::snprintf(two, sizeof two, "%02X", static_cast<unsigned>(bytes[i]));
        text += two;
    }
    return text;
}

class Version3Update {
public:
    explicit Version3Update(const FirmwareWorkerContext& c)
        : c_(c), link_(c.link.driver(), kLinkBufferSize) {}

    std::string run() {
        if (identityContains(c_.link.FirmwareIdentity, kVersion3Target))
            return v3_result::kOk;
        if (!loadImage())
            return v3_result::kError;
        std::uint32_t devices = 0;
        if (!ftOk(link_.driver().createDeviceInfoList(devices)) || devices == 0)
            return v3_result::kError;
        log(v3_text::kStartUpdate);
        if (devices > 1) {
            c_.update.addLine(v3_text::kOtherDevice);
            return v3_result::kError;
        }
        if (!ftOk(link_.driver().open(0, link_.handle)) || !link_.handle) {
            link_.handle.reset();
            log(v3_text::kOpenError);
            c_.update.addLine(v3_text::kOpenError);
            return v3_result::kError;
        }
        const std::string result = updateOpenDevice();
        link_.close();
        return result;
    }

private:
    bool loadImage() {
        const auto path = c_.programFolder / kVersion3File;
        std::error_code ec;
        std::ifstream in;
        if (std::filesystem::is_regular_file(path, ec))
            in.open(path, std::ios::binary);
        if (!in.is_open()) {
            c_.update.addLine(v3_text::kOpenFileError + path.string());
            return false;
        }
        // One block more than the image: a full-size file still sends its extra block, as
        // 0xFF bytes, instead of reading past the image.
        image_.assign(kVersion3ImageSize + kVersion3BlockSize, 0xFF);
        in.read(reinterpret_cast<char*>(image_.data()),
                static_cast<std::streamsize>(kVersion3ImageSize));
        length_ = static_cast<std::size_t>(in.gcount());
        if (length_ == 0) {
            c_.update.addLine(v3_text::kShortFile);
            return false;
        }
        c_.update.addLine(v3_text::kLoaded + std::to_string(length_));
        return true;
    }

    std::string updateOpenDevice() {
        c_.update.addLine(v3_text::kWaitAnswer);
        configureDevice(*link_.handle, kTimeout, kTimeout);
        c_.update.setTimerMsgEnabled(true);
        if (!wakeUp())
            return v3_result::kError;
        const auto answer = link_.received();
        c_.update.addLine(v3_text::kAnswerCount + std::to_string(answer.size()));
        c_.update.addLine(v3_text::kAnswerHex + greetingHex(answer));
        c_.update.addLine(v3_text::kAnswerOk);
        log(v3_text::kAnswerOkLog);
        c_.update.addLine(currentTimeLine());

        c_.update.setGaugeProgress(0);
        c_.update.setGaugeMax(static_cast<std::int64_t>(length_ / kVersion3BlockSize));
        std::int64_t progress = 0;
        for (std::size_t offset = 0; offset <= length_; offset += kVersion3BlockSize) {
            link_.sendByte(v3_bytes::kWriteBlock);
            if (awaitByte() != v3_bytes::kGoAhead)
                return protocolError(v3_text::kNoGoAhead);
            link_.send(std::span(image_.data() + offset, kVersion3BlockSize));
            if (awaitByte() != v3_bytes::kBlockAccepted)
                return protocolError(v3_text::kNotAccepted);
            c_.update.setGaugeProgress(++progress);
        }
        link_.sendByte(v3_bytes::kEnd);
        c_.update.addLine(v3_text::kCompleted);
        log(v3_text::kCompletedLog);
        return v3_result::kOk;
    }

    // '+' until at least 7 bytes wait and they start with 'V', any byte, 'S'.
    bool wakeUp() {
        const auto deadline = Clock::now() + c_.version3Bounds.wakeUp;
        while (!c_.stopRequested) {
            if (Clock::now() >= deadline) {
                c_.update.addLine(v3_text::kNoBootloader + boundText(c_.version3Bounds.wakeUp));
                return false;
            }
            link_.sendByte(v3_bytes::kWakeProbe);
            const bool enough =
                link_.waitForQueued(v3_bytes::kGreetingLength, c_.version3Bounds.probeInterval);
            // A device gone from the bus would otherwise turn this into a busy loop.
            if (!link_.queueStatus()) {
                c_.update.addLine(v3_text::kDeviceLost);
                return false;
            }
            if (!enough)
                continue;
            link_.receive(link_.receiveQueueCount);
            const auto answer = link_.received();
            if (answer.size() >= v3_bytes::kGreetingLength &&
                answer[0] == v3_bytes::kGreetingFirst && answer[2] == v3_bytes::kGreetingThird)
                return true;
            link_.purge();
        }
        return false;
    }

    // One byte, read again and again within the bound; -1 when none came.
    int awaitByte() {
        const auto deadline = Clock::now() + c_.version3Bounds.blockReply;
        while (!c_.stopRequested && Clock::now() < deadline)
            if (link_.receive(1) == 1)
                return link_.buffer[0];
        if (!c_.stopRequested)
            c_.update.addLine(v3_text::kNoReply + boundText(c_.version3Bounds.blockReply));
        return -1;
    }

    // A stop on the way out of the program is no protocol error worth logging.
    std::string protocolError(const char* line) {
        if (c_.stopRequested)
            return v3_result::kError;
        log(line);
        c_.update.addLine(line);
        return v3_result::kError;
    }

    void log(const std::string& line) { c_.startLog.append({line}); }

    const FirmwareWorkerContext& c_;
    ProgrammerLink link_;
    std::vector<std::uint8_t> image_;
    std::size_t length_ = 0;
};

}  // namespace

std::string updateVersion3(const FirmwareWorkerContext& c) {
    return Version3Update(c).run();
}

}  // namespace ziv
