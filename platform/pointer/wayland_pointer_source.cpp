#include "platform/pointer/wayland_pointer_source.h"

#include <chrono>
#include <utility>

#include "platform/common/host_clock.h"
#include "platform/common/platform_log.h"
#include "platform/pointer/input_access.h"

namespace lumivid {

namespace {

// libstdc++'s steady clock reads CLOCK_MONOTONIC, the host clock.
std::chrono::steady_clock::time_point steadyAtHostTime(double seconds) {
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds)));
}

}  // namespace

WaylandPointerSource::WaylandPointerSource(std::shared_ptr<StreamPointerRelay> relay, Options options)
    : relay_(std::move(relay)), options_(std::move(options)), reader_(options_.input) {}

WaylandPointerSource::~WaylandPointerSource() { stop(); }

Status WaylandPointerSource::start(SampleHandler onSample, PressHandler onPress) {
    stop();
    onSample_ = std::move(onSample);
    onPress_ = std::move(onPress);
    trail_.clear();
    waiting_.clear();
    PointerLimits limits;
    const auto pressed = [this](const ButtonPress& press) { push(press); };
    const Status reading =
        options_.inputStream ? reader_.startStream(options_.inputStream(), pressed) : reader_.start(pressed);
    if (!reading) {
        // The same words the permission sheet shows, so the user can do something about it.
        const InputAccess access = InputAccess::check(options_.input.folders);
        limits.noPresses = true;
        limits.pressesReason = access.reason.empty() ? reading.error().message : access.reason;
        limits.pressesWhatToDo = access.whatToDo;
        limits.pressesCommand = access.command;
        qCWarning(lcPlatform, "recording without clicks: %s", reading.error().describe().c_str());
    }
    {
        const std::lock_guard lock(mutex_);
        events_.clear();
        pressLimits_ = std::move(limits);
        running_ = true;
    }
    relay_->listen([this](const std::optional<PointerSample>& sample) { push(sample); });
    thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
    return success();
}

void WaylandPointerSource::stop() {
    // Nothing new comes in, then the thread finishes what it does.
    relay_->listen(nullptr);
    reader_.stop();
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
    thread_ = {};
    const std::lock_guard lock(mutex_);
    events_.clear();
    running_ = false;
    pressLimits_ = {};
}

std::optional<QPoint> WaylandPointerSource::position() { return relay_->position(); }

PointerLimits WaylandPointerSource::limits() const {
    PointerLimits limits;
    {
        const std::lock_guard lock(mutex_);
        if (!running_) return {};
        limits = pressLimits_;
    }
    const std::optional<ScreenCastCursor> mode = relay_->cursorMode();
    limits.noPositions = mode && *mode != ScreenCastCursor::metadata;
    return limits;
}

void WaylandPointerSource::push(Event event) {
    {
        const std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    wake_.notify_all();
}

void WaylandPointerSource::run(std::stop_token stop) {
    while (!stop.stop_requested()) {
        std::deque<Event> events;
        {
            std::unique_lock lock(mutex_);
            const auto ready = [this] { return !events_.empty(); };
            if (waiting_.empty()) {
                wake_.wait(lock, stop, ready);
            } else {
                wake_.wait_until(lock, stop, steadyAtHostTime(waiting_.front().deadline), ready);
            }
            if (stop.stop_requested()) return;
            events.swap(events_);
        }
        for (Event& event : events) {
            if (auto* sample = std::get_if<std::optional<PointerSample>>(&event)) {
                // A hidden pointer is off the recorded display: no sample, and the trail keeps
                // where it was last seen.
                if (!*sample) continue;
                const std::optional<double> newest = trail_.newestTime();
                if (newest && (*sample)->hostTime <= *newest) continue;
                trail_.add(**sample);
                if (onSample_) onSample_(**sample);
            } else {
                waiting_.push_back({std::get<ButtonPress>(event), hostTimeNow() + kPressWaitSeconds});
            }
            // A sample may settle a press told before it; a press after it waits its turn.
            placeWaiting(hostTimeNow());
        }
        placeWaiting(hostTimeNow());
    }
}

void WaylandPointerSource::placeWaiting(double now) {
    while (!waiting_.empty()) {
        const Waiting& next = waiting_.front();
        const std::optional<double> newest = trail_.newestTime();
        if (now < next.deadline && !(newest && *newest >= next.press.hostTime)) return;
        const ButtonPress press = next.press;
        waiting_.pop_front();
        // Without the pointer's positions (drawn into the picture, or not shared) a press has
        // nowhere to go.
        if (relay_->cursorMode() != ScreenCastCursor::metadata) continue;
        const std::optional<QPoint> at = trail_.positionAt(press.hostTime);
        if (!at) continue;
        if (onPress_) onPress_(PointerPress{press.hostTime, *at, press.button});
    }
}

}  // namespace lumivid
