#include "app/version3_update.h"

#include <cstdio>
#include <vector>

#include "app/bootloader_upload.h"
#include "app/firmware_worker.h"
#include "core/regular_file.h"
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
        : c_(c), messages_(c.update, &c.startLog), link_(c.link.driver(), kLinkBufferSize) {}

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
        link_.opened(&messages_);
        const std::string result = updateOpenDevice();
        link_.close();
        return result;
    }

private:
    bool loadImage() {
        const auto path = c_.programFolder / kVersion3File;
        FileRead read = readRegularFile(path, kVersion3ImageSize, /*allowEmpty=*/true);
        if (!read.ok()) {
            // Cut to the ZIV's size, a longer image would run as some other firmware.
            std::error_code ec;
            const auto size = std::filesystem::is_regular_file(path, ec)
                                  ? std::filesystem::file_size(path, ec)
                                  : 0;
            if (!ec && size > kVersion3ImageSize) {
                const std::string line = v3_text::kLongFile + std::to_string(size) +
                                         v3_text::kLongFileMiddle +
                                         std::to_string(kVersion3ImageSize) + ".";
                c_.update.addLine(line);
                log(line);
                return false;
            }
            c_.update.addLine(v3_text::kOpenFileError + path.string());
            return false;
        }
        if (read.bytes.empty()) {
            c_.update.addLine(v3_text::kShortFile);
            return false;
        }
        length_ = read.bytes.size();
        // One block more than the image: a full-size file still sends its extra block, as
        // 0xFF bytes, instead of reading past the image.
        image_ = std::move(read.bytes);
        image_.resize(kVersion3ImageSize + kVersion3BlockSize, 0xFF);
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

    // The wait for the reset button. EXIT may cancel it, and is enabled only meanwhile.
    bool wakeUp() {
        c_.updateExit.beginWait();
        c_.update.setExitEnabled(true);
        const bool answered = awaitBootloader();
        const bool cancelled = c_.updateExit.endWait();
        c_.update.setExitEnabled(false);
        if (!cancelled)
            return answered;
        // Not a byte more goes to the ZIV, whether or not its bootloader has just answered.
        c_.update.addLine(v3_text::kCancelled);
        log(v3_text::kCancelled);
        return false;
    }

    // '+' until at least 7 bytes wait and they start with 'V', any byte, 'S'. Says how long
    // it has left every countdown interval, so that a long wait shows it is alive.
    bool awaitBootloader() {
        const auto& bounds = c_.version3Bounds;
        const auto began = Clock::now();
        const auto deadline = began + bounds.wakeUp;
        auto nextNotice = began + bounds.countdown;
        milliseconds left = bounds.wakeUp;
        while (!c_.stop.stop_requested() && !c_.updateExit.cancelRequested()) {
            const auto now = Clock::now();
            while (bounds.countdown.count() > 0 && now >= nextNotice && left > bounds.countdown) {
                left -= bounds.countdown;
                nextNotice += bounds.countdown;
                c_.update.addLine(v3_text::kWaitLeft + boundText(left) + v3_text::kWaitLeftTail);
            }
            if (now >= deadline) {
                c_.update.addLine(v3_text::kNoBootloader + boundText(bounds.wakeUp));
                return false;
            }
            link_.sendByte(v3_bytes::kWakeProbe);
            const bool enough =
                link_.waitForQueued(v3_bytes::kGreetingLength, bounds.probeInterval);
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

    // One byte, read again and again within the bound; -1 when none came. Each read waits
    // its timeout on the driver; a lost device ends the wait at once instead of spinning.
    int awaitByte() {
        const auto deadline = Clock::now() + c_.version3Bounds.blockReply;
        while (!c_.stop.stop_requested() && !linkFailed(link_) && Clock::now() < deadline)
            if (link_.receive(1) == 1)
                return link_.buffer[0];
        if (!c_.stop.stop_requested() && !linkFailed(link_))
            c_.update.addLine(v3_text::kNoReply + boundText(c_.version3Bounds.blockReply));
        return -1;
    }

    // A stop on the way out of the program is no protocol error worth logging.
    std::string protocolError(const char* line) {
        if (c_.stop.stop_requested())
            return v3_result::kError;
        log(line);
        c_.update.addLine(line);
        return v3_result::kError;
    }

    void log(const std::string& line) { c_.startLog.append({line}); }

    const FirmwareWorkerContext& c_;
    // A device lost during the update: memo and start log, once, before the step's line.
    // Declared first, so that it outlives the link that reports to it.
    UpdateMemoMessages messages_;
    ProgrammerLink link_;
    std::vector<std::uint8_t> image_;
    std::size_t length_ = 0;
};

}  // namespace

std::string updateVersion3(const FirmwareWorkerContext& c) {
    return Version3Update(c).run();
}

}  // namespace ziv
