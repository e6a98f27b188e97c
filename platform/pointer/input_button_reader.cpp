#include "platform/pointer/input_button_reader.h"

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/common/platform_log.h"

#if defined(LUMIVID_HAVE_LIBINPUT)
#include <libinput.h>
#include <libudev.h>
#endif

namespace lumivid {

#if defined(LUMIVID_HAVE_LIBINPUT)

namespace {

struct LibinputUnref {
    void operator()(libinput* context) const { libinput_unref(context); }
};
struct LibinputEventDestroy {
    void operator()(libinput_event* event) const { libinput_event_destroy(event); }
};
struct UdevUnref {
    void operator()(udev* context) const { udev_unref(context); }
};
using LibinputContext = std::unique_ptr<libinput, LibinputUnref>;
using LibinputEvent = std::unique_ptr<libinput_event, LibinputEventDestroy>;
using UdevContext = std::unique_ptr<udev, UdevUnref>;

constexpr std::size_t kBitsPerLong = sizeof(unsigned long) * 8;

bool hasPointerButtons(int fd) {
    std::array<unsigned long, KEY_MAX / kBitsPerLong + 1> keys{};
    if (::ioctl(fd, EVIOCGBIT(EV_KEY, sizeof keys), keys.data()) < 0) return false;
    const auto has = [&](unsigned key) { return ((keys[key / kBitsPerLong] >> (key % kBitsPerLong)) & 1UL) != 0; };
    return has(BTN_LEFT) || has(BTN_TOOL_FINGER);
}

int openRestricted(const char* path, int /*flags*/, void* /*data*/) {
    // libinput asks for reading and writing, to light a keyboard's LEDs. Reading is all this
    // needs, and asking for more than the user has would fail where reading works. A device
    // without pointer buttons (a keyboard) is closed at once: no key is ever read here.
    UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) return -errno;
    if (!hasPointerButtons(fd.get())) return -ENODEV;
    return fd.release();
}

void closeRestricted(int fd, void* /*data*/) { ::close(fd); }

const libinput_interface kRestrictedInterface{openRestricted, closeRestricted};

__attribute__((format(printf, 3, 0))) void logLibinput(libinput* /*context*/, libinput_log_priority /*priority*/,
                                                        const char* format, va_list args) {
    std::array<char, 512> line{};
    std::vsnprintf(line.data(), line.size(), format, args);
    std::string text(line.data());
    while (!text.empty() && text.back() == '\n') text.pop_back();
    qCDebug(lcPlatform, "libinput: %s", text.c_str());
}

}  // namespace

class InputButtonReader::Devices {
public:
    static Result<std::unique_ptr<Devices>> open(const Options& options) {
        auto devices = std::make_unique<Devices>();
        std::vector<std::filesystem::path> nodes = options.devices;
        if (nodes.empty()) {
            const InputAccess found = InputAccess::check(options.folders);
            if (!found.allowed())
                return Error(ErrorDomain::platform, found.reason,
                             "no readable pointer device in " + options.folders.devices.string());
            // The seat, where udev runs, so devices plugged in later are read too; only the
            // system's own folders are the seat's.
            if (options.folders.devices == InputAccess::Folders{}.devices && devices->followSeat()) return devices;
            nodes = found.readable;
        }
        devices->context_.reset(libinput_path_create_context(&kRestrictedInterface, nullptr));
        if (!devices->context_) return Error(ErrorDomain::platform, "Clicks can't be read.", "libinput_path_create_context failed");
        devices->setUpLog();
        int added = 0;
        for (const std::filesystem::path& node : nodes) {
            if (libinput_path_add_device(devices->context_.get(), node.c_str()) != nullptr) ++added;
            else qCWarning(lcPlatform, "libinput could not read %s", node.c_str());
        }
        if (added == 0)
            return Error(ErrorDomain::platform, "Clicks can't be read: no mouse or touchpad could be opened.",
                         "libinput_path_add_device failed for every device");
        return devices;
    }

    int fd() const { return libinput_get_fd(context_.get()); }

    // Hands every press libinput has read to `onPress`, until a stop is asked.
    void dispatch(const PressHandler& onPress, bool tapToClick, const std::stop_token& stop) {
        libinput_dispatch(context_.get());
        while (libinput_event* next = libinput_get_event(context_.get())) {
            const LibinputEvent event(next);
            switch (libinput_event_get_type(next)) {
                case LIBINPUT_EVENT_DEVICE_ADDED: {
                    libinput_device* device = libinput_event_get_device(next);
                    qCInfo(lcPlatform, "reading the buttons of %s", libinput_device_get_name(device));
                    if (tapToClick && libinput_device_config_tap_get_finger_count(device) > 0)
                        libinput_device_config_tap_set_enabled(device, LIBINPUT_CONFIG_TAP_ENABLED);
                    break;
                }
                case LIBINPUT_EVENT_POINTER_BUTTON: {
                    libinput_event_pointer* pointer = libinput_event_get_pointer_event(next);
                    const uint32_t button = libinput_event_pointer_get_button(pointer);
                    if (button > UINT16_MAX ||
                        libinput_event_pointer_get_button_state(pointer) != LIBINPUT_BUTTON_STATE_PRESSED)
                        break;
                    // libinput's times are CLOCK_MONOTONIC microseconds (it sets that clock on
                    // every device): the press's own time, not when this thread got to it.
                    const std::optional<ButtonPress> press = buttonPressFrom(
                        static_cast<uint16_t>(button), 1, libinput_event_pointer_get_time_usec(pointer));
                    if (press && onPress && !stop.stop_requested()) onPress(*press);
                    break;
                }
                default:
                    break;
            }
        }
    }

private:
    bool followSeat() {
        udev_.reset(udev_new());
        // Without the udev daemon (a container), the seat holds nothing: libinput would read
        // the device properties the daemon writes.
        if (!udev_ || ::access("/run/udev/control", F_OK) != 0) return false;
        context_.reset(libinput_udev_create_context(&kRestrictedInterface, nullptr, udev_.get()));
        if (!context_) return false;
        setUpLog();
        if (libinput_udev_assign_seat(context_.get(), "seat0") != 0) {
            context_.reset();
            return false;
        }
        return true;
    }

    void setUpLog() {
        libinput_log_set_handler(context_.get(), logLibinput);
        libinput_log_set_priority(context_.get(), LIBINPUT_LOG_PRIORITY_ERROR);
    }

    UdevContext udev_;
    LibinputContext context_;  // after udev_: it goes first
};

#else

class InputButtonReader::Devices {};

#endif

InputButtonReader::InputButtonReader() : InputButtonReader(Options{}) {}

InputButtonReader::InputButtonReader(Options options) : options_(std::move(options)) {}

InputButtonReader::~InputButtonReader() { stop(); }

Status InputButtonReader::start(PressHandler onPress) {
    stop();
#if defined(LUMIVID_HAVE_LIBINPUT)
    auto devices = Devices::open(options_);
    if (!devices) return devices.error();
    devices_ = std::move(*devices);
    if (Status began = begin(std::move(onPress)); !began) {
        devices_.reset();
        return began;
    }
    thread_ = std::jthread([this](std::stop_token stop) { readDevices(std::move(stop)); });
    return success();
#else
    (void)onPress;
    return Error(ErrorDomain::platform, "This build of Lumivid can't log clicks on a Wayland desktop.",
                 "built without libinput");
#endif
}

Status InputButtonReader::startStream(UniqueFd stream, PressHandler onPress) {
    stop();
    if (!stream) return Error(ErrorDomain::platform, "Clicks can't be read.", "no input event stream");
    stream_ = std::move(stream);
    if (Status began = begin(std::move(onPress)); !began) {
        stream_.reset();
        return began;
    }
    thread_ = std::jthread([this](std::stop_token stop) { readStream(std::move(stop)); });
    return success();
}

Status InputButtonReader::begin(PressHandler onPress) {
    wake_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake_)
        return Error(ErrorDomain::platform, "Clicks can't be read.", std::string("eventfd: ") + std::strerror(errno));
    onPress_ = std::move(onPress);
    return success();
}

void InputButtonReader::stop() {
    if (thread_.joinable()) {
        thread_.request_stop();
        const uint64_t one = 1;
        // Wakes the thread's wait; it checks the stop before reading anything more.
        [[maybe_unused]] const ssize_t written = ::write(wake_.get(), &one, sizeof one);
        thread_.join();
    }
    thread_ = {};
    devices_.reset();
    stream_.reset();
    wake_.reset();
    onPress_ = nullptr;
}

bool InputButtonReader::waitFor(int fd, const std::stop_token& stop) {
    std::array<pollfd, 2> waits{{{fd, POLLIN, 0}, {wake_.get(), POLLIN, 0}}};
    while (!stop.stop_requested()) {
        if (::poll(waits.data(), waits.size(), -1) < 0) {
            if (errno == EINTR) continue;
            qCWarning(lcPlatform, "clicks can't be read any more: %s", std::strerror(errno));
            return false;
        }
        if (stop.stop_requested() || waits[1].revents != 0) return false;
        if (waits[0].revents != 0) return true;
    }
    return false;
}

void InputButtonReader::readDevices(std::stop_token stop) {
#if defined(LUMIVID_HAVE_LIBINPUT)
    while (waitFor(devices_->fd(), stop)) devices_->dispatch(onPress_, options_.tapToClick, stop);
#else
    (void)stop;
#endif
}

void InputButtonReader::readStream(std::stop_token stop) {
    InputEventDecoder decoder;
    std::array<std::byte, 64 * sizeof(input_event)> buffer{};
    while (waitFor(stream_.get(), stop)) {
        const ssize_t got = ::read(stream_.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            qCWarning(lcPlatform, "the input event stream can't be read any more: %s", std::strerror(errno));
            return;
        }
        if (got == 0) return;  // its end: a record cut short there is no press
        for (const ButtonPress& press : decoder.feed(std::span(buffer.data(), static_cast<std::size_t>(got)))) {
            // A stop asked during a handler ends the batch: stop() is waiting.
            if (stop.stop_requested()) return;
            if (onPress_) onPress_(press);
        }
    }
}

}  // namespace lumivid
