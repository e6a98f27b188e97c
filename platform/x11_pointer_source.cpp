#include "platform/x11_pointer_source.h"

#include <cmath>

#include <xcb/xinput.h>

#include "platform/host_clock.h"
#include "platform/platform_log.h"

namespace lumivid {

namespace {

constexpr double kSamplesPerSecond = 60.0;
constexpr uint32_t kLeftButton = 1;
constexpr uint32_t kRightButton = 3;

}  // namespace

X11PointerSource::X11PointerSource() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        sample();
        scheduleNextSample();
    });
}

X11PointerSource::~X11PointerSource() { stop(); }

Status X11PointerSource::start(SampleHandler onSample, PressHandler onPress) {
    stop();
    auto opened = X11Connection::open();
    if (!opened) return opened.error();
    x11_ = std::move(opened.value());
    onSample_ = std::move(onSample);
    onPress_ = std::move(onPress);

    if (const std::optional<uint8_t> opcode = x11_->xinputOpcode()) {
        struct {
            xcb_input_event_mask_t head;
            uint32_t mask;
        } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                    XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_MOTION};
        XcbReply<xcb_generic_error_t> error(xcb_request_check(
            x11_->get(), xcb_input_xi_select_events_checked(x11_->get(), x11_->root(), 1, &selection.head)));
        listening_ = !error;
    }
    if (!listening_) qCWarning(lcPlatform, "no XInput 2 on this server: presses are not reported");
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(x11_->get()), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readEvents(); });
    origin_ = hostTimeNow();
    tick_ = 0;
    timeMap_.reset();
    sample();
    scheduleNextSample();
    return success();
}

void X11PointerSource::stop() {
    timer_.stop();
    notifier_.reset();
    x11_.reset();
    onSample_ = nullptr;
    onPress_ = nullptr;
    listening_ = false;
}

std::optional<QPoint> X11PointerSource::position() {
    std::unique_ptr<X11Connection> own;
    X11Connection* x11 = x11_.get();
    if (x11 == nullptr) {
        auto opened = X11Connection::open();
        if (!opened) return std::nullopt;
        own = std::move(opened.value());
        x11 = own.get();
    }
    XcbReply<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(x11->get(), xcb_query_pointer(x11->get(), x11->root()), nullptr));
    if (!reply) return std::nullopt;
    return QPoint(reply->root_x, reply->root_y);
}

// Timer intervals are whole milliseconds; aiming each shot at the next 1/60 s deadline keeps
// the rate at 60 a second on average instead of 62.5.
void X11PointerSource::scheduleNextSample() {
    if (!x11_) return;
    const double now = hostTimeNow();
    tick_ = std::max<uint64_t>(tick_ + 1, static_cast<uint64_t>(std::floor((now - origin_) * kSamplesPerSecond)) + 1);
    const double due = origin_ + static_cast<double>(tick_) / kSamplesPerSecond;
    timer_.start(std::max(0, static_cast<int>(std::lround((due - now) * 1000.0))));
}

void X11PointerSource::sample() {
    if (!x11_) return;
    const double hostTime = hostTimeNow();
    const std::optional<QPoint> at = position();
    // Events read while waiting for the reply would not wake the notifier again.
    readEvents();
    if (at && onSample_) onSample_({hostTime, *at});
}

void X11PointerSource::readEvents() {
    if (!x11_) return;
    while (xcb_generic_event_t* event = xcb_poll_for_event(x11_->get())) {
        const XcbReply<xcb_generic_event_t> owned(event);
        const std::optional<uint8_t> opcode = x11_->xinputOpcode();
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC || !opcode) continue;
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        if (generic->extension != *opcode) continue;
        if (generic->event_type == XCB_INPUT_RAW_MOTION) {
            // A move adds a row between the timer's samples, so fast moves keep their shape.
            // Its position is read now, so the row keeps the time of reading; the event's own
            // time only teaches the map between the clocks.
            const double hostTime = hostTimeNow();
            timeMap_.toHost(reinterpret_cast<const xcb_input_raw_motion_event_t*>(event)->time, hostTime);
            const std::optional<QPoint> at = position();
            if (at && onSample_) onSample_({hostTime, *at});
            if (!x11_) return;  // the handler stopped the source
            continue;
        }
        if (generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS) continue;
        const auto* press = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event);
        if (press->detail != kLeftButton && press->detail != kRightButton) continue;
        // The server's time of the press, not the time this thread got round to it: a click
        // must line up with the frames, which carry the time of their grab.
        const double hostTime = timeMap_.toHost(press->time, hostTimeNow());
        const std::optional<QPoint> at = position();
        if (!at || !onPress_) continue;
        onPress_({hostTime, *at, press->detail == kLeftButton ? PointerButton::left : PointerButton::right});
        if (!x11_) return;  // the handler stopped the source
    }
}

}  // namespace lumivid
