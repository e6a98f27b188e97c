#pragma once

#include <optional>

#include <QObject>

#include "core/model/project.h"

namespace lumivid {

class Library;
class ReelWelcomeView;

// Where the application stands: the reel open in the main window (none: the library shows),
// whether the permission sheet and the welcome tour are up, and the tour's page. Menus, the
// tray, the library window, the recorder's notices and Settings change it; the root view and
// the application object follow it. Main thread.
class Navigation : public QObject {
    Q_OBJECT

public:
    explicit Navigation(QObject* parent = nullptr);
    ~Navigation() override;

    const std::optional<Project>& openProject() const { return openProject_; }
    void setOpenProject(std::optional<Project> project);
    bool showPermissionSheet() const { return showPermissionSheet_; }
    void setShowPermissionSheet(bool show);
    bool showWelcome() const { return showWelcome_; }
    void setShowWelcome(bool show);
    int welcomeStep() const { return welcomeStep_; }
    void setWelcomeStep(int step);
    // The tour from its first page.
    void openWelcomeTour();

    // Keeps the open reel as the library has it: a saved change of it is taken in, and it
    // closes when it goes to the Trash.
    void follow(Library& library);
    // Keeps the tour's page as the tour on screen writes it, shows the page written here in the
    // tour, and closes the tour when it is finished.
    void follow(ReelWelcomeView& tour);

signals:
    void openProjectChanged();
    void showPermissionSheetChanged(bool show);
    void showWelcomeChanged(bool show);
    void welcomeStepChanged(int step);

private:
    std::optional<Project> openProject_;
    bool showPermissionSheet_ = false;
    bool showWelcome_ = false;
    int welcomeStep_ = 0;
};

}  // namespace lumivid
