#pragma once

#include <functional>

namespace lumivid {

// The one way code that is not a view brings the main window forward: the window named
// "main" is raised and activated, or, when none is open, `open` makes a new one.
class WindowOpener {
public:
    WindowOpener() = delete;

    // Opens a new main window; stored by the application once it can make one.
    static std::function<void()>& open();
    static void showMain();
};

}  // namespace lumivid
