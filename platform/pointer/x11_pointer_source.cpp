#include "platform/pointer/x11_pointer_source.h"

#include <algorithm>
#include <cmath>

#include <poll.h>
#include <unistd.h>
#include <xcb/xinput.h>

#include "platform/common/host_clock.h"
#include "platform/common/platform_log.h"
#include "platform/pointer/own_window_at.h"

namespace lumivid {

namespace {

constexpr double kSamplesPerSecond = 60.0;
constexpr uint32_t kLeftButton = 1;
constexpr uint32_t kRightButton = 3;

std::optional<QPoint> queryPointer(X11Connection& x11) {
    XcbReply<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(x11.get(), xcb_query_pointer(x11.get(), x11.root()), nullptr));
    if (!reply) return std::nullopt;
    return QPoint(reply->root_x, reply->root_y);
}

}  // namespace

X11PointerSource::X11PointerSource() = default;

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
    timeMap_.reset();
    trail_.clear();
    thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
    return success();
}

void X11PointerSource::stop() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
    thread_ = {};
    x11_.reset();
    onSample_ = nullptr;
    onPress_ = nullptr;
    listening_ = false;
}

std::optional<QPoint> X11PointerSource::position() {
    // A connection of its own: the sampler thread's is its alone.
    auto opened = X11Connection::open();
    if (!opened) return std::nullopt;
    return queryPointer(**opened);
}

void X11PointerSource::run(std::stop_token stop) {
    const double period = 1.0 / kSamplesPerSecond;
    const double origin = hostTimeNow();
    uint64_t tick = 0;
    pollfd socket{xcb_get_file_descriptor(x11_->get()), POLLIN, 0};
    while (!stop.stop_requested()) {
        if (xcb_connection_has_error(x11_->get()) != 0) {
            qCWarning(lcPlatform, "the pointer can't be read any more: the X connection broke");
            return;
        }
        const double now = hostTimeNow();
        const double due = origin + static_cast<double>(tick) * period;
        if (now >= due) {
            read(Reading::always);
            // Woken after later deadlines: those samples are lost, not made up.
            tick = std::max(tick + 1, static_cast<uint64_t>(std::floor((now - origin) / period)) + 1);
            continue;
        }
        read(Reading::whenMoved);
        // Until the next sample is due or the server sends something; never longer, so a stop
        // is answered within a sample's time.
        const timespec wait = timespecFromHostTime(std::max(0.0, due - hostTimeNow()));
        socket.revents = 0;
        ppoll(&socket, 1, &wait, nullptr);
    }
}

void X11PointerSource::read(Reading reading) {
    std::vector<PointerEvent> events;
    const std::optional<uint8_t> opcode = x11_->xinputOpcode();
    const auto collect = [&] {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x11_->get())) {
            const XcbReply<xcb_generic_event_t> owned(event);
            if ((event->response_type & 0x7f) != XCB_GE_GENERIC || !opcode) continue;
            const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
            if (generic->extension != *opcode) continue;
            const double received = hostTimeNow();
            if (generic->event_type == XCB_INPUT_RAW_MOTION) {
                const auto* motion = reinterpret_cast<const xcb_input_raw_motion_event_t*>(event);
                events.push_back({PointerEvent::Kind::move, timeMap_.toHost(motion->time, received)});
            } else if (generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
                const auto* press = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event);
                if (press->detail != kLeftButton && press->detail != kRightButton) continue;
                // The server's time of the press, not the time this thread got round to it: a
                // click must line up with the frames, which carry the time of their grab.
                events.push_back({PointerEvent::Kind::press, timeMap_.toHost(press->time, received),
                                  press->detail == kLeftButton ? PointerButton::left : PointerButton::right});
            }
        }
    };
    collect();
    std::optional<PointerSample> readAfter;
    if (!events.empty() || reading == Reading::always) {
        const double readAt = hostTimeNow();
        if (const std::optional<QPoint> at = queryPointer(*x11_)) readAfter = PointerSample{readAt, *at};
        // The reply comes after every event the server sent before it: those belong to this read.
        collect();
    }
    if (events.empty() && !readAfter) return;
    const PointerTrail::Placed placed = trail_.place(events, readAfter);
    if (onSample_) {
        for (const PointerSample& s : placed.samples) onSample_(s);
    }
    if (onPress_) {
        for (PointerPress p : placed.presses) {
            // Asked now, before a window the press went to could go: a press on the bar's Stop
            // or a menu item may close it as soon as the program gets round to it.
            p.onOwnWindow = ownWindowAt(*x11_, p.position, getpid());
            onPress_(p);
        }
    }
}

}  // namespace lumivid
