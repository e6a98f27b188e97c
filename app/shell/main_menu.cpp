/*
 * Builds the main window's menu bar once, in the constructor: each menu item either calls one of
 * the handed-in Actions, acts on the reel actions or navigation, or toggles the recorder. The
 * record item's text follows the recorder's phase through its changed signal. action() looks up an
 * item afterwards by its visible text.
 */
#include "app/shell/main_menu.h"

#include <QMenu>
#include <QMenuBar>

#include "app/library/reel_actions.h"
#include "app/shell/navigation.h"
#include "app/shell/recorder_controls.h"
#include "app/shell/window_opener.h"

namespace lumivid {

namespace {

// Any Actions member may be left empty; calling an empty std::function would throw, so an unset
// action does nothing instead.
void runIfSet(const std::function<void()>& action) {
    if (action) action();
}

}  // namespace

// Parented to the bar, so the menu object lives exactly as long as the bar it fills.
MainMenu::MainMenu(QMenuBar& bar, RecorderControls& recorder, Navigation& navigation, ReelActions& reelActions,
                   QMenu* trayMenu, Actions actions, QWidget* window)
    : QObject(&bar), recorder_(recorder), navigation_(navigation), reelActions_(reelActions), bar_(bar) {
    QMenu* app = bar.addMenu(tr("&Lumivid"));
    app->addAction(tr("About Lumivid"), this, [about = actions.about] { runIfSet(about); });
    // The kit makes the action itself, with the Lumivid menu as its parent; without the updater
    // the item is left out.
    if (actions.checkForUpdates) app->addAction(actions.checkForUpdates(app));
    app->addSeparator();
    QAction* settings = app->addAction(tr("Settings…"), this, [open = actions.openSettings] { runIfSet(open); });
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    app->addSeparator();
    QAction* quit = app->addAction(tr("Quit Lumivid"), this, [quit = actions.quit] { runIfSet(quit); });
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The application's, not the window's: a question asked over the window (a sheet, "Recover
    // unsaved edits?" at start among them) lets it through, and the quit leaves such a question
    // unanswered, as Cancel would.
    quit->setShortcutContext(Qt::ApplicationShortcut);

    QMenu* file = bar.addMenu(tr("&File"));
    // Made with no text: followRecorder() at the end of the constructor gives it its first label.
    record_ = file->addAction(QString(), this, [this] { toggleRecorder(recorder_); });
    record_->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R));
    QAction* import =
        file->addAction(tr("Import Video…"), this, [this, window] { reelActions_.chooseAndImport(window); });
    import->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
    file->addSeparator();
    QAction* showLibrary = file->addAction(tr("Show Library"), this, [this] {
        // Clearing the open project sends the main window back to the library before it is brought
        // forward.
        navigation_.setOpenProject(std::nullopt);
        WindowOpener::showMain();
    });
    showLibrary->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));

    if (trayMenu != nullptr) bar.addMenu(trayMenu);

    QMenu* help = bar.addMenu(tr("&Help"));
    help->addAction(tr("Welcome to Lumivid…"), this, [this] {
        navigation_.openWelcomeTour();
        WindowOpener::showMain();
    });
    help->addAction(tr("Screen Recording Permission…"), this, [this] {
        navigation_.setShowPermissionSheet(true);
        WindowOpener::showMain();
    });

    connect(&recorder_, &RecorderControls::changed, this, &MainMenu::followRecorder);
    // Run once by hand so the label is right before the recorder first changes.
    followRecorder();
}

void MainMenu::followRecorder() {
    record_->setText(recorder_.phase() == RecorderControls::Phase::recording ? tr("Stop Recording")
                                                                             : tr("New Recording…"));
}

// Only the items directly inside each top-level menu are searched, by exact (translated) text. The
// first match in menu-bar order wins; nullptr when there is none.
QAction* MainMenu::action(const QString& text) const {
    for (QAction* top : bar_.actions()) {
        if (top->menu() == nullptr) continue;
        for (QAction* item : top->menu()->actions())
            if (item->text() == text) return item;
    }
    return nullptr;
}

}  // namespace lumivid
