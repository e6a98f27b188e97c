#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <utility>

#include "app/shell/main_menu.h"
#include "app/shell/root_view.h"

namespace lumivid {

class AlertView;

// The main window, named "main": the root view under the application's menus, in the dark
// look. Closing it leaves the application running; a new one is made when it is needed again.
// Where the desktop shows no tray, nothing would show that Lumivid still runs: the first close
// (as the close notice decides) says so, and how to bring the window back, over the window.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    struct CloseNotice {
        // Whether this close must first say how the window comes back.
        std::function<bool()> needed;
        // It was said: the window closes.
        std::function<void()> told;
        // The user chose to quit instead.
        std::function<void()> quit;
    };
    static QString closeNoticeTitle();
    static QString closeNoticeText();

    // The root view tells the user through `toaster` and keeps the library's import folder in
    // `settings`.
    MainWindow(Library& library, Navigation& navigation, Toaster& toaster, SettingsStore& settings,
               RecorderControls& recorder, QMenu* trayMenu, EditorFactory editors, RootView::Sheets sheets,
               MainMenu::Actions menuActions, QWidget* parent = nullptr);

    RootView* rootView() const { return root_; }
    MainMenu* mainMenu() const { return menu_; }

    static constexpr QSize smallestSize{1100, 700};
    static constexpr QSize defaultSize{1320, 840};

    // The size a window opens at, and the smallest it can be made, on a screen whose free area
    // (without panels and docks) is `available`: `preferred` and `smallest` where they fit,
    // else cut down to that area.
    struct Fit {
        QSize size;
        QSize minimum;
    };
    static Fit fitWindow(const QRect& available, QSize preferred, QSize smallest);

    // Sizes the window for a screen whose free area is `available` and places it in the middle
    // of that area. The window does it for the screen it opens on; a test hands in other areas.
    Fit fitTo(const QRect& available);

    // The dark palette of the main window and everything it opens.
    static QPalette darkPalette(const QPalette& base);

    void setCloseNotice(CloseNotice notice) { closeNotice_ = std::move(notice); }
    // The notice asked now, while it waits for an answer.
    AlertView* closeNoticeAlert() const;

protected:
    void showEvent(QShowEvent* event) override;
    // A reel whose edits can be kept nowhere keeps the window open until the user has chosen.
    void closeEvent(QCloseEvent* event) override;

private:
    RootView* root_ = nullptr;
    MainMenu* menu_ = nullptr;
    bool sheetsPresented_ = false;
    bool followsScreen_ = false;
    CloseNotice closeNotice_;
    QPointer<AlertView> closeAlert_;
    bool noticeTold_ = false;
};

}  // namespace lumivid
