#pragma once

#include <QWidget>

#include <vector>

#include "app/welcome/hero_permission.h"
#include "app/welcome/welcome_page.h"

namespace lumivid {

class Navigation;
class ScreenAccessModel;
class SettingsStore;
class WelcomeFlow;

// The five-page welcome tour: the pager filled with the tour's pages, its page bound to
// Navigation::welcomeStep. Skip or "Start Recording" stores "welcomeDone" and "sawOnboarding" and
// closes the tour (Navigation::showWelcome false); nothing else, no recording starts.
class ReelWelcomeView : public QWidget {
    Q_OBJECT

public:
    ReelWelcomeView(Navigation& navigation, ScreenAccessModel& access, SettingsStore& store,
                    HeroPermission::Actions permissionActions, QWidget* parent = nullptr);

    static std::vector<WelcomePage> pages(ScreenAccessModel& access, const HeroPermission::Actions& permissionActions);

    WelcomeFlow* flow() const { return flow_; }
    void finish();

private:
    Navigation& navigation_;
    SettingsStore& store_;
    WelcomeFlow* flow_ = nullptr;
};

}  // namespace lumivid
