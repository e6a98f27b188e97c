#pragma once

#include <QObject>

namespace lumivid {

// What a recording does on the desktop Lumivid runs on, as the first-run steps describe it:
// whether the recording bar steps aside while the screen is recorded (a Wayland desktop shares
// our windows with the rest of its screen), whether the recording gets the clicks (the desktop
// tells where the pointer is, and the mouse buttons can be read), and whether Lumivid's tray
// menu is there to stop from. As on X11 until the shell says what its desktop does.
class RecordingDesk : public QObject {
    Q_OBJECT

public:
    struct Facts {
        bool barStepsAside = false;
        bool clicksRecorded = true;
        bool tray = true;

        bool operator==(const Facts&) const = default;
    };

    using QObject::QObject;

    const Facts& facts() const { return facts_; }
    void setFacts(const Facts& facts);

signals:
    void changed();

private:
    Facts facts_;
};

}  // namespace lumivid
