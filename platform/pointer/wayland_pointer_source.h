#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

#include "platform/common/unique_fd.h"
#include "platform/pointer/input_button_reader.h"
#include "platform/pointer/pointer_source.h"
#include "platform/pointer/pointer_trail.h"
#include "platform/pointer/stream_pointer_relay.h"

namespace lumivid {

// The pointer on a Wayland desktop, where no program may ask where it is: its positions come
// from the screen cast's metadata (through the relay the Wayland screen source feeds, a sample
// whenever it moves, none while it is off the recorded display), and its presses from the
// kernel's input devices (InputButtonReader), placed where the positions put the pointer at the
// press's own time, as on X11.
//
// What cannot be had does not stop the recording: with the pointer drawn into the picture or
// left out (the desktop's choice) nothing is logged, since a press without a position cannot be
// placed; with the input devices unreadable, positions without presses. limits() says which.
class WaylandPointerSource final : public PointerSource {
public:
    struct Options {
        InputButtonReader::Options input;
        // Presses from this stream of `input_event` records instead of the devices (a test's
        // recording); called at each start.
        std::function<UniqueFd()> inputStream;
    };

    // How long a press waits for a position at or after its time before it is placed where the
    // pointer was last seen: the stream tells a still pointer nothing more.
    static constexpr double kPressWaitSeconds = 0.1;

    explicit WaylandPointerSource(std::shared_ptr<StreamPointerRelay> relay, Options options = {});
    ~WaylandPointerSource() override;

    // Never fails for want of positions or presses: limits() tells, once the capture runs.
    Status start(SampleHandler onSample, PressHandler onPress) override;
    void stop() override;
    std::optional<QPoint> position() override;
    PointerLimits limits() const override;

private:
    using Event = std::variant<std::optional<PointerSample>, ButtonPress>;
    struct Waiting {
        ButtonPress press;
        double deadline = 0.0;
    };

    void push(Event event);
    void run(std::stop_token stop);
    // Hands on the waiting presses whose place is known (or whose wait is over), in order.
    void placeWaiting(double now);

    std::shared_ptr<StreamPointerRelay> relay_;
    Options options_;
    InputButtonReader reader_;

    // The sampler thread's own while it runs.
    SampleHandler onSample_;
    PressHandler onPress_;
    PointerTrail trail_;
    std::deque<Waiting> waiting_;

    mutable std::mutex mutex_;  // the queue and the limits
    std::condition_variable_any wake_;
    std::deque<Event> events_;
    bool running_ = false;
    PointerLimits pressLimits_;

    std::jthread thread_;  // last: it stops before everything it uses goes
};

}  // namespace lumivid
