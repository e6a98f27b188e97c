#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "core/common/error.h"
#include "platform/common/unique_fd.h"
#include "platform/pointer/input_access.h"
#include "platform/pointer/input_event_decoder.h"

namespace lumivid {

// The left and right button presses of every mouse and touchpad, read from the kernel's input
// devices on a thread of its own: on a Wayland desktop no other program is told of presses.
// Only what this user may already read is opened, read-only; nothing is ever asked of root
// (InputAccess says what the user can do instead).
//
// Devices go through libinput, which turns a touchpad's taps and its click areas into button
// presses as the desktop does. With udev running, libinput follows the seat, so a mouse plugged
// in during a recording counts; without it (a container), the devices there at start are read.
// Keyboards are never held open: the devices libinput asks for are opened only if they have
// pointer buttons.
class InputButtonReader {
public:
    // Runs on the reader's thread, one call at a time. It must not call stop().
    using PressHandler = std::function<void(const ButtonPress&)>;

    struct Options {
        // libinput leaves tapping off until the desktop turns it on, and the desktop's setting
        // is its own; most desktops a demo is recorded on tap to click.
        bool tapToClick = true;
        InputAccess::Folders folders;
        // Only these device nodes, without following the seat (a test's virtual mouse).
        std::vector<std::filesystem::path> devices;
    };

    InputButtonReader();
    explicit InputButtonReader(Options options);
    ~InputButtonReader();
    InputButtonReader(const InputButtonReader&) = delete;
    InputButtonReader& operator=(const InputButtonReader&) = delete;
    InputButtonReader(InputButtonReader&&) = delete;
    InputButtonReader& operator=(InputButtonReader&&) = delete;

    // Starts reading the devices; a running reader is restarted with the new handler. Fails,
    // with InputAccess's reason as the message, when no pointer device can be read, or when
    // this build has no libinput. Any thread may start and stop the reader, one at a time.
    Status start(PressHandler onPress);
    // Reads raw `input_event` records from `stream` (a pipe, a recorded file) instead of the
    // devices, through the same decoding and thread; the reader owns the descriptor. Reaching
    // the stream's end ends the reading, not the reader: stop() is still what ends it.
    Status startStream(UniqueFd stream, PressHandler onPress);
    // Waits for the reader's thread: no handler runs after it returns. Safe when not started,
    // and twice.
    void stop();

    bool running() const { return thread_.joinable(); }

private:
    class Devices;

    Status begin(PressHandler onPress);
    void readDevices(std::stop_token stop);
    void readStream(std::stop_token stop);
    // Waits until `fd` or the stop signal is readable; false once a stop is asked.
    bool waitFor(int fd, const std::stop_token& stop);

    Options options_;
    PressHandler onPress_;
    UniqueFd wake_;                      // an eventfd written by stop(), so a wait never lingers
    UniqueFd stream_;                    // startStream's records
    std::unique_ptr<Devices> devices_;   // start's libinput context
    std::jthread thread_;                // last: it stops before everything it uses goes
};

}  // namespace lumivid
