#include "app/recorder/widget_recorder_notices.h"

#include <QApplication>
#include <QMessageBox>

#include "app/polish/toaster.h"
#include "app/theme/ink.h"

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
    QWidget* main = mainWindow();
    QWidget* parent = main && main->isVisible() ? main : nullptr;
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setText(title);
    box->setInformativeText(text);
    if (parent) {
        box->open();
    } else {
        // With no window to sit on, the alert holds the whole application, as it always has.
        box->setWindowModality(Qt::ApplicationModal);
        box->show();
    }
}

void WidgetRecorderNotices::toast(const QString& text) {
    Toaster::shared().show(text, QStringLiteral("exclamationmark.triangle.fill"), Ink::warn());
}

void WidgetRecorderNotices::showMain() {
    QWidget* window = mainWindow();
    if (!window) return;
    window->showNormal();
    window->raise();
    window->activateWindow();
}

}  // namespace lumivid
