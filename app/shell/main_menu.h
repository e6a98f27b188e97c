#pragma once

#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace lumivid {

class Navigation;
class RecorderControls;
class ReelActions;

// The main window's menus: Lumivid (About, the kit's Check for Updates…, Settings…, Quit),
// File (New Recording… or Stop Recording, Import Video…, Show Library), the recorder's own menu
// (the same menu as the tray's, so it is reachable without a tray) and Help.
class MainMenu : public QObject {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> about;
        std::function<void()> openSettings;
        std::function<void()> quit;
        // The kit's "Check for Updates…"; none in a build without the kit's updater.
        std::function<QAction*(QObject* parent)> checkForUpdates;
    };

    MainMenu(QMenuBar& bar, RecorderControls& recorder, Navigation& navigation, ReelActions& reelActions,
             QMenu* trayMenu, Actions actions, QWidget* window);

    QAction* recordAction() const { return record_; }
    QAction* action(const QString& text) const;

private:
    void followRecorder();

    RecorderControls& recorder_;
    Navigation& navigation_;
    ReelActions& reelActions_;
    QMenuBar& bar_;
    QAction* record_ = nullptr;
};

}  // namespace lumivid
