/*
 * Drives FTDI USB bridges directly through libftdi1 and libusb. On every call, LibftdiDriver lists
 * the bridges afresh with UsbDeviceList and opens one by index into a LibftdiDevice, which owns
 * the libftdi context; refused opens are kept per index for openFailure. The library reports no
 * receive-queue count, so the device pulls arrived bytes into its own read-ahead buffer: getStatus
 * and waitForQueued fill it, and read drains it through takeReadAhead. Every device call first
 * clears the failure text, so lastFailure speaks only of the latest call.
 */
#include "drivers/libftdi_driver.h"

#include <libftdi1/ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <array>
#include <climits>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ziv {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kFtdiVendorId = 0x0403;
// FT232R/FT245R, FT2232, FT4232, FT232H, FT-X: the bridges a ZIV can carry.
constexpr std::array<int, 5> kFtdiProductIds = {0x6001, 0x6010, 0x6011, 0x6014, 0x6015};
// A USB read that found nothing normally took a latency-timer period; should one come back
// at once, this pause keeps a waiting loop off the processor.
constexpr milliseconds kEmptyReadPause{1};
// The most bytes fetchArrived takes from the bus in one look, so one getStatus or one
// waitForQueued pass moves at most this many.
constexpr std::size_t kReadAheadChunk = 4096;

// Lets a unique_ptr release the context with ftdi_free when the pointer is reset or destroyed.
struct ContextDeleter {
    void operator()(ftdi_context* c) const { ftdi_free(c); }
};
using ContextPtr = std::unique_ptr<ftdi_context, ContextDeleter>;

// Zero is replaced by kZeroTimeoutStandIn; any other value is taken as milliseconds, so 250 gives
// 250 ms.
milliseconds boundedTimeout(std::uint32_t ms) {
    return ms == 0 ? kZeroTimeoutStandIn : milliseconds(ms);
}

// libftdi's codes are negative numbers whose meaning depends on the call; the call decides
// which of our statuses a failure becomes.
FtStatus fromLibftdi(int rc, FtStatus onFailure) {
    return rc < 0 ? onFailure : FtStatus::Ok;
}

// The codes of ftdi_usb_open_dev that say more than "failed".
constexpr int kOpenDevFailed = -4;  // the USB device could not be opened
constexpr int kClaimFailed = -5;    // another driver or program holds the interface
constexpr char kRefusedSetting[] = "the bridge refused the setting";

// The socket as the system names it in sysfs: bus, then the port path ("1-2.3").
std::string usbLocation(libusb_device* d) {
    std::array<std::uint8_t, 8> ports{};
    // The depth is the number of ports filled, up to eight. A negative result is an error and
    // leaves only the bus: bus 3 with one port 1 gives "USB 3-1", and an error gives "USB 3".
    const int depth = libusb_get_port_numbers(d, ports.data(), ports.size());
    std::string text = "USB " + std::to_string(libusb_get_bus_number(d));
    for (int i = 0; i < depth; ++i)
        text += (i == 0 ? "-" : ".") + std::to_string(ports[static_cast<std::size_t>(i)]);
    return text;
}

// Any code other than the two named ones gets the plain reason.
std::string openReason(int rc) {
    if (rc == kClaimFailed)
        return kBusyReason;
    if (rc == kOpenDevFailed)
        return "cannot be opened (no permission, or unplugged)";
    return "cannot be opened";
}

// The FTDI bridges on the bus, ordered by bus and port path so an index names the same
// socket from one listing to the next.
class UsbDeviceList {
public:
    // Queries each product id in turn. One failed query marks the whole listing as incomplete but
    // keeps what the other queries found; a product with no devices leaves list null and is
    // skipped.
    explicit UsbDeviceList(ftdi_context* ctx) {
        for (int product : kFtdiProductIds) {
            ftdi_device_list* list = nullptr;
            if (ftdi_usb_find_all(ctx, &list, kFtdiVendorId, product) < 0)
                listed_ = false;
            if (!list)
                continue;
            // The lists are kept, not freed, because devices_ points into them. The destructor
            // frees them, so no pointer from operator[] may outlive this object.
            lists_.push_back(list);
            for (ftdi_device_list* e = list; e; e = e->next) devices_.push_back(e->dev);
        }
        std::sort(devices_.begin(), devices_.end(),
                  [](libusb_device* a, libusb_device* b) { return location(a) < location(b); });
    }
    ~UsbDeviceList() {
        for (ftdi_device_list* list : lists_) ftdi_list_free2(list);
    }
    UsbDeviceList(const UsbDeviceList&) = delete;
    UsbDeviceList& operator=(const UsbDeviceList&) = delete;

    bool listed() const { return listed_; }
    std::size_t size() const { return devices_.size(); }
    // There is no bounds check here; callers compare the index with size() first.
    libusb_device* operator[](std::size_t i) const { return devices_[i]; }

private:
    // The key compares lexicographically, bus first and then each port. So {1,2} (bus 1, port 2)
    // sorts before {1,2,3}, and both sort before {2,1}.
    static std::vector<int> location(libusb_device* d) {
        std::array<std::uint8_t, 8> ports{};
        const int depth = libusb_get_port_numbers(d, ports.data(), ports.size());
        std::vector<int> key{libusb_get_bus_number(d)};
        for (int i = 0; i < depth; ++i) key.push_back(ports[static_cast<std::size_t>(i)]);
        return key;
    }

    std::vector<ftdi_device_list*> lists_;
    std::vector<libusb_device*> devices_;
    bool listed_ = true;
};

// libftdi has no receive-queue count, so bytes that have arrived are read ahead into a
// buffer of our own; the queue count is what that buffer holds after a look at the bus.
class LibftdiDevice final : public FtdiDevice {
public:
    // Takes ownership of a context that is already open on a device; close and the destructor
    // release it.
    explicit LibftdiDevice(ContextPtr ctx) : ctx_(std::move(ctx)) {}
    ~LibftdiDevice() override { close(); }

    FtStatus resetDevice() override {
        failure_.clear();
        if (!ctx_)
            return FtStatus::InvalidHandle;
        // The buffered bytes predate the reset, so they are dropped with it.
        readAhead_.clear();
        return transfer(ftdi_usb_reset(ctx_.get()));
    }
    FtStatus setBaudRate(std::uint32_t baud) override {
        failure_.clear();
        if (!ctx_)
            return FtStatus::InvalidHandle;
        // ftdi_set_baudrate takes an int, so 0 and anything past INT_MAX are refused before the
        // call.
        if (baud == 0 || baud > INT_MAX)
            return FtStatus::InvalidParameter;
        return setting(ftdi_set_baudrate(ctx_.get(), static_cast<int>(baud)),
                       FtStatus::InvalidParameter);
    }
    FtStatus setDataCharacteristics(std::uint8_t wordLength, FtStopBits stopBits,
                                    FtParity parity) override {
        failure_.clear();
        if (!ctx_)
            return FtStatus::InvalidHandle;
        if (wordLength != 7 && wordLength != 8)
            return FtStatus::InvalidParameter;
        // Only 7 and 8 data bits pass the check above; anything but Two stop bits maps to one.
        const auto bits = wordLength == 7 ? BITS_7 : BITS_8;
        const auto stop = stopBits == FtStopBits::Two ? STOP_BIT_2 : STOP_BIT_1;
        return setting(ftdi_set_line_property(ctx_.get(), bits, stop, parityOf(parity)),
                       FtStatus::IoError);
    }
    FtStatus setTimeouts(std::uint32_t readMs, std::uint32_t writeMs) override {
        failure_.clear();
        if (!ctx_)
            return FtStatus::InvalidHandle;
        readTimeout_ = boundedTimeout(readMs);
        const auto write = boundedTimeout(writeMs);
        // libftdi keeps its USB timeouts as int, so a larger value is clamped to INT_MAX. The read
        // timeout is also kept whole for the deadline in read().
        ctx_->usb_read_timeout =
            static_cast<int>(std::min<long long>(readTimeout_.count(), INT_MAX));
        ctx_->usb_write_timeout = static_cast<int>(std::min<long long>(write.count(), INT_MAX));
        return FtStatus::Ok;
    }
    FtStatus setLatencyTimer(std::uint8_t ms) override {
        failure_.clear();
        if (!ctx_)
            return FtStatus::InvalidHandle;
        if (ms == 0)
            return FtStatus::InvalidParameter;
        return setting(ftdi_set_latency_timer(ctx_.get(), ms), FtStatus::IoError);
    }
    FtStatus getDriverVersion(std::uint32_t& version) override {
        failure_.clear();
        if (!ctx_)
            return FtStatus::InvalidHandle;
        const ftdi_version_info v = ftdi_get_library_version();
        // Packs the library version one byte each into 0x00MMmmuu; version 1.5.2 gives 0x00010502.
        version = (static_cast<std::uint32_t>(v.major & 0xFF) << 16) |
                  (static_cast<std::uint32_t>(v.minor & 0xFF) << 8) |
                  static_cast<std::uint32_t>(v.micro & 0xFF);
        return FtStatus::Ok;
    }
    FtStatus write(const std::uint8_t* data, std::uint32_t count, std::uint32_t& written) override {
        written = 0;
        failure_.clear();
        if (!ctx_)
            return FtStatus::InvalidHandle;
        if (count > INT_MAX)
            return FtStatus::InvalidParameter;
        const int rc = ftdi_write_data(ctx_.get(), data, static_cast<int>(count));
        if (rc < 0)
            return transfer(rc);
        written = static_cast<std::uint32_t>(rc);
        return FtStatus::Ok;
    }
    FtStatus read(std::uint8_t* data, std::uint32_t count, std::uint32_t& received) override {
        received = 0;
        failure_.clear();
        if (!ctx_)
            return FtStatus::InvalidHandle;
        // The deadline is fixed before the buffered bytes are copied, so one readTimeout_ covers
        // the whole call.
        const auto deadline = Clock::now() + readTimeout_;
        // Buffered bytes go first and keep their order. If they cover count, the bus is not read
        // at all.
        received = takeReadAhead(data, count);
        // Returns Ok when the deadline passes, even with fewer bytes than asked; received tells
        // how many arrived. For example, with count 10 and 4 bytes buffered, if the bus gives 3
        // and then nothing, received ends at 7 with Ok.
        while (received < count && Clock::now() < deadline) {
            const int chunk = static_cast<int>(std::min<std::uint32_t>(count - received, INT_MAX));
            const int rc = ftdi_read_data(ctx_.get(), data + received, chunk);
            if (rc < 0)
                return transfer(rc);
            received += static_cast<std::uint32_t>(rc);
            // The pause follows only an empty read, so a steady stream is read without delay.
            if (rc == 0)
                std::this_thread::sleep_for(kEmptyReadPause);
        }
        return FtStatus::Ok;
    }
    FtStatus getStatus(QueueStatus& status) override {
        // Clearing the whole struct leaves eventStatus at zero.
        status = {};
        failure_.clear();
        if (!ctx_)
            return FtStatus::InvalidHandle;
        // A status query itself reads from the bus and moves up to kReadAheadChunk arrived bytes
        // into the buffer. So receiveQueue counts what this object holds.
        if (const int rc = fetchArrived(); rc < 0)
            return transfer(rc);
        status.receiveQueue = static_cast<std::uint32_t>(readAhead_.size());
        // Writes return only once the bus has taken every byte, so nothing waits to be sent.
        status.transmitQueue = 0;
        return FtStatus::Ok;
    }
    FtStatus purge(std::uint32_t mask) override {
        failure_.clear();
        if (!ctx_)
            return FtStatus::InvalidHandle;
        FtStatus status = FtStatus::Ok;
        // The buffer is dropped even if the flush then fails. A transmit purge is still tried
        // after a failed receive purge, and either failure yields IoError.
        if (mask & kPurgeRx) {
            readAhead_.clear();
            if (const int rc = ftdi_tciflush(ctx_.get()); rc < 0)
                status = transfer(rc);
        }
        if (mask & kPurgeTx) {
            if (const int rc = ftdi_tcoflush(ctx_.get()); rc < 0)
                status = transfer(rc);
        }
        return status;
    }
    FtStatus close() override {
        failure_.clear();
        if (!ctx_)
            return FtStatus::InvalidHandle;
        // The context is freed and the buffer emptied whatever ftdi_usb_close returns, so a later
        // close, including the destructor's, gets InvalidHandle.
        const int rc = ftdi_usb_close(ctx_.get());
        ctx_.reset();
        readAhead_.clear();
        return fromLibftdi(rc, FtStatus::IoError);
    }
    // Checks the buffer before the deadline, so enough buffered bytes succeed even with a zero
    // bound; it fetches only while time remains. For example, count 10 with 4 buffered and a fetch
    // of 8 gives 12, and true on the next pass. A failed fetch records the lost link and returns
    // false.
    bool waitForQueued(std::uint32_t count, milliseconds bound) override {
        failure_.clear();
        if (!ctx_)
            return false;
        const auto deadline = Clock::now() + bound;
        for (;;) {
            if (readAhead_.size() >= count)
                return true;
            if (Clock::now() >= deadline)
                return false;
            const int rc = fetchArrived();
            if (rc < 0) {
                transfer(rc);
                return false;
            }
            if (rc == 0)
                std::this_thread::sleep_for(kEmptyReadPause);
        }
    }
    // No bytes wait after a write returns, so this only reports whether the device is still open.
    bool waitForTransmitted(milliseconds) override {
        failure_.clear();
        // ftdi_write_data returns once the bus has taken the bytes.
        return ctx_ != nullptr;
    }
    std::string lastFailure() const override { return failure_; }

private:
    // A transfer on the bus that fails means the bridge has gone from it.
    FtStatus transfer(int rc) {
        if (rc >= 0)
            return FtStatus::Ok;
        failure_ = kLinkLostReason;
        return FtStatus::IoError;
    }
    // Records the refusal text and leaves the status to the caller: InvalidParameter for the baud
    // rate, IoError for framing and latency.
    FtStatus setting(int rc, FtStatus onFailure) {
        if (rc < 0)
            failure_ = kRefusedSetting;
        return fromLibftdi(rc, onFailure);
    }

    static ftdi_parity_type parityOf(FtParity p) {
        switch (p) {
            case FtParity::Odd:
                return ODD;
            case FtParity::Even:
                return EVEN;
            case FtParity::Mark:
                return MARK;
            case FtParity::Space:
                return SPACE;
            case FtParity::None:
                break;
        }
        return NONE;
    }

    // Moves what has arrived on the bus into the read-ahead buffer; the byte count or < 0.
    int fetchArrived() {
        // Makes one ftdi_read_data call. A result of 0 means nothing had arrived and leaves the
        // buffer unchanged.
        std::array<std::uint8_t, kReadAheadChunk> chunk{};
        const int rc = ftdi_read_data(ctx_.get(), chunk.data(), static_cast<int>(chunk.size()));
        if (rc > 0)
            readAhead_.insert(readAhead_.end(), chunk.begin(), chunk.begin() + rc);
        return rc;
    }

    std::uint32_t takeReadAhead(std::uint8_t* data, std::uint32_t count) {
        // Moves up to count bytes from the front of the buffer. With 6 buffered and count 4, 4 are
        // copied and 2 stay for the next call.
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(count, readAhead_.size()));
        std::copy_n(readAhead_.begin(), n, data);
        readAhead_.erase(readAhead_.begin(), readAhead_.begin() + n);
        return n;
    }

    // Null after close; every public method checks it first.
    ContextPtr ctx_;
    std::vector<std::uint8_t> readAhead_;
    // Until setTimeouts runs, read waits kZeroTimeoutStandIn.
    milliseconds readTimeout_{kZeroTimeoutStandIn};
    std::string failure_;
};

class LibftdiDriver final : public FtdiDriver {
public:
    // Counts the bridges with a short-lived context. An incomplete listing reports OtherError with
    // count 0, even if some bridges were found.
    FtStatus createDeviceInfoList(std::uint32_t& count) override {
        count = 0;
        ContextPtr ctx(ftdi_new());
        if (!ctx)
            return FtStatus::OtherError;
        const UsbDeviceList devices(ctx.get());
        if (!devices.listed())
            return FtStatus::OtherError;
        count = static_cast<std::uint32_t>(devices.size());
        return FtStatus::Ok;
    }

    // Lists the bridges again rather than trusting an earlier count, so the index is resolved
    // against the bridges present now.
    FtStatus open(std::uint32_t index, std::unique_ptr<FtdiDevice>& device) override {
        device.reset();
        ContextPtr ctx(ftdi_new());
        if (!ctx)
            return refuse(index, FtStatus::OtherError, "USB: the library cannot start");
        const UsbDeviceList devices(ctx.get());
        if (index >= devices.size())
            return refuse(index, FtStatus::DeviceNotFound,
                          "USB device " + std::to_string(index) + ": no longer present");
        // The kernel's serial driver steps aside while we hold the bridge and gets it back at
        // close, so the serial backend finds the port again afterwards.
        ctx->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;
        // On success the fresh context passes to the device; on failure it is freed when ctx
        // leaves scope.
        if (const int rc = ftdi_usb_open_dev(ctx.get(), devices[index]); rc < 0)
            return refuse(index, FtStatus::DeviceNotOpened,
                          usbLocation(devices[index]) + ": " + openReason(rc));
        {
            // A success clears any earlier refusal for this index.
            std::lock_guard lock(mutex_);
            openFailures_.erase(index);
        }
        device = std::make_unique<LibftdiDevice>(std::move(ctx));
        return FtStatus::Ok;
    }

    // Empty when no open of this index has failed since its last success.
    std::string openFailure(std::uint32_t index) const override {
        std::lock_guard lock(mutex_);
        const auto it = openFailures_.find(index);
        return it == openFailures_.end() ? std::string() : it->second;
    }

    std::string name() const override { return "libftdi"; }

private:
    // Stores why the open of this index failed and passes the status through, so each refusal in
    // open is a single return.
    FtStatus refuse(std::uint32_t index, FtStatus status, std::string reason) {
        std::lock_guard lock(mutex_);
        openFailures_[index] = std::move(reason);
        return status;
    }

    // Windows open devices from their own threads.
    mutable std::mutex mutex_;
    std::map<std::uint32_t, std::string> openFailures_;
};

}  // namespace

std::unique_ptr<FtdiDriver> makeLibftdiDriver() {
    return std::make_unique<LibftdiDriver>();
}

}  // namespace ziv
