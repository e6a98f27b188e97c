// The main window opens within the screen's free area, and its bars keep their buttons inside it.

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMargins>

#include <gtest/gtest.h>

#include "app/library/library_view.h"
#include "app/library/record_button.h"
#include "app/shell/main_window.h"
#include "app/shell/root_view.h"
#include "app/theme/dark_button.h"
#include "app/theme/sheet.h"
#include "shell/shell_fixture.h"
#include "shell_support.h"

namespace lumivid {
namespace {

// The table checks MainWindow::fitWindow on its own, with no window made: each row gives a free
// area and an optional frame, and the size and smallest size it must come to.
TEST(MainWindowFit, TheWindowAndItsSmallestSizeFitTheScreensFreeArea) {
    const QSize preferred = MainWindow::defaultSize;
    const QSize smallest = MainWindow::smallestSize;
    // A window manager's frame: a title bar of 20 and borders of 1.
    const QMargins framed(1, 20, 1, 1);
    // The rows expect the frame to come off the area first. Framed, 1320 × 840 leaves 1318 × 819
    // (1320 − 1 − 1 and 840 − 20 − 1), which is the size expected there. On the 1024 × 600
    // netbook, 1022 × 579 is left, and both size and smallest size are expected to be that.
    const struct {
        const char* what;
        QRect available;
        QSize size;
        QSize minimum;
        // Left out, the frame has no margins, so unframed rows give only four values.
        QMargins frame = {};
    } cases[] = {
        {"a large screen", {0, 0, 2560, 1400}, preferred, smallest},
        {"just the default's size", {0, 0, 1320, 840}, preferred, smallest},
        {"a panel on top of a 1600 × 1000 screen", {0, 32, 1600, 968}, preferred, smallest},
        {"a 1280 × 800 laptop", {0, 0, 1280, 800}, {1280, 800}, {1100, 700}},
        {"its panel taking some height", {0, 27, 1280, 773}, {1280, 773}, {1100, 700}},
        {"a 1024 × 700 area", {0, 0, 1024, 700}, {1024, 700}, {1024, 700}},
        {"a second screen to the right", {1920, 0, 1024, 700}, {1024, 700}, {1024, 700}},
        {"smaller than the smallest both ways", {0, 0, 800, 600}, {800, 600}, {800, 600}},
        {"no screen known", {}, preferred, smallest},
        {"a large screen, framed", {0, 0, 2560, 1400}, preferred, smallest, framed},
        {"just the default's size, framed", {0, 0, 1320, 840}, {1318, 819}, smallest, framed},
        {"a 1280 × 800 laptop, framed", {0, 0, 1280, 800}, {1278, 779}, smallest, framed},
        {"a 1024 × 600 netbook, framed", {0, 0, 1024, 600}, {1022, 579}, {1022, 579}, framed},
        {"its panel taking 30 at the bottom, framed", {0, 0, 1024, 570}, {1022, 549}, {1022, 549}, framed},
        {"no screen known, framed", {}, preferred, smallest, framed},
    };
    for (const auto& c : cases) {
        // Each row passes the same preferred and smallest sizes. An empty area, as in the rows
        // with no screen known, is expected to give them back unchanged, framed or not. The row at
        // x 1920 expects the same result as the one at 0, so only the area's size counts.
        const MainWindow::Fit fit = MainWindow::fitWindow(c.available, preferred, smallest, c.frame);
        // The row's name is streamed after each check, so a mismatch names its case.
        EXPECT_EQ(fit.size, c.size) << c.what;
        EXPECT_EQ(fit.minimum, c.minimum) << c.what;
    }
}

// The window fitted to each free area: its size, its smallest size, and the library's Import
// Video and Record whole inside it. Pictures of the library at each size land in the shots folder.
TEST(MainWindowFit, TheLibrarysButtonsStayInsideTheWindowOnSmallScreens) {
    test::ShellHarness shell;
    shell.writeReel("2026-12-14", "Onboarding walkthrough");
    shell.app().start();
    shell.launchAndLoad();
    test::settle();
    MainWindow* window = shell.app().mainWindow();
    ASSERT_NE(window, nullptr);
    // This is checked before any fitTo, so it is the size the window opened at.
    EXPECT_EQ(window->size(), MainWindow::defaultSize) << "the test's screen holds the default size";
    // If a welcome sheet is up, it is rejected so that the library is what the window shows and
    // what gets pictured.
    if (Sheet* tour = window->rootView()->welcomeSheet()) tour->reject();
    test::settle();

    const struct {
        const char* what;
        QRect available;
        QSize size;
    } cases[] = {
        {"larger-than-default", {0, 0, 1600, 1000}, MainWindow::defaultSize},
        {"1280x800", {0, 0, 1280, 800}, {1280, 800}},
        {"1024x700", {0, 0, 1024, 700}, {1024, 700}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The same window is fitted to each area in turn, from the largest to the smallest; settle
        // lets the layout catch up before sizes are read.
        window->fitTo(c.available);
        test::settle();
        EXPECT_EQ(window->size(), c.size);
        // Both rectangles start at the origin, so only the minimum size's width and height are
        // compared with the area's.
        EXPECT_TRUE(QRect(QPoint(), c.available.size()).contains(QRect(QPoint(), window->minimumSize())));
        LibraryView* library = window->rootView()->libraryView();
        for (QAbstractButton* button : {static_cast<QAbstractButton*>(library->importButton()),
                                        static_cast<QAbstractButton*>(library->recordButton())}) {
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->isVisible()) << button->text().toStdString();
            // The button's rectangle is mapped into window coordinates, so being contained in
            // window->rect() means no part of it is cut off by the window's edge.
            const QRect place(button->mapTo(window, QPoint()), button->size());
            EXPECT_TRUE(window->rect().contains(place)) << button->text().toStdString() << " at " << place.x() << ","
                                                        << place.y() << " " << place.width() << "×" << place.height();
        }
        // The shots folder is made first, because saving a picture does not create folders.
        QDir().mkpath(QStringLiteral(LUMIVID_SHOTS_DIR));
        window->grab().save(QStringLiteral(LUMIVID_SHOTS_DIR "/main-window-library-") + c.what +
                            QStringLiteral(".png"));
    }
}

}  // namespace
}  // namespace lumivid
