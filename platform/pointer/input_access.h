#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lumivid {

// Whether this user may read the mouse and touchpad buttons from the kernel's input devices,
// which is how clicks are logged on a Wayland desktop (the compositor shares no presses with
// other programs). Asked without prompting: each pointer device node is opened for reading
// and closed at once, so group membership, ACLs the login manager grants and root all count as
// they will when the reader opens it. Nothing here gains privileges.
struct InputAccess {
    // Where the device nodes and their kernel descriptions are; a test points them at its own.
    struct Folders {
        std::filesystem::path devices = "/dev/input";
        std::filesystem::path sysfs = "/sys/class/input";
    };

    enum class State {
        allowed,          // at least one pointer device can be read
        noPointerDevice,  // no mouse or touchpad at all (a virtual machine, a container)
        notAllowed,       // pointer devices there, none readable by this user
    };

    // Looks at every /dev/input/event* the kernel describes as a pointer: a device with a left
    // button, or a touchpad (a finger tool), whose taps libinput turns into presses.
    static InputAccess check(const Folders& folders);
    static InputAccess check() { return check(Folders{}); }

    bool allowed() const { return state == State::allowed; }

    State state = State::noPointerDevice;
    std::vector<std::filesystem::path> readable;  // the pointer device nodes this user may read
    // For the permission sheet, empty when allowed: why clicks are not logged, what the user
    // can do about it and what that means, and the command to type, shown on its own.
    std::string reason;
    std::string whatToDo;
    std::string command;
};

}  // namespace lumivid
