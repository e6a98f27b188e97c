#pragma once

#include <QWidget>

#include <vector>

#include "app/welcome/hero_permission.h"
#include "app/welcome/welcome_page.h"

namespace lumivid {

class ScreenAccessModel;
class SettingsStore;
class WelcomeFlow;

// The five-page welcome tour: the pager filled with the tour's pages, opened at `step`. It tells
// every page change it makes (stepWritten) and shows whatever step its owner writes (showStep),
// so the step can live where the application keeps its place. Skip or "Start Recording" stores
// "welcomeDone" and "sawOnboarding" and asks to close the tour (finished); nothing else, no
// recording starts. In a session without a display (`desktop`, as the permission sheet has it)
// the last page says there is no screen to record and ends with "Done".
class ReelWelcomeView : public QWidget {
    Q_OBJECT

public:
    ReelWelcomeView(int step, ScreenAccessModel& access, SettingsStore& store, HeroPermission::Actions permissionActions,
                    const DesktopAccess& desktop, QWidget* parent = nullptr);

    static std::vector<WelcomePage> pages(ScreenAccessModel& access, const HeroPermission::Actions& permissionActions,
                                          const DesktopAccess& desktop);

    WelcomeFlow* flow() const { return flow_; }
    void showStep(int step);
    void finish();

signals:
    void stepWritten(int step);
    void finished();

private:
    SettingsStore& store_;
    WelcomeFlow* flow_ = nullptr;
};

}  // namespace lumivid
