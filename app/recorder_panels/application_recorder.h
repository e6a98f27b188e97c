#pragma once

#include <memory>

namespace lumivid {

class Library;
class RecordingController;
class SettingsStore;
class Toaster;

// The application's recorder: the recording controller over the desktop's services (this
// session's capture sources, the microphone and the camera, the recorder's floating panels, the
// system's clocks), handing reels to `library`, reading `settings` and telling its notes through
// `toaster`, all three of which outlive it. The start-up makes the one the application runs,
// beside the library, the settings store and the toaster it hands them to, and ends it with the
// application's other objects; the runs that show no window make none.
class ApplicationRecorder {
public:
    ApplicationRecorder(Library& library, SettingsStore& settings, Toaster& toaster);
    // Ends the controller, which waits for its workers; before the QApplication ends, as its
    // panels are widgets.
    ~ApplicationRecorder();
    ApplicationRecorder(const ApplicationRecorder&) = delete;
    ApplicationRecorder& operator=(const ApplicationRecorder&) = delete;

    RecordingController& controller() const { return *controller_; }

private:
    std::unique_ptr<RecordingController> controller_;
};

}  // namespace lumivid
