/*
 * Tests WindowHost's windows kept by key, Pivora's start and brand colours, BrandStore and the
 * check-for-updates action. All of these keep static, process-wide state, and these tests share
 * it. So each test leaves that state as it found it: closing the windows it opened and putting
 * back the BrandStore colours it changed.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>

#include "pivora/brand_store.h"
#include "pivora/pivora.h"
#include "pivora/updater.h"
#include "pivora/window_host.h"

namespace pivora {
namespace {

// The factory counts its calls to prove two things: show() on a key whose window is open reuses
// that window, and show() after close() builds a new one.
TEST(WindowHostTest, ShowingTwiceBringsTheSameWindowForward) {
    int built = 0;
    const auto content = [&built] {
        ++built;
        return new QLabel("content");
    };
    WindowHost::show("test-window", "Test", QSize(420, 0), content);
    QWidget* first = WindowHost::window("test-window");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), "Test");
    // Only the width of the requested QSize(420, 0) is checked.
    EXPECT_EQ(first->width(), 420);
    EXPECT_TRUE(first->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    WindowHost::show("test-window", "Test", QSize(420, 0), content);
    EXPECT_EQ(WindowHost::window("test-window"), first);
    EXPECT_EQ(built, 1);

    WindowHost::close("test-window");
    EXPECT_FALSE(first->isVisible());
    // close() hides the window but keeps the key mapped to it, so window() still returns the old
    // pointer until the next show() replaces it.
    EXPECT_EQ(WindowHost::window("test-window"), first) << "a closed window stays registered";
    WindowHost::show("test-window", "Test", QSize(420, 0), content);
    EXPECT_NE(WindowHost::window("test-window"), first) << "a fresh window after closing";
    // The factory ran once for the first show and once after the close, so built is 2.
    EXPECT_EQ(built, 2);
    WindowHost::close("test-window");
    // Closing a key that was never shown is expected to return quietly.
    WindowHost::close("never-shown");
}

TEST(PivoraTest, OnlyTheFirstStartCountsAndKeepsTheBrand) {
    const QList<QColor> defaults = Pivora::brand();
    ASSERT_EQ(defaults.size(), 2);
    EXPECT_EQ(defaults[0], defaults[1]);
    const QList<QColor> three{Qt::red, Qt::green, Qt::blue};
    Pivora::start(three);
    EXPECT_EQ(Pivora::brand(), three);
    // Only the first start keeps its colours, so the single yellow is ignored and brand() stays
    // red, green, blue.
    Pivora::start({Qt::yellow});
    EXPECT_EQ(Pivora::brand(), three) << "a second start changes nothing";
    // A test program has no app-info.json beside it: no feed, so the updater stays inert.
    EXPECT_FALSE(Pivora::updater().feedURL().has_value());
    EXPECT_EQ(Pivora::updater().phase(), Updater::Phase::idle());
}

TEST(BrandStoreTest, KeepsTwoOrMoreUsesOneTwiceAndIgnoresNone) {
    const QList<QColor> before = BrandStore::colors();
    // An empty list is ignored, one colour is stored twice, and two or more are stored as given.
    BrandStore::keep({});
    EXPECT_EQ(BrandStore::colors(), before);
    BrandStore::keep({Qt::magenta});
    EXPECT_EQ(BrandStore::colors(), (QList<QColor>{Qt::magenta, Qt::magenta}));
    BrandStore::keep({Qt::red, Qt::green, Qt::blue});
    EXPECT_EQ(BrandStore::colors(), (QList<QColor>{Qt::red, Qt::green, Qt::blue}));
    // colors() hands out a writable reference, so assigning to it puts back the colours from
    // before this test for the tests that follow.
    BrandStore::colors() = before;
}

TEST(PivoraTest, CheckForUpdatesIsAnActionWithTheEllipsis) {
    QObject owner;
    QAction* action = PivoraCommands::checkForUpdatesAction(&owner);
    EXPECT_EQ(action->text(), "Check for Updates…");
    EXPECT_TRUE(action->shortcut().isEmpty());
    EXPECT_EQ(action->parent(), &owner);
    // This test program has no feed address: nothing to check against, so the command is off
    // and leads to no failure.
    EXPECT_FALSE(action->isEnabled());
    // None left open by a test before (a closed window stays registered, hidden).
    WindowHost::close("update");
    // Triggering an action that is off must open no visible update window and must not drive the
    // updater into its failed phase.
    action->trigger();
    // Lets any queued work started by the trigger run before the window and phase are checked.
    QApplication::processEvents();
    const QWidget* window = WindowHost::window("update");
    // The window may be missing or still registered but hidden after the close above.
    EXPECT_TRUE(window == nullptr || !window->isVisible());
    EXPECT_NE(Pivora::updater().phase().kind, Updater::Phase::Kind::failed);
}

}  // namespace
}  // namespace pivora
