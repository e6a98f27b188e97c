// Every sheet of the main window sits on it, centred, and holds it while it is up.

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "app/library/empty_library_view.h"
#include "app/polish/clock.h"
#include "app/polish/manual_clock.h"
#include "app/library/library_view.h"
#include "app/library/rename_sheet.h"
#include "app/shell/main_window.h"
#include "app/shell/root_view.h"
#include "app/theme/alert_view.h"
#include "app/theme/sheet.h"
#include "app/theme/tally_light.h"
#include "app/welcome/reel_welcome_view.h"
#include "app/welcome/welcome_flow.h"
#include "shell/shell_fixture.h"
#include "shell_support.h"

namespace lumivid {
namespace {

TEST(SheetsOnTheMainWindow, EachIsCentredOnTheWindowAndRefusesAClickBehind) {
    // Each case pairs a name with a function that opens one sheet on the already started window
    // and returns that sheet, or null when it did not come up.
    const struct {
        const char* what;
        std::function<Sheet*(test::ShellHarness&, MainWindow&)> open;
    } cases[] = {
        {"welcome-tour-first-run",
         [](test::ShellHarness&, MainWindow& window) { return window.rootView()->welcomeSheet(); }},
        {"permission-sheet",
         [](test::ShellHarness& shell, MainWindow& window) {
             // The permission sheet follows the navigation flag, so settling lets the root view
             // react before the sheet is asked for.
             shell.navigation().setShowPermissionSheet(true);
             test::settle();
             return window.rootView()->permissionSheet();
         }},
        {"rename-sheet",
         [](test::ShellHarness& shell, MainWindow& window) -> Sheet* {
             // front() is the one reel the loop writes before each case, so the library is never
             // empty here.
             window.rootView()->libraryView()->beginRename(shell.library().reels().projects().front());
             return window.rootView()->libraryView()->renameSheet();
         }},
        {"alert",
         [](test::ShellHarness&, MainWindow& window) -> Sheet* {
             AlertView* alert = AlertView::present(QStringLiteral("Recording couldn’t start"),
                                                   QStringLiteral("The screen is busy."), &window);
             // present() puts the alert inside a Sheet, which is its parent widget; the cast
             // yields null otherwise, and the loop's assertion then fails.
             return qobject_cast<Sheet*>(alert->parentWidget());
         }},
        {"recovery-question",
         [](test::ShellHarness& shell, MainWindow& window) -> Sheet* {
             // The recovery copy is the saved reel with only its aspect ratio changed to square,
             // so the copy differs from what is on disk.
             const Project reel = shell.library().reels().projects().front();
             ProjectInfo edited = reel.info();
             edited.settings.aspect = AspectRatio::square;
             EXPECT_TRUE(shell.recoveryCopies().write(reel, *edited.encodeFile()));
             shell.navigation().setOpenProject(reel);
             // Asked once the copy was read off the main thread.
             EXPECT_TRUE(QTest::qWaitFor([&] { return window.rootView()->recoveryAlert() != nullptr; }));
             AlertView* alert = window.rootView()->recoveryAlert();
             // A timed-out wait leaves the alert null, and null is returned so the loop's
             // assertion stops the case instead of dereferencing it.
             return alert != nullptr ? qobject_cast<Sheet*>(alert->parentWidget()) : nullptr;
         }},
    };
    // A fresh harness per case keeps any sheet left from one case out of the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::ShellHarness shell;
        shell.writeReel("2026-12-14", "Demo");
        shell.app().start();
        // A first run: the tour comes up over the new window once the library is read.
        shell.launchAndLoad();
        test::settle();
        MainWindow* window = shell.app().mainWindow();
        ASSERT_NE(window, nullptr);
        window->move(173, 61);
        test::settle();
        // Every other case first dismisses the first-run tour, so the sheet it opens becomes the
        // top one.
        if (std::string(c.what) != "welcome-tour-first-run") {
            if (Sheet* tour = window->rootView()->welcomeSheet()) tour->reject();
            test::settle();
        }
        Sheet* sheet = c.open(shell, *window);
        test::settle();
        ASSERT_NE(sheet, nullptr);
        // topSheet must report the sheet just opened, not one still underneath it.
        EXPECT_EQ(Sheet::topSheet(window), sheet);
        EXPECT_EQ(sheet->geometry(), window->rect()) << "the whole window is dimmed";

        const QRect panel = sheet->panelGeometry();
        const QPoint panelCentre = window->mapToGlobal(panel.center());
        const QPoint windowCentre = window->mapToGlobal(window->rect().center());
        // A pixel of slack absorbs integer rounding, since QRect::center() halves odd sizes
        // downward.
        EXPECT_LE(std::abs(panelCentre.x() - windowCentre.x()), 1) << panelCentre.x() << " vs " << windowCentre.x();
        EXPECT_LE(std::abs(panelCentre.y() - windowCentre.y()), 1) << panelCentre.y() << " vs " << windowCentre.y();

        // The library's Import button sits behind every sheet.
        int imports = 0;
        QAbstractButton* import = nullptr;
        // Only a visible button counts, and the last visible match is the one kept.
        for (auto* button : window->rootView()->libraryView()->findChildren<QAbstractButton*>())
            if (button->text() == QStringLiteral("Import Video") && button->isVisible()) import = button;
        ASSERT_NE(import, nullptr);
        QObject::connect(import, &QAbstractButton::clicked, [&] { ++imports; });
        // The click lands at the button's centre, which the full-window sheet covers, so the
        // handler must never run.
        QTest::mouseClick(import, Qt::LeftButton);
        EXPECT_EQ(imports, 0) << "a click behind the sheet went through";

        QDir().mkpath(QStringLiteral(LUMIVID_SHOTS_DIR));
        // One screenshot per case, named after the case, so each sheet's look can be inspected.
        window->grab().save(QStringLiteral(LUMIVID_SHOTS_DIR "/main-window-") + c.what + QStringLiteral(".png"));
        // Closing the sheet before the harness goes out of scope ends each case with no sheet up.
        sheet->reject();
        test::settle();
    }
}

// On a first run over an empty library the tour covers the library's lit light, glow and all,
// on every page: the window shows the same pixels there with the light lit or put away.
TEST(SheetsOnTheMainWindow, TheEmptyLibrarysLightStaysUnderTheWelcomeTour) {
    // The animations stand still between the two pictures of a page, the light's breath too.
    ManualClock clock;
    ScopedAnimationClock scope(clock);
    test::ShellHarness shell;
    shell.app().start();
    shell.launchAndLoad();
    test::settle();
    MainWindow* window = shell.app().mainWindow();
    ASSERT_NE(window, nullptr);
    Sheet* tour = window->rootView()->welcomeSheet();
    ASSERT_NE(tour, nullptr);
    auto* light = window->rootView()->libraryView()->emptyView()->findChild<TallyLight*>();
    ASSERT_NE(light, nullptr);
    ASSERT_TRUE(light->isOn());
    auto* flow = tour->findChild<WelcomeFlow*>();
    ASSERT_NE(flow, nullptr);
    // The glow reaches past the light's own bounds by this margin, so the compared region grows by
    // it on every side.
    const int margin = int(light->glowMargin());
    const QRect around =
        QRect(light->mapTo(window, QPoint(0, 0)), light->size()).adjusted(-margin, -margin, margin, margin);
    // If the panel left part of the glow uncovered, the pixel comparison below would see the light
    // at the panel's edge.
    ASSERT_TRUE(tour->panelGeometry().contains(around)) << "the tour's panel lies over the light";
    for (int page = 0; page < flow->pageCount(); ++page) {
        SCOPED_TRACE(page + 1);
        flow->setIndex(page);
        // Advancing 5000 ms lets the page change finish; the manual clock then stays put, so both
        // grabs see the same frame.
        clock.advance(5000);
        test::settle();
        const QImage lit = window->grab().toImage();
        light->hide();
        test::settle();
        const QImage away = window->grab().toImage();
        light->show();
        test::settle();
        // Grabs are in device pixels, so the logical rectangle is scaled; at ratio 2 a 40×40
        // region becomes 80×80 pixels.
        const qreal scale = lit.devicePixelRatio();
        const QRect pixels(around.topLeft() * scale, around.size() * scale);
        EXPECT_EQ(lit.copy(pixels), away.copy(pixels)) << "something of the light shows over the tour";
        // Page index 3 is the fourth page, hence the file's page-4 name.
        if (page == 3) {
            QDir().mkpath(QStringLiteral(LUMIVID_SHOTS_DIR));
            lit.save(QStringLiteral(LUMIVID_SHOTS_DIR "/welcome-tour-over-empty-library-page-4.png"));
        }
    }
    // Rejecting the tour closes it before the harness is torn down.
    tour->reject();
    test::settle();
}

}  // namespace
}  // namespace lumivid
