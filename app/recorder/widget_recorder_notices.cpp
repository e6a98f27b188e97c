#include "app/recorder/widget_recorder_notices.h"

#include <QApplication>
#include <QMessageBox>

#include "app/polish/toaster.h"
#include "app/theme/ink.h"

namespace lumivid {

void WidgetRecorderNotices::alert(const QString& title, const QString& text) {
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setText(title);
    box.setInformativeText(text);
    box.exec();
}

void WidgetRecorderNotices::toast(const QString& text) {
    Toaster::shared().show(text, QStringLiteral("exclamationmark.triangle.fill"), Ink::warn());
}

void WidgetRecorderNotices::showMain() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("main")) {
            window->showNormal();
            window->raise();
            window->activateWindow();
            return;
        }
    }
}

}  // namespace lumivid
