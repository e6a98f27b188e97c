#pragma once

#include <QMainWindow>
#include <QMargins>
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
    // (without panels and docks: the work area) is `available`, for a window manager that frames
    // the window with `frame`: `preferred` and `smallest` where they fit with the frame, else cut
    // down to what the area leaves inside the frame.
    struct Fit {
        QSize size;
        QSize minimum;
    };
    static Fit fitWindow(const QRect& available, QSize preferred, QSize smallest, QMargins frame = {});

    // Sizes the window for a screen whose free area is `available` and places it, frame and all,
    // in the middle of that area. The window does it for the screen it opens on; a test hands in
    // other areas and frames.
    Fit fitTo(const QRect& available, QMargins frame = {});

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
    // The frame the window manager draws around the window: known once the window is on screen,
    // asked for before that.
    QMargins frame() const;
    void fitMinimumTo(const QScreen* screen);

    RootView* root_ = nullptr;
    MainMenu* menu_ = nullptr;
    bool sheetsPresented_ = false;
    bool followsScreen_ = false;
    bool fitsFrame_ = false;
    QMargins askedFrame_;
    CloseNotice closeNotice_;
    QPointer<AlertView> closeAlert_;
    bool noticeTold_ = false;
};

}  // namespace lumivid
