/*
 * Tests the welcome tour: a ReelWelcomeView wrapping a five-page WelcomeFlow, kept in step with a
 * Navigation object. The tour writes its finish keys to a SettingsStore and reads screen access
 * from a fake backend. The fixture starts with access refused and drives every animation from a
 * ManualClock, so settle() is what moves transitions, entrances and digit rolls along by advancing
 * that clock and processing events. openTour builds the view from the navigation's current step
 * and links the two both ways. Separate tests cover each page's hero on its own, the permission
 * page per desktop session, the keys page per bound key, and the order of finish signals.
 */
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/library/permission_hero.h"
#include "app/library/permission_steps.h"
#include "app/library_model/screen_access_model.h"
#include "app/polish/manual_clock.h"
#include "app/settings/settings_store.h"
#include "app/shell/navigation.h"
#include "app/theme/click_sequence_guard.h"
#include "app/theme/dark_button.h"
#include "app/theme/failure_note.h"
#include "app/theme/key_cap.h"
#include "app/theme/numeric_text.h"
#include "app/welcome/hero_frame.h"
#include "app/welcome/hero_keys.h"
#include "app/welcome/hero_looks.h"
#include "app/welcome/hero_permission.h"
#include "app/welcome/hero_storyboard.h"
#include "app/welcome/page_dots.h"
#include "app/welcome/reel_welcome_view.h"
#include "app/welcome/welcome_flow.h"
#include "platform/screen/fake_screen_access.h"
#include "focus_walk.h"
#include "shell_support.h"
#include "window_clicks.h"

namespace lumivid {
namespace {

using test::IsolatedSettings;

// LUMIVID_REDUCED_MOTION for the life of the guard.
class MotionSetting {
public:
    // Writes "1" or "0" on construction. The destructor always writes "0" rather than restoring an
    // earlier value, so the setting ends as not reduced.
    explicit MotionSetting(bool reduced) { qputenv("LUMIVID_REDUCED_MOTION", reduced ? "1" : "0"); }
    ~MotionSetting() { qputenv("LUMIVID_REDUCED_MOTION", "0"); }
};

std::vector<WelcomePage> plainPages(int count) {
    std::vector<WelcomePage> pages;
    // Each page gets "L<i>" and "T<i>", the text "M" and an empty last field, so pages differ only
    // by their index.
    for (int i = 0; i < count; ++i) pages.push_back({QString("L%1").arg(i), QString("T%1").arg(i), "M", {}});
    return pages;
}

class WelcomeTest : public ::testing::Test {
protected:
    // Access is refused and the model refreshed before any test runs, so every tour starts without
    // screen access unless a test grants it.
    WelcomeTest() : screen(std::make_shared<FakeScreenAccess>()), access(screen) {
        screen->allowed = false;
        access.refreshScreenAccess();
    }

    // The tour of a session with a display, unless told otherwise.
    std::unique_ptr<ReelWelcomeView> openTour(const DesktopAccess& desktop = {}) {
        // The step is read after the tour is opened, so the view starts on whatever page the
        // opener leaves in navigation.
        navigation.openWelcomeTour();
        auto view = std::make_unique<ReelWelcomeView>(navigation.welcomeStep(), access, store,
                                                      HeroPermission::Actions{}, desktop);
        // Links view and navigation: page turns write the step, and outside writes of the step
        // move the view, as tests below check.
        navigation.follow(*view);
        view->show();
        // Activating and focusing the view, then processing events, lets key clicks and tab walks
        // reach it.
        view->activateWindow();
        view->setFocus();
        QApplication::processEvents();
        return view;
    }
    // Three seconds by default, which the tests treat as enough for transitions and entrances to
    // finish, since every animation runs on the manual clock.
    void settle(std::int64_t ms = 3000) {
        clock.advance(ms);
        QApplication::processEvents();
    }

    // Members are built in declaration order. The isolated settings come before the store, and the
    // clock comes before the scope that routes animations to it, which is destroyed first.
    IsolatedSettings settings;
    SettingsStore store;
    ManualClock clock;
    ScopedAnimationClock scope{clock};
    std::shared_ptr<FakeScreenAccess> screen;
    ScreenAccessModel access;
    Navigation navigation;
};

TEST_F(WelcomeTest, FirstPageHasNoBackAndCountsOneOfFive) {
    auto view = openTour();
    WelcomeFlow* flow = view->flow();
    // The flow has a fixed 580 by 486 size; the hero tests below use the same 580 width.
    EXPECT_EQ(flow->size(), QSize(580, 486));
    EXPECT_EQ(flow->counterText(), "01 / 05");
    EXPECT_FALSE(flow->backButton()->isVisible());
    EXPECT_EQ(flow->mainButton()->text(), "Continue");
    // Skip is fully visible on the first page; the next test expects it at 0 on the last.
    EXPECT_DOUBLE_EQ(flow->skipOpacity(), 1.0);
}

TEST_F(WelcomeTest, ContinueWalksThePagesAndWritesTheStep) {
    auto view = openTour();
    WelcomeFlow* flow = view->flow();
    // Four clicks move from page 0 to page 4. The counter is the step plus one, zero-padded, so
    // step 1 reads "02 / 05".
    for (int page = 1; page < 5; ++page) {
        QTest::mouseClick(flow->mainButton(), Qt::LeftButton);
        EXPECT_EQ(navigation.welcomeStep(), page);
        EXPECT_EQ(flow->counterText(), QString::asprintf("%02d / 05", page + 1));
        EXPECT_TRUE(flow->backButton()->isVisible());
        EXPECT_TRUE(flow->forward());
    }
    EXPECT_EQ(flow->mainButton()->text(), "Start Recording");
    EXPECT_DOUBLE_EQ(flow->skipOpacity(), 0.0);
    // Back from the last page writes step 3 and marks the move as not forward.
    QTest::mouseClick(flow->backButton(), Qt::LeftButton);
    EXPECT_EQ(navigation.welcomeStep(), 3);
    EXPECT_FALSE(flow->forward());
}

// A double click on Continue turns one page; a click past the desktop's double-click interval
// turns the next.
TEST_F(WelcomeTest, ADoubleClickOnContinueTurnsOnePage) {
    auto view = openTour();
    // As the sheet the tour shows in does.
    ClickSequenceGuard::watch(view.get());
    WelcomeFlow* flow = view->flow();
    const QPoint at = flow->mainButton()->mapTo(view.get(), flow->mainButton()->rect().center());
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    // Three clicks: at ms, half an interval later, and a full interval after the first. With a 400
    // ms interval that is t, t + 200 and t + 400. The second is swallowed as part of a double
    // click, yet the third turns the page though only 200 ms after the second, so the interval is
    // not counted from the swallowed click.
    const int ms = test::clickTimeAfterQTest();
    test::clickThroughWindow(view->windowHandle(), at, ms);
    test::clickThroughWindow(view->windowHandle(), at, ms + interval / 2);
    EXPECT_EQ(navigation.welcomeStep(), 1);
    test::clickThroughWindow(view->windowHandle(), at, ms + interval);
    EXPECT_EQ(navigation.welcomeStep(), 2);
}

TEST_F(WelcomeTest, DotsJumpDirectlyAndTheCurrentDotDoesNothing) {
    auto view = openTour();
    WelcomeFlow* flow = view->flow();
    // Counts writes of the index, to show that clicking the current dot makes none.
    QSignalSpy writes(flow, &WelcomeFlow::indexWritten);
    QTest::mouseClick(flow->dots(), Qt::LeftButton, {}, flow->dots()->dotRect(0).center().toPoint());
    EXPECT_EQ(writes.count(), 0);
    QTest::mouseClick(flow->dots(), Qt::LeftButton, {}, flow->dots()->dotRect(2).center().toPoint());
    EXPECT_EQ(flow->index(), 2);
    EXPECT_TRUE(flow->forward());
    EXPECT_EQ(writes.count(), 1);
    // Indexes outside 0 to 4 are ignored, and the flow stays on page 2.
    flow->goTo(-1);
    flow->goTo(5);
    EXPECT_EQ(flow->index(), 2);
}

// Tab goes round the tour's buttons and dots, on the first page and on a later one, and each
// shows it has the keyboard; the tour's own panel is no stop of its own.
TEST_F(WelcomeTest, EveryTabStopShowsWhereTheKeyboardIs) {
    auto view = openTour();
    // The view must be the active window for the tab walk to move focus through it.
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    // Page 0 has no back button and page 2 has one, so the two walks meet different stops.
    for (const int page : {0, 2}) {
        SCOPED_TRACE(page);
        view->flow()->setIndex(page);
        settle();
        // Walks the tab order with a limit of 12 presses and expects each stop reached to show a
        // focus mark.
        test::expectEveryStopShows(test::walkTabs(*view, 12));
    }
    view->grab().save(QStringLiteral(LUMIVID_SHOTS_DIR "/welcome-keyboard.png"));
}

TEST_F(WelcomeTest, EscapeSkipsAndStoresBothKeys) {
    auto view = openTour();
    // One page in, so Escape skips from the middle of the tour.
    QTest::mouseClick(view->flow()->mainButton(), Qt::LeftButton);
    ASSERT_EQ(navigation.welcomeStep(), 1);
    QTest::keyClick(view->flow(), Qt::Key_Escape);
    EXPECT_TRUE(store.value(SettingsStore::welcomeDone));
    EXPECT_TRUE(store.value(SettingsStore::sawOnboarding));
    EXPECT_FALSE(navigation.showWelcome());
}

TEST_F(WelcomeTest, ReturnOnTheLastPageFinishesAndOnlyCloses) {
    auto view = openTour();
    // Four Returns reach the last page without writing any setting. Only the fifth, on the last
    // page, finishes the tour and writes the two keys.
    for (int i = 0; i < 4; ++i) QTest::keyClick(view->flow(), Qt::Key_Return);
    EXPECT_EQ(navigation.welcomeStep(), 4);
    EXPECT_TRUE(navigation.showWelcome());
    EXPECT_TRUE(IsolatedSettings::keys(store).isEmpty());
    QTest::keyClick(view->flow(), Qt::Key_Return);
    EXPECT_FALSE(navigation.showWelcome());
    EXPECT_EQ(navigation.welcomeStep(), 4);  // kept until an opener resets it
    EXPECT_EQ(IsolatedSettings::keys(store).size(), 2);
}

TEST_F(WelcomeTest, AnOutsideWriteOfTheStepShowsThatPage) {
    auto view = openTour();
    // Set from outside, the step moves the flow straight to page 3, with counter "04 / 05".
    navigation.setWelcomeStep(3);
    EXPECT_EQ(view->flow()->index(), 3);
    EXPECT_EQ(view->flow()->counterText(), "04 / 05");
}

TEST(WelcomeFlowSingle, ASinglePageIsTheLastPage) {
    // The finish text is passed in. With one page, the first page is also the last: no back
    // button, no skip, and the main button finishes at once.
    WelcomeFlow flow(plainPages(1), "Done");
    int finished = 0;
    QObject::connect(&flow, &WelcomeFlow::finishRequested, [&] { ++finished; });
    flow.show();
    EXPECT_FALSE(flow.backButton()->isVisible());
    EXPECT_DOUBLE_EQ(flow.skipOpacity(), 0.0);
    EXPECT_EQ(flow.mainButton()->text(), "Done");
    EXPECT_EQ(flow.counterText(), "01 / 01");
    QTest::mouseClick(flow.mainButton(), Qt::LeftButton);
    EXPECT_EQ(finished, 1);
}

TEST_F(WelcomeTest, PageChangeSlidesUnlessMotionIsReduced) {
    for (const bool reduced : {false, true}) {
        // Scoped to one loop pass: the destructor writes "0" before the next pass, and openTour
        // builds a fresh view each time.
        MotionSetting motion(reduced);
        auto view = openTour();
        WelcomeFlow* flow = view->flow();
        flow->goTo(1);
        // 60 ms into the transition the new hero is still offset to the right, unless motion is
        // reduced, in which case it sits at 0 at once.
        settle(60);
        const int x = flow->hero()->x();
        if (reduced)
            EXPECT_EQ(x, 0);
        else
            EXPECT_GT(x, 0) << "the new page comes in from the trailing edge";
        settle();
        EXPECT_EQ(flow->hero()->x(), 0);
        EXPECT_DOUBLE_EQ(flow->transitionProgress(), 1.0);
    }
}

// The counter's digits roll with a page change made in the pager and rest as the counter
// drawn still; a page set from outside shows its number at once.
TEST_F(WelcomeTest, CounterDigitsRollWithThePage) {
    MotionSetting motion(false);
    auto view = openTour();
    WelcomeFlow* flow = view->flow();
    NumericText* counter = flow->counter();
    EXPECT_EQ(counter->text(), "01 / 05");
    // Three pictures of the counter: before, 70 ms into the roll, and at rest. The rest picture
    // must equal the counter drawn still with the same text, and the mid-roll one must match
    // neither.
    const QImage first = counter->grab().toImage();
    flow->goTo(1);
    EXPECT_TRUE(counter->isChanging());
    EXPECT_EQ(counter->text(), "02 / 05");
    settle(70);
    const QImage partWay = counter->grab().toImage();
    test::saveShot(view.get(), "welcome-counter-rolling");
    settle();
    EXPECT_FALSE(counter->isChanging());
    const QImage second = counter->grab().toImage();
    counter->showText("02 / 05");
    EXPECT_EQ(counter->grab().toImage(), second);
    EXPECT_NE(partWay, first);
    EXPECT_NE(partWay, second);

    // setIndex, unlike goTo, changes the text with no roll.
    flow->setIndex(3);
    EXPECT_FALSE(counter->isChanging());
    EXPECT_EQ(counter->text(), "04 / 05");
}

TEST_F(WelcomeTest, FrameClosesInAfterItsDelayOrAtOnceWithReducedMotion) {
    {
        // Scoped so this hero is destroyed before reduced motion is turned on below.
        HeroFrame hero;
        hero.resize(580, 250);
        hero.show();
        const QRectF whole = hero.zoomFrame();
        // The frame starts at 252 by 142 and stays so until entranceDelayMs; 10 ms short of it,
        // nothing has zoomed.
        EXPECT_EQ(whole.size(), QSizeF(252, 142));
        settle(HeroFrame::entranceDelayMs - 10);
        EXPECT_FALSE(hero.zoomed());
        settle(3000);
        EXPECT_TRUE(hero.zoomed());
        // Zoomed, the frame is about 110 wide, centred 50 right of and 26 above the widget's
        // centre at (290, 125), half of 580 by 250.
        EXPECT_NEAR(hero.zoomFrame().width(), 110, 0.5);
        EXPECT_NEAR(hero.zoomFrame().center().x() - 290, 50, 0.5);
        EXPECT_NEAR(hero.zoomFrame().center().y() - 125, -26, 0.5);
    }
    // With motion reduced the frame is already zoomed on show, without any clock advance.
    MotionSetting motion(true);
    HeroFrame hero;
    hero.resize(580, 250);
    hero.show();
    EXPECT_TRUE(hero.zoomed());
    EXPECT_NEAR(hero.zoomFrame().width(), 110, 0.5);
}

TEST_F(WelcomeTest, StoryboardCardsArriveOneAfterAnother) {
    HeroStoryboard hero;
    hero.resize(580, 250);
    hero.show();
    EXPECT_EQ(hero.shown(), 0);
    // One more card appears per staggerMs, up to four; a further settle brings every card to full
    // opacity.
    for (int k = 1; k <= 4; ++k) {
        settle(HeroStoryboard::staggerMs);
        EXPECT_EQ(hero.shown(), k);
    }
    settle();
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(hero.cardOpacity(i), 1.0);
    // The setting stays reduced until the test ends, so the second storyboard shows all four cards
    // on show.
    MotionSetting motion(true);
    HeroStoryboard reduced;
    reduced.resize(580, 250);
    reduced.show();
    EXPECT_EQ(reduced.shown(), 4);
    EXPECT_DOUBLE_EQ(reduced.cardOpacity(3), 1.0);
}

TEST_F(WelcomeTest, ComingBackToTheStoryboardReplaysItsEntrance) {
    auto view = openTour();
    view->flow()->goTo(1);
    settle();
    view->flow()->goTo(0);
    settle();
    // Checked right after the turn, before any settle: coming back starts the entrance again from
    // zero cards.
    view->flow()->goTo(1);
    auto* hero = qobject_cast<HeroStoryboard*>(view->flow()->hero());
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->shown(), 0);
}

TEST_F(WelcomeTest, PermissionPageSwapsButtonsForTheNoteWhenAccessIsAllowed) {
    int requests = 0;
    // The first action counts requests. While the fake refuses, the ask button stays; once it
    // allows, the next click leaves the model with access and swaps the buttons for the note.
    HeroPermission hero(access, {[&] { ++requests; }, {}}, DesktopAccess{});
    hero.resize(580, 250);
    hero.show();
    EXPECT_TRUE(hero.askButton()->isVisible());
    EXPECT_FALSE(hero.allowedNote()->isVisible());
    QTest::mouseClick(hero.askButton(), Qt::LeftButton);
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(hero.askButton()->isVisible()) << "refused: the buttons stay";
    screen->allowed = true;
    QTest::mouseClick(hero.askButton(), Qt::LeftButton);
    EXPECT_TRUE(access.hasScreenAccess());
    EXPECT_FALSE(hero.askButton()->isVisible());
    EXPECT_TRUE(hero.allowedNote()->isVisible());
}

// Pixels that differ between two pictures of one size, in the rows from `top` to `bottom`.
int differingPixels(const QImage& a, const QImage& b, int top, int bottom) {
    // Counts rows from top up to but not including bottom, across a's full width, so both pictures
    // must be at least that large.
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    }
    return count;
}

// Each page's picture shows a hero and a text of its own; allowing screen access changes the
// permission page's hero only, not its text, dots or buttons.
TEST_F(WelcomeTest, PicturesOfEveryPage) {
    auto view = openTour();
    std::vector<QImage> pictures;
    for (int page = 0; page < 5; ++page) {
        // Each page is settled before its picture so transitions and entrances have ended.
        view->flow()->goTo(page);
        settle();
        test::saveShot(view.get(), QString("welcome-%1").arg(page + 1));
        pictures.push_back(view->grab().toImage());
    }
    // Access is granted while the last page stays open, so the next picture differs only by what
    // the allowed state changes.
    screen->allowed = true;
    access.refreshScreenAccess();
    settle();
    test::saveShot(view.get(), "welcome-5-allowed");
    const QImage allowed = view->grab().toImage();

    QWidget* hero = view->flow()->hero();
    // The hero's bottom edge in view coordinates splits each picture into a hero band above and a
    // text band below.
    const int heroBottom = hero->mapTo(view.get(), QPoint(0, hero->height())).y();
    const int height = pictures[0].height();
    ASSERT_GT(heroBottom, 0);
    ASSERT_LT(heroBottom, height);
    // Five pages give ten pairs, each compared band by band.
    for (std::size_t a = 0; a < pictures.size(); ++a) {
        for (std::size_t b = a + 1; b < pictures.size(); ++b) {
            SCOPED_TRACE("pages " + std::to_string(a + 1) + " and " + std::to_string(b + 1));
            EXPECT_GT(differingPixels(pictures[a], pictures[b], 0, heroBottom), 1000) << "the heroes";
            EXPECT_GT(differingPixels(pictures[a], pictures[b], heroBottom, height), 1000) << "the texts";
        }
    }
    EXPECT_GT(differingPixels(pictures[4], allowed, 0, heroBottom), 500) << "the note in place of the buttons";
    // Only the hero band may change when access is allowed; the text, dots and buttons below it
    // must stay pixel-identical.
    EXPECT_EQ(differingPixels(pictures[4], allowed, heroBottom, height), 0) << "nothing else changes";
}

// The last page says what is so in the session, and offers what it can do. On X11 there is
// nothing to allow: the page says so, and where the check failed its one button looks again. On
// Wayland the desktop asks: both buttons. On Wayland without the screen-sharing portal, and
// without a display, nothing can be asked: the permission sheet's words, and "Done".
TEST_F(WelcomeTest, TheLastPageOffersWhatTheSessionCanDo) {
    // The cases use a default DesktopAccess for X11 with a display. Setting display false gives
    // the no-display case, and SessionKind::wayland gives the Wayland one.
    DesktopAccess none;
    none.display = false;
    DesktopAccess wayland;
    wayland.session = SessionKind::wayland;
    const QString x11Words =
        "On X11 there is nothing to allow: any program may see the screen. Lumivid only records while the red tally "
        "light is on, and every recording stays on this computer. Editing and rendering work without it.";
    // One row per session: the expected state of the last page's buttons, its visible texts, an
    // optional note, and the name of its saved shot.
    const struct {
        const char* session;
        DesktopAccess desktop;
        bool allowed;
        bool ask;           // the button that asks (or, on X11, looks again)
        const char* askTitle;
        bool openSettings;
        bool allowedNote;
        const char* finish;
        QString title;
        QString message;
        QString note;  // what stands in place of the buttons, double asterisks for bold; empty: none
        const char* shot;
    } cases[] = {
        {"X11, allowed", DesktopAccess{}, true, false, "Check Again", false, true, "Start Recording",
         "Let Lumivid see your screen", x11Words, {}, "welcome-5-x11-allowed"},
        {"X11, the check failed", DesktopAccess{}, false, true, "Check Again", false, false, "Start Recording",
         "Let Lumivid see your screen", x11Words, {}, "welcome-5-x11-not-allowed"},
        {"Wayland with the portal", wayland, true, false, "Ask your desktop", false, true, "Start Recording",
         "Let Lumivid see your screen",
         "Your desktop asks once to allow screen recording. Lumivid only records while the red tally light is on, "
         "and everything stays on this computer. Editing and rendering work without it.",
         {}, "welcome-5-wayland"},
        {"Wayland without the portal", wayland, false, false, "Ask your desktop", false, false, "Done",
         PermissionSteps::headline(wayland, false), PermissionSteps::why(wayland, false),
         "Install **xdg-desktop-portal** with the part for your desktop (**-gnome**, **-kde** or **-wlr**), then "
         "sign out and in again.",
         "welcome-5-wayland-no-portal"},
        {"no display", none, false, false, "Check Again", false, false, "Done", "Let Lumivid see your screen",
         PermissionSteps::why(none), PermissionSteps::text(PermissionSteps::Step::noDisplay), "welcome-5-no-display"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.session);
        // The fake's answer is refreshed into the model before the tour opens, so the page is
        // built from that state.
        screen->allowed = c.allowed;
        access.refreshScreenAccess();
        auto view = openTour(c.desktop);
        // Page 4 is the last one, the permission page.
        view->flow()->goTo(4);
        settle();
        auto* hero = qobject_cast<HeroPermission*>(view->flow()->hero());
        ASSERT_NE(hero, nullptr);
        EXPECT_EQ(view->flow()->mainButton()->text(), c.finish);
        EXPECT_EQ(hero->askButton()->isVisible(), c.ask);
        EXPECT_EQ(hero->askButton()->text(), c.askTitle);
        EXPECT_EQ(hero->openSettingsButton()->isVisible(), c.openSettings);
        EXPECT_EQ(hero->allowedNote()->isVisible(), c.allowedNote);
        QStringList texts;
        // Collects every visible label's text; the title and message need only appear among them.
        for (const QLabel* label : view->findChildren<QLabel*>()) {
            if (label->isVisible()) texts << label->text();
        }
        EXPECT_TRUE(texts.contains(c.title)) << texts.join(u'|').toStdString();
        EXPECT_TRUE(texts.contains(c.message)) << texts.join(u'|').toStdString();
        EXPECT_EQ(hero->noScreenNote() != nullptr, !c.note.isEmpty());
        // The note is HTML. As plain text, with each non-breaking hyphen (U+2011) turned back into
        // '-', it must read as the case's note with the "**" marks removed.
        if (QLabel* note = hero->noScreenNote()) {
            ASSERT_TRUE(note->isVisible());
            // Bold words keep their hyphens on one line (non-breaking ones).
            EXPECT_EQ(QTextDocumentFragment::fromHtml(note->text()).toPlainText().replace(QChar(0x2011), u'-'),
                      QString(c.note).remove(QStringLiteral("**")));
            // The note's box in hero coordinates must lie inside the hero, be tall enough for all
            // its lines at its width, and start no higher than the bottom of the picture's frame.
            const QRect box(note->mapTo(hero, QPoint(0, 0)), note->size());
            EXPECT_TRUE(hero->rect().contains(box)) << "inside the picture's area";
            EXPECT_GE(note->height(), note->heightForWidth(note->width())) << "every line of it";
            // Below the picture as its rounded frame shows it.
            const QWidget* frame = hero->picture()->parentWidget();
            EXPECT_GE(box.top(), frame->geometry().bottom());
        }
        test::saveShot(view.get(), c.shot);
    }
}

// The keys page names the key that starts and stops a recording as the desktop bound it, and
// where none is bound says what does instead (as Settings does), with no key sign for it.
TEST_F(WelcomeTest, TheKeysPageNamesTheKeyTheDesktopBound) {
    // Appended to each case's message after the sentence about the key.
    const QString editor = "In the editor, single keys zoom, speed up, split and cut the shot under the playhead.";
    const struct {
        const char* name;
        ReelWelcomeView::RecorderKeyText key;
        QString message;
        // Five key caps when the key's text is known and four when it is empty; with text, the
        // first cap must show it.
        int keyRows;
        const char* shot;
    } cases[] = {
        {"Ctrl+Alt+R bound", {"Ctrl+Alt+R", true}, "Start and stop from any app with Ctrl+Alt+R. " + editor, 5,
         "welcome-4-key"},
        {"another key bound", {"Super+F9", true}, "Start and stop from any app with Super+F9. " + editor, 5, nullptr},
        {"bound, not said which", {"", true},
         "Start and stop from any app with the key set in your desktop’s settings. " + editor, 4, nullptr},
        {"none bound", {"", false},
         "Start and stop from the recording bar, or bind “lumivid --toggle-recording” to a key in your keyboard "
         "settings. " + editor,
         4, "welcome-4-no-key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        navigation.openWelcomeTour();
        // Built directly rather than through openTour so the key text can be passed; navigation
        // does not follow this view.
        ReelWelcomeView view(navigation.welcomeStep(), access, store, HeroPermission::Actions{}, DesktopAccess{}, c.key);
        view.show();
        view.flow()->goTo(3);
        settle();
        QStringList texts;
        for (const QLabel* label : view.findChildren<QLabel*>()) {
            if (label->isVisible()) texts << label->text();
        }
        EXPECT_TRUE(texts.contains(c.message)) << texts.join(u'|').toStdString();
        auto* hero = qobject_cast<HeroKeys*>(view.flow()->hero());
        ASSERT_NE(hero, nullptr);
        const QList<KeyCap*> caps = hero->findChildren<KeyCap*>();
        EXPECT_EQ(caps.size(), c.keyRows);
        // Only a named key is checked against the first cap.
        if (!c.key.text.isEmpty()) {
            ASSERT_FALSE(caps.isEmpty());
            EXPECT_EQ(caps.front()->shownKeys(), c.key.text);
        }
        // Shots are saved only for the two cases that name one.
        if (c.shot) test::saveShot(&view, c.shot);
    }
}

// "Start Recording" ends the tour and then asks for the recording bar; Skip, and "Done" where no
// recording can start, end it and ask for nothing.
TEST_F(WelcomeTest, StartRecordingAsksForTheRecordingBarOnceTheTourCloses) {
    DesktopAccess none;
    none.display = false;
    const struct {
        const char* name;
        DesktopAccess desktop;
        bool skip;
        int requests;
    } cases[] = {
        {"Start Recording", DesktopAccess{}, false, 1},
        {"Skip on the last page's way", DesktopAccess{}, true, 0},
        {"Done without a display", none, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = openTour(c.desktop);
        QStringList order;
        // Signals are recorded in arrival order, so "finished" must come before "record".
        QObject::connect(view.get(), &ReelWelcomeView::finished, [&] { order << "finished"; });
        QObject::connect(view.get(), &ReelWelcomeView::recordRequested, [&] { order << "record"; });
        if (c.skip) {
            // Skip is taken by calling finish directly from page 2.
            view->flow()->goTo(2);
            view->flow()->finish();
        } else {
            view->flow()->goTo(4);
            settle();
            QTest::mouseClick(view->flow()->mainButton(), Qt::LeftButton);
        }
        // Only Start Recording on a desktop with a display adds a record request after "finished";
        // every case still stores welcomeDone.
        QStringList expected{"finished"};
        if (c.requests > 0) expected << "record";
        EXPECT_EQ(order, expected);
        EXPECT_TRUE(store.value(SettingsStore::welcomeDone));
    }
}

}  // namespace
}  // namespace lumivid
