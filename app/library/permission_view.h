#pragma once

#include <functional>

#include <QWidget>

#include "app/library/permission_steps.h"
#include "core/common/error.h"

class QLabel;
class QVBoxLayout;

namespace lumivid {

class DarkButton;
class CommandBox;
class FailureNote;
class NumberedSteps;
class ScreenAccessModel;
class PermissionHero;
class TrackedLabel;

// The content of the screen-access sheet: the hero picture, why the permission is needed and
// what to do on this desktop (on Wayland also how clicks can be read), and "Not Now", "Ask
// Again" and "Open Settings". While shown it
// asks again on every activation of the application and closes itself (dismissRequested) once
// access is allowed.
class PermissionView : public QWidget {
    Q_OBJECT

public:
    // `openSettings` opens the desktop's settings; a failure shows its message under the
    // buttons. Without one "Open Settings" is hidden.
    PermissionView(ScreenAccessModel& access, std::function<Status()> openSettings, QWidget* parent = nullptr);
    // The words for `desktop` rather than this process's own.
    PermissionView(ScreenAccessModel& access, std::function<Status()> openSettings, DesktopAccess desktop,
                   QWidget* parent = nullptr);
    ~PermissionView() override;

    static constexpr int sheetWidth = 500;

    PermissionHero* hero() const { return hero_; }
    DarkButton* notNowButton() const { return notNow_; }
    DarkButton* askAgainButton() const { return askAgain_; }
    DarkButton* openSettingsButton() const { return openSettings_; }
    FailureNote* failureNote() const { return failure_; }
    // The steps shown now, and the input group's command when it is among them.
    NumberedSteps* stepsView() const { return steps_; }
    CommandBox* commandBox() const { return command_; }

    // What an activation of the application does while the sheet is shown.
    void applicationActivated();

signals:
    // "Not Now", Esc, or access found allowed on activation: the presenter closes the sheet.
    void dismissRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void askAgain();
    void openSettings();
    // The steps for the screen access as it is now (on Wayland they follow the portal's arrival).
    void showSteps();

    ScreenAccessModel& access_;
    std::function<Status()> openSettingsAction_;
    PermissionHero* hero_ = nullptr;
    TrackedLabel* eyebrow_ = nullptr;
    QLabel* headline_ = nullptr;
    QLabel* why_ = nullptr;
    DarkButton* notNow_ = nullptr;
    DarkButton* askAgain_ = nullptr;
    DarkButton* openSettings_ = nullptr;
    FailureNote* failure_ = nullptr;
    DesktopAccess desktop_;
    PermissionSteps shownSteps_;
    QVBoxLayout* stepsSlot_ = nullptr;
    NumberedSteps* steps_ = nullptr;
    CommandBox* command_ = nullptr;
};

}  // namespace lumivid
