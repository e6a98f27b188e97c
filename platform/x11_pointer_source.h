#pragma once

#include <memory>

#include <QSocketNotifier>
#include <QTimer>

#include "platform/pointer_source.h"
#include "platform/server_time_map.h"
#include "platform/x11_connection.h"

namespace lumivid {

// The pointer read with xcb_query_pointer on a 60 Hz timer of the main thread, plus a sample
// for every XInput 2 raw motion event, and presses from XInput 2 raw button events, which every
// client may select on the root window whichever window the pointer is over. Raw events carry
// no position, so a press is placed where the pointer is when it is handled.
class X11PointerSource final : public PointerSource {
public:
    X11PointerSource();
    ~X11PointerSource() override;

    Status start(SampleHandler onSample, PressHandler onPress) override;
    void stop() override;
    std::optional<QPoint> position() override;

    // Whether presses are reported (the server has XInput 2).
    bool reportsPresses() const { return listening_; }

private:
    void sample();
    void readEvents();
    void scheduleNextSample();

    std::unique_ptr<X11Connection> x11_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer timer_;
    SampleHandler onSample_;
    PressHandler onPress_;
    double origin_ = 0.0;
    uint64_t tick_ = 0;
    bool listening_ = false;
    ServerTimeMap timeMap_;
};

}  // namespace lumivid
