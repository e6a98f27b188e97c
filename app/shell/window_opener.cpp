/*
 * One process-wide slot for making a main window, and a way to bring the existing one forward.
 */
#include "app/shell/window_opener.h"

#include <QApplication>
#include <QWidget>

#include "app/theme/window_requests.h"

namespace lumivid {

std::function<void()>& WindowOpener::open() {
    // A function-local static, made on first use, empty until the application stores a function.
    static std::function<void()> open;
    return open;
}

void WindowOpener::showMain() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Only the first top-level widget named "main" is brought forward.
        if (window->objectName() != u"main") continue;
        window->show();
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        raiseWindow(*window);
        window->activateWindow();
        return;
    }
    // With no main window and no function stored, nothing happens.
    if (open()) open()();
}

}  // namespace lumivid
