#pragma once

#include <QMenu>
#include <QString>

#include <functional>

namespace lumivid {

class Library;
class Navigation;
class RecorderControls;

// The recorder's own menu (the tray icon's menu, and the "Recorder" menu of the main window):
// while recording the status line, Pause or Resume and Stop Recording, otherwise New
// Recording…; then Open Library, Edit “newest reel”, Settings… and Quit Lumivid. Rebuilt
// whenever the recorder or the reel list changes, so it always reads the present state.
class TrayMenu : public QMenu {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> openSettings;
        std::function<void()> quit;
    };

    // The tray's menu shows each item's keys beside it; the same menu inside the main window's
    // menu bar leaves them to the window's own menus, where each key is on one item only.
    enum class Keys { shown, leftToWindowMenus };

    TrayMenu(RecorderControls& recorder, Library& library, Navigation& navigation, Actions actions,
             QWidget* parent = nullptr, Keys keys = Keys::shown);

    // The visible items' texts in order, separators as "-"; for tests and the log.
    QStringList itemTexts() const;
    QAction* item(const QString& text) const;

    // The status line while recording: "Recording · 1:05" or "Paused · 0:42".
    static QString statusLine(bool paused, double elapsed);

    void rebuild();

private:
    RecorderControls& recorder_;
    Library& library_;
    Navigation& navigation_;
    Actions actions_;
    Keys keys_ = Keys::shown;
};

}  // namespace lumivid
