#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTest>

#include <vector>

#include "app/library/command_box.h"
#include "app/library/numbered_steps.h"
#include "app/library/permission_hero.h"
#include "app/library/permission_sheet.h"
#include "app/library/permission_view.h"
#include "app/polish/manual_clock.h"
#include "app/theme/dark_button.h"
#include "app/theme/ink.h"
#include "app/theme/tally_light.h"
#include "library_fixtures.h"
#include "widget_support.h"

namespace lumivid::test {
namespace {

InputAccess inputAccess(InputAccess::State state) {
    InputAccess access;
    access.state = state;
    if (state == InputAccess::State::notAllowed) {
        access.reason = "The buttons are not shared.";
        access.command = "sudo usermod -aG input $USER";
    }
    return access;
}

DesktopAccess desktopAccess(SessionKind session, InputAccess::State input) {
    return DesktopAccess{session, inputAccess(input)};
}

class PermissionSheetTest : public ::testing::Test {
protected:
    PermissionSheet* sheet(std::function<Status()> openSettings, std::optional<DesktopAccess> desktop = {},
                           QSize windowSize = {900, 640}) {
        // The X11 words unless a test asks for others, whatever session runs the tests.
        auto* view = new PermissionView(harness.library().screenAccess(), std::move(openSettings),
                                        desktop.value_or(desktopAccess(SessionKind::x11, InputAccess::State::allowed)));
        auto* made = new PermissionSheet(view, &window_);
        QObject::connect(made, &Sheet::finished, [this] { ++closed; });
        window_.resize(windowSize);
        window_.show();
        made->open();
        return made;
    }

    int closed = 0;

    // Animations (the lit light's breath) move only when a test moves this clock; it outlives
    // the window and the sheet in it.
    ManualClock clock_;
    ScopedAnimationClock animations_{clock_};
    LibraryHarness harness;
    QWidget window_;
};

// The sheet before and after access is given, as the window shows it: the chip's light, drawn
// over the window while lit, is unlit beside "REC" and lit red beside "ALLOWED".
TEST_F(PermissionSheetTest, BothStatesAsPictures) {
    harness.access().allowed = false;
    harness.library().screenAccess().refreshScreenAccess();
    PermissionSheet* notAllowed = sheet([] { return success(); });
    QApplication::processEvents();
    PermissionView* view = notAllowed->view();
    EXPECT_EQ(view->hero()->chipText(), QStringLiteral("REC"));
    EXPECT_EQ(view->width(), PermissionView::sheetWidth);
    const TallyLight* light = view->hero()->findChild<TallyLight*>();
    ASSERT_NE(light, nullptr);
    const QRect shown(view->mapTo(&window_, QPoint(0, 0)), view->size());
    // The light moves with the chip, which fits its word.
    const auto lightCentre = [&] { return light->mapTo(&window_, light->rect().center()) - shown.topLeft(); };
    const QImage off = window_.grab(shown).toImage();
    EXPECT_LE(test::chroma(off.pixelColor(lightCentre())), 24) << "an unlit light";

    harness.access().allowed = true;
    harness.library().screenAccess().refreshScreenAccess();
    EXPECT_EQ(view->hero()->chipText(), QStringLiteral("ALLOWED"));
    // The light breathes on the animation clock, which stands still here: lit at the start of
    // its breath.
    QApplication::processEvents();
    const QImage on = window_.grab(shown).toImage();
    EXPECT_COLOR_NEAR(on.pixelColor(lightCentre()), Ink::tally(), 24);

    QImage both(off.width() * 2 + 24, std::max(off.height(), on.height()), QImage::Format_ARGB32_Premultiplied);
    both.fill(Qt::black);
    QPainter painter(&both);
    painter.drawImage(0, 0, off);
    painter.drawImage(off.width() + 24, 0, on);
    painter.end();
    QDir().mkpath(QStringLiteral(LUMIVID_SHOTS_DIR));
    ASSERT_TRUE(both.save(QStringLiteral(LUMIVID_SHOTS_DIR "/permission-sheet.png")));
}

// --- The steps by desktop -------------------------------------------------------------------

// Which steps show, by session, by whether the desktop's screen-sharing portal answers (the
// screen-access check on Wayland) and by whether the mouse buttons can be read. X11 is as it
// always was whatever the input devices say; Wayland never sends the user to another session.
TEST(PermissionSteps, ShowWhatThisDesktopNeeds) {
    using Step = PermissionSteps::Step;
    using State = InputAccess::State;
    const struct {
        const char* name;
        SessionKind session;
        bool screenAccess;
        State input;
        std::vector<Step> steps;
        // Given an X11 or a Wayland display at all (not, offscreen).
        bool display = true;
    } cases[] = {
        {"X11, allowed", SessionKind::x11, true, State::allowed, {Step::nothingToSwitchOn, Step::reopen}},
        // Nothing any session would let it record: the sheet says so rather than how an X11
        // session behaves.
        {"no display at all", SessionKind::x11, false, State::noPointerDevice, {Step::noDisplay}, false},
        {"no display, though the session says Wayland", SessionKind::wayland, false, State::allowed,
         {Step::noDisplay}, false},
        {"X11, not allowed, unreadable buttons", SessionKind::x11, false, State::notAllowed,
         {Step::nothingToSwitchOn, Step::reopen}},
        {"Wayland, portal, buttons readable", SessionKind::wayland, true, State::allowed, {Step::desktopAsksAtStart}},
        {"Wayland, portal, no mouse at all", SessionKind::wayland, true, State::noPointerDevice,
         {Step::desktopAsksAtStart}},
        {"Wayland, portal, buttons unreadable", SessionKind::wayland, true, State::notAllowed,
         {Step::desktopAsksAtStart, Step::inputGroup}},
        // No portal: no sharing dialog can come, so none is promised.
        {"Wayland, no portal, buttons readable", SessionKind::wayland, false, State::allowed,
         {Step::installPortal, Step::reopen}},
        {"Wayland, no portal, buttons unreadable", SessionKind::wayland, false, State::notAllowed,
         {Step::installPortal, Step::reopen, Step::inputGroup}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopAccess desktop = desktopAccess(c.session, c.input);
        desktop.display = c.display;
        const PermissionSteps chosen = PermissionSteps::choose(desktop, c.screenAccess);
        EXPECT_EQ(chosen.steps, c.steps);
        const bool group = std::find(c.steps.begin(), c.steps.end(), Step::inputGroup) != c.steps.end();
        EXPECT_EQ(chosen.command, group ? QString::fromStdString(inputAccess(c.input).command) : QString());
        for (const QString& text : chosen.texts()) EXPECT_FALSE(text.contains(QStringLiteral("Xorg")));
    }
}

// The sheet's headings by what the session has: a permission to give wherever recording can be
// had; on Wayland without a screen-cast portal, that recording isn't available and why, with no
// sharing dialog promised.
TEST(PermissionSteps, HeadingsSayWhetherThereIsAPermissionToGive) {
    const struct {
        const char* name;
        SessionKind session;
        bool screenAccess;
        QString eyebrow;
        QString headline;
        QString whySays;
        // The button that asks again, and what its help says it does: without a portal nothing
        // can be asked, and it looks for one.
        QString askAgain;
        QString askAgainDoes;
    } cases[] = {
        {"X11", SessionKind::x11, true, QStringLiteral("One permission"), QStringLiteral("Let Lumivid see your screen"),
         QStringLiteral("nothing to allow"), QStringLiteral("Ask Again"), QStringLiteral("may record")},
        {"Wayland with the portal", SessionKind::wayland, true, QStringLiteral("One permission"),
         QStringLiteral("Let Lumivid see your screen"), QStringLiteral("asks you to share the screen"),
         QStringLiteral("Ask Again"), QStringLiteral("may record")},
        {"Wayland without the portal", SessionKind::wayland, false, QStringLiteral("Not available"),
         QStringLiteral("Recording isn’t available on this desktop"), QStringLiteral("no screen-cast portal"),
         QStringLiteral("Check Again"), QStringLiteral("Looks again for a screen-sharing portal")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DesktopAccess desktop = desktopAccess(c.session, InputAccess::State::allowed);
        EXPECT_EQ(PermissionSteps::eyebrow(desktop, c.screenAccess), c.eyebrow);
        EXPECT_EQ(PermissionSteps::headline(desktop, c.screenAccess), c.headline);
        EXPECT_TRUE(PermissionSteps::why(desktop, c.screenAccess).contains(c.whySays))
            << PermissionSteps::why(desktop, c.screenAccess).toStdString();
        EXPECT_EQ(PermissionSteps::askAgain(desktop, c.screenAccess), c.askAgain);
        EXPECT_TRUE(PermissionSteps::askAgainHelp(desktop, c.screenAccess).contains(c.askAgainDoes))
            << PermissionSteps::askAgainHelp(desktop, c.screenAccess).toStdString();
        const QStringList steps = PermissionSteps::choose(desktop, c.screenAccess).texts();
        const bool promisesDialog = steps.join(' ').contains(QStringLiteral("**Share**"));
        EXPECT_EQ(promisesDialog, c.session == SessionKind::wayland && c.screenAccess);
    }
}

TEST(PermissionSteps, WaylandWordsNameThePortalsAndTheGroup) {
    using Step = PermissionSteps::Step;
    EXPECT_TRUE(PermissionSteps::text(Step::desktopAsksAtStart).contains(QStringLiteral("**Share**")));
    for (const char* backend : {"xdg-desktop-portal", "-gnome", "-kde", "-wlr"})
        EXPECT_TRUE(PermissionSteps::text(Step::installPortal).contains(QLatin1String(backend))) << backend;
    const QString group = PermissionSteps::text(Step::inputGroup);
    EXPECT_TRUE(group.contains(QStringLiteral("**input** group")));
    EXPECT_TRUE(group.contains(QStringLiteral("keyboards")));
    EXPECT_TRUE(group.contains(QStringLiteral("sign out and in")));
    EXPECT_TRUE(PermissionSteps::inputGroupNote().contains(QStringLiteral("zooms by hand in the editor")));
}

// The view shows the chosen steps, the command on a line of its own under the group's step, and
// follows the portal: once it answers, the steps to install it go.
TEST_F(PermissionSheetTest, OnWaylandTheStepsFollowThePortalAndShowTheCommand) {
    harness.access().allowed = false;
    harness.library().screenAccess().refreshScreenAccess();
    const DesktopAccess wayland = desktopAccess(SessionKind::wayland, InputAccess::State::notAllowed);
    PermissionView* view = sheet({}, wayland)->view();
    const auto shows = [&](const QString& text) {
        const QList<QLabel*> labels = view->findChildren<QLabel*>();
        return std::any_of(labels.begin(), labels.end(), [&](const QLabel* l) { return l->text() == text; });
    };
    EXPECT_TRUE(shows(PermissionSteps::headline(wayland, false)));
    EXPECT_TRUE(shows(PermissionSteps::why(wayland, false)));
    EXPECT_EQ(view->stepsView()->steps(), PermissionSteps::choose(wayland, false).texts());
    ASSERT_NE(view->commandBox(), nullptr);
    EXPECT_EQ(view->commandBox()->command(), QString::fromStdString(wayland.input.command));
    EXPECT_TRUE(view->commandBox()->isVisibleTo(view));
    // Nothing to ask without the portal: the button looks for one.
    EXPECT_EQ(view->askAgainButton()->text(), QStringLiteral("Check Again"));
    EXPECT_EQ(view->askAgainButton()->toolTip(), PermissionSteps::askAgainHelp(wayland, false));

    harness.access().allowed = true;
    harness.library().screenAccess().refreshScreenAccess();
    EXPECT_EQ(view->askAgainButton()->text(), QStringLiteral("Ask Again"));
    EXPECT_TRUE(shows(QStringLiteral("Let Lumivid see your screen")));
    EXPECT_TRUE(shows(PermissionSteps::why(wayland, true)));
    EXPECT_EQ(view->stepsView()->steps(), PermissionSteps::choose(wayland, true).texts());
    ASSERT_NE(view->commandBox(), nullptr);

    QTest::mouseClick(view->commandBox()->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), view->commandBox()->command());
}

TEST_F(PermissionSheetTest, OnX11ThereIsNoCommand) {
    PermissionView* view = sheet({}, desktopAccess(SessionKind::x11, InputAccess::State::notAllowed))->view();
    EXPECT_EQ(view->commandBox(), nullptr);
    EXPECT_EQ(view->stepsView()->steps().size(), 2);
}

// Every text of `view` as tall as its lines need, and the panel inside the window.
void expectNothingClipped(const PermissionSheet& sheet, const QWidget& window) {
    for (const QLabel* label : sheet.view()->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(sheet.view()) || !label->wordWrap()) continue;
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
    }
    for (const QWidget* child : sheet.view()->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(sheet.view())) continue;
        const QRect inView(child->mapTo(sheet.view(), QPoint(0, 0)), child->size());
        EXPECT_TRUE(sheet.view()->rect().contains(inView)) << child->metaObject()->className();
    }
    EXPECT_TRUE(window.rect().contains(sheet.panelGeometry()));
}

// The Wayland sheet without the portal and with it, the group's step in both, in a window of
// the main window's smallest size.
TEST_F(PermissionSheetTest, WaylandStatesAsPictures) {
    const DesktopAccess wayland = desktopAccess(SessionKind::wayland, InputAccess::State::notAllowed);
    std::vector<QImage> pictures;
    for (const bool portal : {false, true}) {
        SCOPED_TRACE(portal ? "portal" : "no portal");
        harness.access().allowed = portal;
        harness.library().screenAccess().refreshScreenAccess();
        PermissionSheet* shown = sheet({}, wayland, QSize(1100, 700));
        QApplication::processEvents();
        expectNothingClipped(*shown, window_);
        pictures.push_back(window_.grab(shown->panelGeometry()).toImage());
        shown->reject();
        QApplication::processEvents();
    }
    int height = 0;
    for (const QImage& picture : pictures) height = std::max(height, picture.height());
    QImage both(pictures[0].width() * 2 + 24, height, QImage::Format_ARGB32_Premultiplied);
    both.fill(Qt::black);
    QPainter painter(&both);
    painter.drawImage(0, 0, pictures[0]);
    painter.drawImage(pictures[0].width() + 24, 0, pictures[1]);
    painter.end();
    QDir().mkpath(QStringLiteral(LUMIVID_SHOTS_DIR));
    ASSERT_TRUE(both.save(QStringLiteral(LUMIVID_SHOTS_DIR "/permission-sheet-wayland.png")));
}

TEST_F(PermissionSheetTest, AskAgainRefreshesAndStaysOpen) {
    harness.access().allowed = false;
    harness.access().allowOnRequest = true;
    harness.library().screenAccess().refreshScreenAccess();
    PermissionSheet* s = sheet({});
    QTest::mouseClick(s->view()->askAgainButton(), Qt::LeftButton);
    EXPECT_EQ(harness.access().requests, 1);
    EXPECT_TRUE(harness.library().screenAccess().hasScreenAccess());
    EXPECT_TRUE(s->view()->hero()->allowed());
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(closed, 0);
}

TEST_F(PermissionSheetTest, ClosesOnActivationOnlyOnceNothingIsLeftToDo) {
    struct Case {
        const char* name;
        DesktopAccess desktop;
        bool closesOnceAllowed;
    };
    const std::vector<Case> cases = {
        {"X11", desktopAccess(SessionKind::x11, InputAccess::State::allowed), true},
        {"Wayland, clicks readable", desktopAccess(SessionKind::wayland, InputAccess::State::allowed), true},
        // The command for the input group is still to be typed in a terminal.
        {"Wayland, clicks not readable", desktopAccess(SessionKind::wayland, InputAccess::State::notAllowed), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closed = 0;
        harness.access().allowed = false;
        harness.library().screenAccess().refreshScreenAccess();
        const QPointer<PermissionSheet> s = sheet({}, c.desktop);
        s->view()->applicationActivated();
        EXPECT_TRUE(s->isVisible());
        harness.access().allowed = true;
        s->view()->applicationActivated();
        EXPECT_EQ(s->isVisible(), !c.closesOnceAllowed);
        EXPECT_EQ(closed, c.closesOnceAllowed ? 1 : 0);
        delete s.data();  // the next case opens its own
    }
}

TEST_F(PermissionSheetTest, EscapeClosesAndReturnOpensTheSettings) {
    int opened = 0;
    PermissionSheet* s = sheet([&] {
        ++opened;
        return success();
    });
    s->view()->setFocus();
    QTest::keyClick(s->view(), Qt::Key_Return);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(s->isVisible());
    QTest::keyClick(s->view(), Qt::Key_Escape);
    EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(closed, 1);
}

TEST_F(PermissionSheetTest, WithoutAWayToTheSettingsTheButtonIsHidden) {
    PermissionSheet* s = sheet({});
    EXPECT_FALSE(s->view()->openSettingsButton()->isVisible());
    QTest::mouseClick(s->view()->notNowButton(), Qt::LeftButton);
    EXPECT_FALSE(s->isVisible());
}

}  // namespace
}  // namespace lumivid::test
