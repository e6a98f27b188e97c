/*
 * Builds the recorder's menu from the present state of the recorder and the library. Every signal
 * that could change an item, and each opening of the menu, calls rebuild, which clears the menu
 * and adds its items again. Items either call the recorder, move the navigation and show the main
 * window through WindowOpener, or call the caller's Actions.
 */
#include "app/shell/tray_menu.h"

#include "app/library_model/library.h"
#include "app/library_model/reel_list.h"
#include "app/shell/navigation.h"
#include "app/shell/recorder_controls.h"
#include "app/shell/window_opener.h"
#include "core/model/time_format.h"

namespace lumivid {

namespace {

// The menu shows the shortcut beside the item but leaves the key to the main window's menu,
// so one key never has two owners.
void showShortcut(QAction* action, const QKeySequence& keys, TrayMenu::Keys shown) {
    // With leftToWindowMenus the item gets no key at all, only its text.
    if (shown != TrayMenu::Keys::shown) return;
    action->setShortcut(keys);
    // A widget shortcut fires only while this menu has focus, so the key never competes with the
    // main window's own.
    action->setShortcutContext(Qt::WidgetShortcut);
}

}  // namespace

TrayMenu::TrayMenu(RecorderControls& recorder, Library& library, Navigation& navigation, Actions actions,
                   QWidget* parent, Keys keys)
    : QMenu(parent),
      recorder_(recorder),
      library_(library),
      navigation_(navigation),
      actions_(std::move(actions)),
      keys_(keys) {
    setTitle(tr("Recorder"));
    setObjectName(QStringLiteral("trayMenu"));
    connect(&recorder_, &RecorderControls::changed, this, &TrayMenu::rebuild);
    const ReelList& reels = library_.reels();
    connect(&reels, &ReelList::listChanged, this, &TrayMenu::rebuild);
    // Of the reels' own changes only the newest reel's name shows here.
    connect(&reels, &ReelList::reelChanged, this, [this, &reels](const std::filesystem::path& folder) {
        if (!reels.projects().empty() && reels.projects().front().folder() == folder) rebuild();
    });
    // Rebuilt again as the menu opens, so the status line shows the elapsed time of that moment.
    connect(this, &QMenu::aboutToShow, this, &TrayMenu::rebuild);
    rebuild();
}

QString TrayMenu::statusLine(bool paused, double elapsed) {
    return (paused ? tr("Paused") : tr("Recording")) + QStringLiteral(" · ") +
           QString::fromStdString(formatTime(elapsed));
}

void TrayMenu::rebuild() {
    clear();
    if (recorder_.phase() == RecorderControls::Phase::recording) {
        // Disabled: the line only reports and has nothing to do.
        addAction(statusLine(recorder_.isPaused(), recorder_.elapsed()))->setEnabled(false);
        addAction(recorder_.isPaused() ? tr("Resume") : tr("Pause"), &recorder_, &RecorderControls::togglePause);
        showShortcut(addAction(tr("Stop Recording"), &recorder_, &RecorderControls::stop),
                     QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R), keys_);
    } else {
        showShortcut(addAction(tr("New Recording…"), &recorder_, &RecorderControls::openBar),
                     QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R), keys_);
    }
    addAction(tr("Open Library"), this, [this] {
        // Clearing the open project sends the main window back to the library.
        navigation_.setOpenProject(std::nullopt);
        WindowOpener::showMain();
    });
    if (!library_.reels().projects().empty()) {
        // The reel as it was when the menu was built.
        const Project newest = library_.reels().projects().front();
        const QString name = QString::fromStdString(newest.info().name);
        addAction(tr("Edit “%1”").arg(name), this, [this, newest] {
            navigation_.setOpenProject(newest);
            WindowOpener::showMain();
        });
    }
    addSeparator();
    addAction(tr("Settings…"), this, [this] {
        // An unset callback makes the item do nothing.
        if (actions_.openSettings) actions_.openSettings();
    });
    showShortcut(addAction(tr("Quit Lumivid"), this,
                           [this] {
                               if (actions_.quit) actions_.quit();
                           }),
                 QKeySequence(Qt::CTRL | Qt::Key_Q), keys_);
}

QStringList TrayMenu::itemTexts() const {
    QStringList texts;
    // Each separator is written as "-", so a test can check where it falls.
    for (const QAction* action : actions()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

QAction* TrayMenu::item(const QString& text) const {
    // The first item with exactly this text, or null when none has it.
    for (QAction* action : actions())
        if (action->text() == text) return action;
    return nullptr;
}

}  // namespace lumivid
