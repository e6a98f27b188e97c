#pragma once

#include <functional>

#include <QWidget>

#include "core/common/error.h"

namespace lumivid {

class DarkButton;
class FailureNote;
class ScreenAccessModel;
class PermissionHero;

// The content of the screen-access sheet: the hero picture, why the permission is needed and
// what to do on this desktop, and "Not Now", "Ask Again" and "Open Settings". While shown it
// asks again on every activation of the application and closes itself (dismissRequested) once
// access is allowed.
class PermissionView : public QWidget {
    Q_OBJECT

public:
    // `openSettings` opens the desktop's settings; a failure shows its message under the
    // buttons. Without one "Open Settings" is hidden.
    PermissionView(ScreenAccessModel& access, std::function<Status()> openSettings, QWidget* parent = nullptr);
    ~PermissionView() override;

    static constexpr int sheetWidth = 500;

    PermissionHero* hero() const { return hero_; }
    DarkButton* notNowButton() const { return notNow_; }
    DarkButton* askAgainButton() const { return askAgain_; }
    DarkButton* openSettingsButton() const { return openSettings_; }
    FailureNote* failureNote() const { return failure_; }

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

    ScreenAccessModel& access_;
    std::function<Status()> openSettingsAction_;
    PermissionHero* hero_ = nullptr;
    DarkButton* notNow_ = nullptr;
    DarkButton* askAgain_ = nullptr;
    DarkButton* openSettings_ = nullptr;
    FailureNote* failure_ = nullptr;
};

}  // namespace lumivid
