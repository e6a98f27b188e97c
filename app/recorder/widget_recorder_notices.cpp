/*
 * Shows the recorder's alerts over the main window, its toasts through the shared toaster as
 * warnings, and brings the main window forward.
 */
#include "app/recorder/widget_recorder_notices.h"

#include <QApplication>

#include "app/polish/toaster.h"
#include "app/theme/alert_view.h"
#include "app/theme/ink.h"

namespace lumivid {

namespace {

// The main window is found by its object name. When there is none, this returns null: the alert
// then has no parent, and showMain does nothing.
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
    Toaster::shared().show(text, QStringLiteral("exclamationmark.triangle.fill"), Ink::warn());
}

void WidgetRecorderNotices::showMain() {
    QWidget* window = mainWindow();
    if (!window) return;
    // showNormal restores a minimized window before it is raised and given focus.
    window->showNormal();
    window->raise();
    window->activateWindow();
}

}  // namespace lumivid
