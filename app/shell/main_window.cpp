#include "app/shell/main_window.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include "app/library/library_view.h"
#include "app/theme/app_look.h"

namespace lumivid {

QPalette MainWindow::darkPalette(const QPalette& base) { return AppLook::darkPalette(base); }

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
    setMinimumSize(smallestSize);
    resize(defaultSize);
    root_ = new RootView(library, navigation, toaster, settings, std::move(editors), std::move(sheets), this);
    setCentralWidget(root_);
    menu_ = new MainMenu(*menuBar(), recorder, navigation, root_->libraryView()->actions(), trayMenu,
                         std::move(menuActions), this);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (sheetsPresented_) return;
    sheetsPresented_ = true;
    // Sheets asked for before the window existed come up over it once it is on screen.
    QTimer::singleShot(0, root_, &RootView::presentSheets);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!root_->leaveEditor([self = QPointer<MainWindow>(this)] {
            if (self) self->close();
        })) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

}  // namespace lumivid
