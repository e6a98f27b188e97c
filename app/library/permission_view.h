#pragma once

#include <functional>

#include <QWidget>

namespace lumivid {

class DarkButton;
class ScreenAccessModel;
class PermissionHero;

// The content of the screen-access sheet: the hero picture, why the permission is needed and
// what to do on this desktop, and "Not Now", "Ask Again" and "Open Settings". While shown it
// asks again on every activation of the application and closes itself (dismissRequested) once
// access is allowed.
class PermissionView : public QWidget {
    Q_OBJECT

public:
    // `openSettings` opens the desktop's settings; without one "Open Settings" is hidden.
    PermissionView(ScreenAccessModel& access, std::function<void()> openSettings, QWidget* parent = nullptr);
    // With the desktop's own settings program, when it has one.
    explicit PermissionView(ScreenAccessModel& access, QWidget* parent = nullptr);
    ~PermissionView() override;

    static constexpr int sheetWidth = 500;

    PermissionHero* hero() const { return hero_; }
    DarkButton* notNowButton() const { return notNow_; }
    DarkButton* askAgainButton() const { return askAgain_; }
    DarkButton* openSettingsButton() const { return openSettings_; }

    // What an activation of the application does while the sheet is shown.
    void applicationActivated();

signals:
    // "Not Now", Esc, or access found allowed on activation: the presenter closes the sheet.
    void dismissRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void askAgain();

    ScreenAccessModel& access_;
    std::function<void()> openSettingsAction_;
    PermissionHero* hero_ = nullptr;
    DarkButton* notNow_ = nullptr;
    DarkButton* askAgain_ = nullptr;
    DarkButton* openSettings_ = nullptr;
};

}  // namespace lumivid
