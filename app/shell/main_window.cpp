#include "app/shell/main_window.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "app/library/library_view.h"
#include "app/theme/alert_view.h"
#include "app/theme/app_look.h"

namespace lumivid {

QPalette MainWindow::darkPalette(const QPalette& base) { return AppLook::darkPalette(base); }

MainWindow::Fit MainWindow::fitWindow(const QRect& available, QSize preferred, QSize smallest) {
    if (available.isEmpty()) return {preferred, smallest};
    return {preferred.boundedTo(available.size()), smallest.boundedTo(available.size())};
}

MainWindow::Fit MainWindow::fitTo(const QRect& available) {
    const Fit fit = fitWindow(available, defaultSize, smallestSize);
    setMinimumSize(fit.minimum);
    QRect place(QPoint(), fit.size);
    if (!available.isEmpty()) place.moveCenter(available.center());
    setGeometry(place);
    return fit;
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
    if (!followsScreen_ && windowHandle() != nullptr) {
        followsScreen_ = true;
        // Moved to a smaller screen, the window can still be made small enough for it.
        connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen* screen) {
            if (screen != nullptr)
                setMinimumSize(fitWindow(screen->availableGeometry(), defaultSize, smallestSize).minimum);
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
