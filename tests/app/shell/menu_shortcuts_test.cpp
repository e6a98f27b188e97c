/*
 * Tests that walk the main window's menus the way a person opens them and gather every visible
 * item that has a shortcut, keyed by its keys. The first test checks that each key sequence sits
 * on exactly one item, and that typing it into the window sends a shortcut event to that item;
 * ShortcutCatcher stops the event, so the item's action never runs. The second puts a question
 * sheet over the window and checks that Ctrl+Q still reaches its item while Ctrl+, does not. The
 * third saves pictures of each menu-bar menu, the tray menu and a reel card's context menu.
 */
#include <QAction>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QShortcutEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "app/library/library_view.h"
#include "app/library/reel_card.h"
#include "app/shell/main_window.h"
#include "app/shell/root_view.h"
#include "app/shell/tray_menu.h"
#include "app/theme/alert_view.h"
#include "app/theme/sheet.h"
#include "popup_menu.h"
#include "shell/shell_fixture.h"
#include "shell_support.h"

namespace lumivid {
namespace {

// The path joins menu titles and item texts with " › ", so a failure names the item as a person
// finds it.
struct Item {
    QString path;  // "File › Import Video…"
    QAction* action = nullptr;
};

// Every item of `menu` and its submenus that carries a shortcut, as a person sees them: the
// menu is asked to refresh as it does when it opens.
void collect(QMenu* menu, const QString& path, QMap<QString, QList<Item>>& byKeys) {
    // Emitting aboutToShow runs whatever the menu does on opening, so items that are filled in or
    // hidden at that moment are seen as a person sees them.
    emit menu->aboutToShow();
    for (QAction* action : menu->actions()) {
        // Separators and hidden items are skipped, because their shortcuts are not what a person
        // is offered.
        if (action->isSeparator() || !action->isVisible()) continue;
        const QString itemPath = path + QStringLiteral(" › ") + action->text();
        // Submenus are walked with their own path, so nested items are keyed too.
        if (action->menu() != nullptr) collect(action->menu(), itemPath, byKeys);
        // PortableText gives the same spelling on every platform, such as "Ctrl+Q". Items that
        // share keys append to the same list, which the test then reports; an action with two
        // sequences lands under both.
        for (const QKeySequence& keys : action->shortcuts())
            byKeys[keys.toString(QKeySequence::PortableText)].append({itemPath, action});
    }
}

// What the shortcut machinery hands an item when its keys are typed; the item's own work is
// held back, so the walk neither quits nor opens windows.
class ShortcutCatcher : public QObject {
public:
    // Only Shortcut events are taken, and returning true ends them here, so the action is never
    // triggered. The filter is only installed on actions, so watched can be cast to QAction.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Shortcut) return false;
        reached.append(static_cast<QAction*>(watched));
        // This stays true once any event reached was ambiguous, that is, once the keys matched
        // more than one shortcut.
        ambiguous = ambiguous || static_cast<QShortcutEvent*>(event)->isAmbiguous();
        return true;
    }
    QList<QAction*> reached;
    bool ambiguous = false;
};

TEST(LumividAppMenus, EveryShortcutIsOnOneItemAndTypingItReachesThatItem) {
    test::ShellHarness shell;
    shell.writeReel("2026-12-14", "Demo");
    shell.app().start();
    test::settle(3);
    MainWindow* window = shell.app().mainWindow();
    ASSERT_NE(window, nullptr);
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    test::settle(3);

    // Recording and idle show different items; both are walked.
    for (const bool recording : {false, true}) {
        // The phase is set before the walk because recording and idle show different items.
        shell.recorder().set(recording ? RecorderControls::Phase::recording : RecorderControls::Phase::idle);
        QMap<QString, QList<Item>> byKeys;
        for (QAction* top : window->menuBar()->actions())
            if (top->menu() != nullptr) collect(top->menu(), top->text().remove(u'&'), byKeys);
        // This guards against a walk that found nothing, which would otherwise pass the loop below
        // without checking anything.
        ASSERT_TRUE(byKeys.contains(QStringLiteral("Ctrl+Q")));

        for (auto it = byKeys.cbegin(); it != byKeys.cend(); ++it) {
            QStringList paths;
            for (const Item& item : it.value()) paths << item.path;
            // For a shared key, the message lists every path that carries it.
            EXPECT_EQ(it.value().size(), 1) << it.key().toStdString() << " is on " << paths.join(", ").toStdString();

            ShortcutCatcher catcher;
            // Every item under the key is watched, so a reach to any of them is counted.
            for (const Item& item : it.value()) item.action->installEventFilter(&catcher);
            const QKeySequence keys = QKeySequence::fromString(it.key(), QKeySequence::PortableText);
            // Only the sequence's first combination is typed, as a single key click with its
            // modifiers.
            const QKeyCombination combination = keys[0];
            QTest::keyClick(window, combination.key(), combination.keyboardModifiers());
            EXPECT_FALSE(catcher.ambiguous) << it.key().toStdString();
            // This is an ASSERT because the next line reads front(), which needs exactly one
            // reach.
            ASSERT_EQ(catcher.reached.size(), 1) << it.key().toStdString() << " typed into the window";
            EXPECT_EQ(catcher.reached.front(), it.value().front().action) << it.key().toStdString();
        }
    }
}

// Ctrl+Q quits whatever question is asked over the window: a sheet refuses the window's own
// shortcuts, and Quit is not one of them. Other items stay refused while a sheet is up.
TEST(LumividAppMenus, CtrlQReachesQuitWhileAQuestionIsAskedOverTheWindow) {
    test::ShellHarness shell;
    shell.app().start();
    test::settle(3);
    MainWindow* window = shell.app().mainWindow();
    ASSERT_NE(window, nullptr);
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    test::settle(3);
    QMap<QString, QList<Item>> byKeys;
    for (QAction* top : window->menuBar()->actions())
        if (top->menu() != nullptr) collect(top->menu(), top->text().remove(u'&'), byKeys);
    const struct {
        const char* keys;
        bool reached;
    } cases[] = {
        {"Ctrl+Q", true},
        {"Ctrl+,", false},
    };
    AlertView* question =
        AlertView::ask(QStringLiteral("Recover unsaved edits?"),
                       QStringLiteral("Lumivid couldn’t save your last edits to “Demo”. It kept a copy."),
                       QStringLiteral("Recover"), QStringLiteral("Discard"), window);
    ASSERT_NE(question, nullptr);
    test::settle(3);
    ASSERT_NE(Sheet::topSheet(window), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        ASSERT_TRUE(byKeys.contains(QString::fromUtf8(c.keys)));
        ShortcutCatcher catcher;
        QAction* item = byKeys.value(QString::fromUtf8(c.keys)).front().action;
        item->installEventFilter(&catcher);
        const QKeyCombination combination = QKeySequence::fromString(QString::fromUtf8(c.keys))[0];
        // Keys go where typing would land, which is the focus widget while the sheet is up, or the
        // window if nothing has focus.
        QWidget* focus = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window;
        QTest::keyClick(focus, combination.key(), combination.keyboardModifiers());
        EXPECT_EQ(catcher.reached.size(), c.reached ? 1 : 0);
        // The filter is removed because the catcher is local to this loop pass and the item
        // outlives it.
        item->removeEventFilter(&catcher);
    }
}

// Pictures for a person to look at: each menu open with the pointer on one item, and the
// window with its menu bar.
TEST(LumividAppMenus, PicturesOfEveryMenu) {
    test::ShellHarness shell;
    const Project reel = shell.writeReel("2026-12-14", "Onboarding walkthrough");
    shell.library().scans().reload();
    shell.app().start();
    test::settle(3);
    MainWindow* window = shell.app().mainWindow();
    ASSERT_NE(window, nullptr);
    window->show();
    test::settle(3);
    test::saveShot(window, "menu-bar");

    // The lambda opens the menu at (40, 40), marks the enabled item at index hovered, clamped to
    // the last one (hovered 1 in a one-item menu gives min(1, 0) = 0), saves a picture and closes
    // the menu.
    const auto picture = [](QMenu* menu, int hovered, const QString& name) {
        menu->popup(QPoint(40, 40));
        test::settle(3);
        QList<QAction*> items;
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->isEnabled()) items << action;
        // An ASSERT inside the lambda returns only from the lambda, so the remaining menus are
        // still pictured.
        ASSERT_FALSE(items.isEmpty()) << name.toStdString();
        menu->setActiveAction(items.at(std::min<qsizetype>(hovered, items.size() - 1)));
        test::saveShot(menu, name);
        menu->close();
        test::settle(3);
    };
    for (QAction* top : window->menuBar()->actions()) {
        if (top->menu() == nullptr) continue;
        picture(top->menu(), 1, QStringLiteral("menu-") + top->text().remove(u'&').toLower());
    }
    picture(&shell.app().trayMenu(), 0, QStringLiteral("menu-tray"));

    LibraryView* library = window->rootView()->libraryView();
    // The card appears only after the library has loaded the reel, so the test waits for it for up
    // to 30 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return library->card(reel.folder()) != nullptr; }, 30000));
    ReelCard* card = library->card(reel.folder());
    const QPoint at(20, 20);
    // A mouse context-menu event at (20, 20) inside the card, with its global point mapped, opens
    // the card's menu as a right click would; test::openMenu then finds that menu.
    QContextMenuEvent press(QContextMenuEvent::Mouse, at, card->mapToGlobal(at));
    QApplication::sendEvent(card, &press);
    QMenu* cardMenu = test::openMenu();
    ASSERT_NE(cardMenu, nullptr);
    cardMenu->setActiveAction(cardMenu->actions().constLast());
    test::settle(3);
    test::saveShot(cardMenu, QStringLiteral("menu-reel-card"));
    test::dismissOpenMenu();
}

}  // namespace
}  // namespace lumivid
