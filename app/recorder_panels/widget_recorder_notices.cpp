#include "app/recorder_panels/widget_recorder_notices.h"

#include <QApplication>
#include <QSystemTrayIcon>

#include "app/polish/toaster.h"
#include "app/theme/alert_view.h"
#include "app/theme/ink.h"
#include "app/theme/window_requests.h"
#include "platform/common/session_kind.h"
#include "platform/desktop/floating_window_hints.h"

namespace lumivid {

namespace {

QWidget* mainWindow() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("main")) return window;
    return nullptr;
}

}  // namespace

void WidgetRecorderNotices::alert(const QString& title, const QString& text) {
    // On the main window while it is on screen, rather than floating free.
    AlertView::present(title, text, mainWindow());
}

void WidgetRecorderNotices::toast(const QString& text) {
    toaster_.show(text, QStringLiteral("exclamationmark.triangle.fill"), Ink::warn());
}

void WidgetRecorderNotices::showMain() {
    QWidget* window = mainWindow();
    if (!window) return;
    // Out of the taskbar only: a maximised or full-screen window stays so (showNormal() would
    // restore it to its normal size).
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    raiseWindow(*window);
    window->activateWindow();
}

bool WidgetRecorderNotices::putMainAway() {
    QWidget* window = mainWindow();
    if (!window || !window->isVisible() || window->isMinimized()) return false;
    // Hidden rather than minimised: through XWayland not every desktop minimises a window when
    // asked, and a hidden one is off the screen wherever it runs.
    window->hide();
    waitUntilOffScreen(window->windowHandle());
    return true;
}

void WidgetRecorderNotices::bringMainBack() {
    QWidget* window = mainWindow();
    // Shown again since (the tray's Open Library, say), or closed for good meanwhile.
    if (!window || window->isVisible()) return;
    window->show();
}

bool WidgetRecorderNotices::leaveFullScreen() {
    // An X11 window manager raises a panel that stays on top over a full-screen window; a Wayland
    // compositor (sway, where our windows run through XWayland) keeps every other window of the
    // workspace beneath it.
    if (currentSessionKind() != SessionKind::wayland) return false;
    QWidget* window = mainWindow();
    if (!window || !window->isVisible() || !window->isFullScreen()) return false;
    // Maximised or normal as it was before full screen.
    window->setWindowState(window->windowState() & ~Qt::WindowFullScreen);
    return true;
}

void WidgetRecorderNotices::returnToFullScreen() {
    QWidget* window = mainWindow();
    if (!window || window->isFullScreen()) return;
    // A window put away takes the state with it and shows in it when it comes back.
    window->setWindowState(window->windowState() | Qt::WindowFullScreen);
}

bool WidgetRecorderNotices::hasTray() const {
    // As the shell decides whether to show its icon.
    return QSystemTrayIcon::isSystemTrayAvailable();
}

}  // namespace lumivid
