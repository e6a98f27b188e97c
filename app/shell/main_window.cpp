#include "app/shell/main_window.h"

#include <QMenuBar>
#include <QTimer>

#include "app/library/library_view.h"
#include "app/theme/ink.h"

namespace lumivid {

QPalette MainWindow::darkPalette(const QPalette& base) {
    QPalette palette = base;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, Ink::canvas());
        palette.setColor(group, QPalette::Base, Ink::panel());
        palette.setColor(group, QPalette::AlternateBase, Ink::raised());
        palette.setColor(group, QPalette::Button, Ink::raised());
        palette.setColor(group, QPalette::ToolTipBase, Ink::raised());
        palette.setColor(group, QPalette::Highlight, Ink::accent());
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::Link, Ink::accent());
        const QColor text = group == QPalette::Disabled ? Ink::text3() : Ink::text();
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::ToolTipText, Ink::text());
        palette.setColor(group, QPalette::PlaceholderText, Ink::text3());
    }
    return palette;
}

MainWindow::MainWindow(Library& library, Navigation& navigation, RecorderControls& recorder, QMenu* trayMenu,
                       EditorFactory editors, RootView::Sheets sheets, MainMenu::Actions menuActions, QWidget* parent)
    : QMainWindow(parent) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Lumivid"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The window and its sheets are dark whatever the desktop's look.
    setAttribute(Qt::WA_WindowPropagation);
    setPalette(darkPalette(palette()));
    setMinimumSize(smallestSize);
    resize(defaultSize);
    root_ = new RootView(library, navigation, std::move(editors), std::move(sheets), this);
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

}  // namespace lumivid
