#pragma once

#include <QWidget>

#include <functional>

#include "app/library/permission_steps.h"
#include "app/polish/animator.h"
#include "core/common/error.h"

class QLabel;

namespace lumivid {

class DarkButton;
class FailureNote;
class ScreenAccessModel;
class PermissionHero;

// Page 5: the permission picture, and either the two buttons that ask for screen access or
// the note that recording is allowed. It follows whether the screen may be recorded both ways: it asks
// again whenever the application becomes active, so coming back from the desktop's settings
// with access allowed swaps the buttons for the note without a click. A session without a
// display has no screen to record, and a Wayland one without the screen-sharing portal no way to
// record it: no button, only what the permission sheet says of it. On X11 there is nothing to
// allow: the one button looks again.
class HeroPermission : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        // "Ask your desktop": the desktop's own request, if it has one; the flag is read again
        // afterwards whatever it answers.
        std::function<void()> request;
        // "Open Settings": the desktop's settings page for screen sharing and privacy; a failure
        // shows its message under the buttons.
        std::function<Status()> openSettings;
    };

    // `desktop` is the session as the permission sheet describes it.
    HeroPermission(ScreenAccessModel& access, Actions actions, const DesktopAccess& desktop,
                   QWidget* parent = nullptr);

    // Under the picture on Wayland without the screen-sharing portal: how to get it, words
    // between double asterisks bold.
    static QString portalNote();

    DarkButton* askButton() const { return ask_; }
    // What stands in for the buttons where nothing can be asked (no display, or Wayland without
    // the screen-sharing portal); none elsewhere.
    QLabel* noScreenNote() const { return noScreen_; }
    DarkButton* openSettingsButton() const { return openSettings_; }
    QLabel* allowedNote() const { return note_; }
    FailureNote* failureNote() const { return failure_; }
    PermissionHero* picture() const { return picture_; }

private:
    void follow(bool allowed);

    ScreenAccessModel& access_;
    Actions actions_;
    bool hasScreen_ = true;
    // A Wayland session without the screen-sharing portal, as the page was made: nothing to ask.
    bool unavailable_ = false;
    PermissionHero* picture_ = nullptr;
    QWidget* buttons_ = nullptr;
    DarkButton* ask_ = nullptr;
    DarkButton* openSettings_ = nullptr;
    QLabel* note_ = nullptr;
    QLabel* noScreen_ = nullptr;
    FailureNote* failure_ = nullptr;
    Animator noteFade_{1.0};
};

}  // namespace lumivid
