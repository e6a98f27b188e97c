#pragma once

#include <QRectF>
#include <cstdint>
#include <memory>
#include <optional>

namespace lumivid {

class EventLogger;
class SourceProvider;

// A window being recorded may be moved while it is: the pointer log follows it, so the pointer's
// places stay where they are in the window's picture. Main thread only.
class RecordedWindowFollow {
public:
    // How often, in ticks of the recording, the window's place is looked up again.
    static constexpr int kFollowTicks = 5;

    // `sources` outlives the follow (both are the controller's).
    explicit RecordedWindowFollow(const std::shared_ptr<SourceProvider>& sources) : sources_(sources) {}

    // A recording of window `windowId` (none: a display or an area) whose log starts at `rect`.
    void begin(std::optional<std::uint32_t> windowId, const QRectF& rect);
    void end() { windowId_.reset(); }
    // Asks where the window is now and moves `logger`'s rectangle there when it moved.
    void follow(EventLogger& logger);

private:
    const std::shared_ptr<SourceProvider>& sources_;
    std::optional<std::uint32_t> windowId_;
    QRectF logRect_;
};

}  // namespace lumivid
