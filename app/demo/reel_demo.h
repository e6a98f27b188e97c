#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/model/project.h"

class QWidget;

namespace lumivid {

class Library;
class SettingsStore;
class Toaster;

// The scripted walkthrough (LUMIVID_DEMO_DIR): films the application developing a recording of
// the synthetic task app, in five captioned steps, with the kit's demo recorder, and writes the
// film as the reel "Lumivid demo" into the given folder. The clicks are virtual: the pointer is
// logged at the named controls while the script makes the change itself through the editor
// model, the library and the Render sheet's job; no input event reaches any control.
//
// It sits below the shell and knows no shell type: the shell hands in its main window, how it
// opens a reel and how the run ends.
class ReelDemo {
public:
    ReelDemo() = delete;

    struct Shell {
        std::function<QWidget*()> main;                      // the main window, or null
        std::function<void(const Project& reel)> openReel;  // as the library's card does
        std::function<void(int status)> end;                 // ends the run with `status`
    };

    struct Parts {
        Library& library;
        SettingsStore& store;
        // Where the walkthrough's own toasts show, over the main window.
        Toaster& toaster;
        // The fresh folder the shell made for this run's library (owner-only), the only folder
        // the walkthrough removes; none when it could not be made.
        std::optional<std::filesystem::path> temporaryLibrary;
    };

    // The whole walkthrough. Runs the event loop while it waits, and ends the run through
    // `shell.end`: 0 when the reel was written whole, 1 with a "demo: " line otherwise.
    static void run(const std::string& dir, Shell shell, Parts parts);
};

}  // namespace lumivid
