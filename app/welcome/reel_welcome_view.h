#pragma once

#include <QWidget>

#include <vector>

#include "app/welcome/hero_permission.h"
#include "app/welcome/welcome_page.h"

namespace lumivid {

class Library;
class SettingsStore;
class WelcomeFlow;

// The five-page welcome tour: the pager filled with the tour's pages, its page bound to
// Library::welcomeStep. Skip or "Start Recording" stores "welcomeDone" and "sawOnboarding" and
// closes the tour (Library::showWelcome false); nothing else, no recording starts.
class ReelWelcomeView : public QWidget {
    Q_OBJECT

public:
    ReelWelcomeView(Library& library, SettingsStore& store, HeroPermission::Actions permissionActions,
                    QWidget* parent = nullptr);

    static std::vector<WelcomePage> pages(Library& library, const HeroPermission::Actions& permissionActions);

    WelcomeFlow* flow() const { return flow_; }
    void finish();

private:
    Library& library_;
    SettingsStore& store_;
    WelcomeFlow* flow_ = nullptr;
};

}  // namespace lumivid
