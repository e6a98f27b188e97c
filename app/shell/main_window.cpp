#include "app/shell/main_window.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <optional>

#include "app/library/library_view.h"
#include "app/theme/alert_view.h"
#include "app/theme/app_look.h"
#include "platform/desktop/window_frame.h"

namespace lumivid {

QPalette MainWindow::darkPalette(const QPalette& base) { return AppLook::darkPalette(base); }

MainWindow::Fit MainWindow::fitWindow(const QRect& available, QSize preferred, QSize smallest, QMargins frame) {
    if (available.isEmpty()) return {preferred, smallest};
    const QSize room = available.marginsRemoved(frame).size().expandedTo(QSize(1, 1));
    return {preferred.boundedTo(room), smallest.boundedTo(room)};
}

MainWindow::Fit MainWindow::fitTo(const QRect& available, QMargins frame) {
    const Fit fit = fitWindow(available, defaultSize, smallestSize, frame);
    setMinimumSize(fit.minimum);
    // The frame is what has to lie inside the area: its title bar stays on the screen, where the
    // window can be dragged and its buttons reached.
    QRect outer(QPoint(), QRect(QPoint(), fit.size).marginsAdded(frame).size());
    if (!available.isEmpty()) {
        outer.moveCenter(available.center());
        outer.moveTopLeft(QPoint(std::max(outer.left(), available.left()), std::max(outer.top(), available.top())));
    }
    setGeometry(outer.marginsRemoved(frame));
    return fit;
}

QMargins MainWindow::frame() const {
    const QWindow* window = windowHandle();
    // Qt learns the frame from the window manager once the window is mapped. A maximized
    // window's frame may be thinner than the one it has when restored: the wider of the two holds.
    const QMargins shown = window != nullptr && isVisible() ? window->frameMargins() : QMargins();
    return {std::max(shown.left(), askedFrame_.left()), std::max(shown.top(), askedFrame_.top()),
            std::max(shown.right(), askedFrame_.right()), std::max(shown.bottom(), askedFrame_.bottom())};
}

void MainWindow::fitMinimumTo(const QScreen* screen) {
    if (screen != nullptr)
        setMinimumSize(fitWindow(screen->availableGeometry(), defaultSize, smallestSize, frame()).minimum);
}

MainWindow::MainWindow(Library& library, Navigation& navigation, Toaster& toaster, SettingsStore& settings,
                       RecorderControls& recorder, QMenu* trayMenu, EditorFactory editors, RootView::Sheets sheets,
                       MainMenu::Actions menuActions, QWidget* parent)
    : QMainWindow(parent) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Lumivid"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The window and its sheets are dark whatever the desktop's look.
    setAttribute(Qt::WA_WindowPropagation);
    setPalette(darkPalette(palette()));
    root_ = new RootView(library, navigation, toaster, settings, std::move(editors), std::move(sheets), this);
    setCentralWidget(root_);
    menu_ = new MainMenu(*menuBar(), recorder, navigation, root_->libraryView()->actions(), trayMenu,
                         std::move(menuActions), this);
    // The screen the window opens on: the one under the pointer, where desktops put a new window.
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    // A window cut down to the screen opens maximized, so the desktop fits its title bar in too.
    if (fitTo(screen != nullptr ? screen->availableGeometry() : QRect()).size != defaultSize)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!fitsFrame_ && windowHandle() != nullptr) {
        fitsFrame_ = true;
        // Shown, but not yet on the screen: the window manager is asked what frame it will put
        // around the window, and the window is fitted again with that frame before it is mapped.
        // A window mapped maximized comes back to this size when the user restores it.
        const QScreen* screen = QGuiApplication::screenAt(geometry().center());
        if (screen == nullptr) screen = windowHandle()->screen();
        const std::optional<QMargins> asked = windowFrameExtents(windowHandle());
        if (asked && screen != nullptr && !isFullScreen()) {
            askedFrame_ = *asked;
            const Qt::WindowStates state = windowState();
            if (fitTo(screen->availableGeometry(), askedFrame_).size != defaultSize)
                setWindowState(state | Qt::WindowMaximized);
        }
    }
    if (!followsScreen_ && windowHandle() != nullptr) {
        followsScreen_ = true;
        // Moved to a smaller screen, or one whose panels take more room, the window can still be
        // made small enough for what is left.
        connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen* screen) {
            fitMinimumTo(screen);
            if (screen != nullptr)
                connect(screen, &QScreen::availableGeometryChanged, this, [this, screen] {
                    if (windowHandle() != nullptr && windowHandle()->screen() == screen) fitMinimumTo(screen);
                });
        });
        if (QScreen* screen = windowHandle()->screen())
            connect(screen, &QScreen::availableGeometryChanged, this, [this, screen] {
                if (windowHandle() != nullptr && windowHandle()->screen() == screen) fitMinimumTo(screen);
            });
    }
    if (sheetsPresented_) return;
    sheetsPresented_ = true;
    // Sheets asked for before the window existed come up over it once it is on screen.
    QTimer::singleShot(0, root_, &RootView::presentSheets);
}

AlertView* MainWindow::closeNoticeAlert() const { return closeAlert_.data(); }

QString MainWindow::closeNoticeTitle() { return tr("Lumivid keeps running"); }

QString MainWindow::closeNoticeText() {
    return tr("Your desktop shows no tray, so nothing will show that Lumivid is still running. To bring this window "
              "back, open Lumivid again from your applications. Quit ends it.");
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (closeAlert_) {
        // Asked already: the answer closes or quits.
        event->ignore();
        return;
    }
    if (!root_->leaveEditor([self = QPointer<MainWindow>(this)] {
            if (self) self->close();
        })) {
        event->ignore();
        return;
    }
    if (!noticeTold_ && closeNotice_.needed && closeNotice_.needed()) {
        event->ignore();
        closeAlert_ = AlertView::ask(closeNoticeTitle(), closeNoticeText(), tr("Close Window"), tr("Quit"), this);
        connect(closeAlert_, &AlertView::answered, this, [this](AlertView::Answer answer) {
            // Answered: its sheet goes by itself.
            closeAlert_ = nullptr;
            const bool quit = answer == AlertView::Answer::secondary;
            if (!quit) {
                noticeTold_ = true;
                if (closeNotice_.told) closeNotice_.told();
            }
            // Once the alert has finished answering: the window, and the alert in it, may go.
            QMetaObject::invokeMethod(
                this,
                [this, quit] {
                    if (!quit) {
                        close();
                    } else if (closeNotice_.quit) {
                        closeNotice_.quit();
                    }
                },
                Qt::QueuedConnection);
        });
        return;
    }
    QMainWindow::closeEvent(event);
}

}  // namespace lumivid
