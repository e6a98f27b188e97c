/*
 * Tests Toaster timing on the stage's clock: a toast with an action stays 5000 ms and one without
 * 2600 ms, and a new toast replaces the old with a fresh timer. They also cover dismiss and
 * triggerAction, which acts only for the showing toast's id. ToastHostTest adds a ToastHost over a
 * window-filling button and checks where the pill sits, its colours, and when it catches clicks.
 * It also checks the spring rise against a fade in place and that long text wraps whole.
 */
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "app/polish/toaster.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/toast_host.h"
#include "core/common/ci_color.h"
#include "widget_support.h"

namespace lumivid {
namespace {

class ToasterTest : public ::testing::Test {
protected:
    // Cleared before each test so a setting left by another test cannot switch motion off.
    void SetUp() override { qunsetenv("LUMIVID_REDUCED_MOTION"); }

    // An empty string when no toast is showing.
    QString currentText() const { return toaster.current() ? toaster.current()->text : QString(); }

    test::Stage stage{{600, 300}};
    // Declared after stage so stage is built first and its clock exists when the toaster takes it.
    Toaster toaster{stage.clock()};
};

TEST_F(ToasterTest, EachToastHidesAfterItsOwnDelay) {
    const struct {
        const char* name;
        std::optional<QString> title;
        bool withAction;
        // The delay depends only on whether there is an action: a title alone keeps the short 2600
        // ms.
        std::int64_t delayMs;
    } cases[] = {
        {"text only", std::nullopt, false, 2600},
        {"title without an action", QString("Undo"), false, 2600},
        {"action without a title", std::nullopt, true, 5000},
        {"title and action", QString("Undo"), true, 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::function<void()> action;
        if (c.withAction) {
            action = [] {};
        }
        toaster.show("Shot cut", "scissors", Ink::cut(), c.title, action);
        ASSERT_EQ(currentText(), "Shot cut");
        // Stopping one millisecond short and then stepping one pins the hiding to the exact
        // millisecond.
        stage.clock().advance(c.delayMs - 1);
        EXPECT_TRUE(toaster.current().has_value());
        stage.clock().advance(1);
        EXPECT_FALSE(toaster.current().has_value());
    }
}

TEST_F(ToasterTest, ANewToastReplacesTheOldAndKeepsItsFullTime) {
    toaster.show("First", "pencil", Ink::accent());
    const QUuid first = toaster.current()->id;
    stage.clock().advance(2000);
    toaster.show("Second", "trash", Ink::cut());
    EXPECT_NE(toaster.current()->id, first);
    // The second toast was shown at 2000 ms, so it hides at 2000 + 2600 = 4600, checked below at
    // 4599 and 4600.
    stage.clock().advance(1000);  // the first toast's time ran out here
    EXPECT_EQ(currentText(), "Second");
    stage.clock().advance(1599);
    EXPECT_EQ(currentText(), "Second");
    stage.clock().advance(1);
    EXPECT_FALSE(toaster.current().has_value());
}

TEST_F(ToasterTest, DismissHidesAtOnceAndTheLateTimerChangesNothing) {
    int changes = 0;
    QObject::connect(&toaster, &Toaster::currentChanged, [&] { ++changes; });
    // Dismissing with nothing showing still counts as one of the four changes expected below.
    toaster.dismiss();
    EXPECT_FALSE(toaster.current().has_value());
    toaster.show("Renamed", "pencil", Ink::accent());
    toaster.dismiss();
    EXPECT_FALSE(toaster.current().has_value());
    stage.clock().advance(3000);
    EXPECT_FALSE(toaster.current().has_value());
    EXPECT_EQ(changes, 4) << "dismiss, show, dismiss, and the late timer setting nothing again";
}

TEST_F(ToasterTest, TheActionRunsOnceAndHidesItsToast) {
    int runs = 0;
    toaster.show("Moved to the Trash", "trash", Ink::cut(), QString("Undo"), [&] { ++runs; });
    const QUuid id = toaster.current()->id;
    // A fresh random id matches no toast, so nothing runs.
    toaster.triggerAction(QUuid::createUuid());
    EXPECT_EQ(runs, 0) << "a button of a toast no longer showing does nothing";
    toaster.triggerAction(id);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(toaster.current().has_value());
}

TEST_F(ToasterTest, AnActionThatShowsAToastKeepsThatToast) {
    toaster.show("Shot cut", "scissors", Ink::cut(), QString("Undo"),
                 [&] { toaster.show("Cut undone", "arrow.uturn.backward", Ink::accent()); });
    // The first toast has an action, so its timer ends at 5000 ms; the action fires at 4000.
    stage.clock().advance(4000);
    toaster.triggerAction(toaster.current()->id);
    EXPECT_EQ(currentText(), "Cut undone");
    stage.clock().advance(1000);  // the first toast's timer would have fired here
    EXPECT_EQ(currentText(), "Cut undone");
    // The new toast has no action, so it lasts 2600 ms from 4000: gone at 6600 = 4000 + 1000 +
    // 1600.
    stage.clock().advance(1600);
    EXPECT_FALSE(toaster.current().has_value());
}

// A button covering the whole window lies beneath the host; the host is created after it, as a
// later sibling, so it sits above, and any click the host lets through lands on the button.
class ToastHostTest : public ToasterTest {
protected:
    void SetUp() override {
        ToasterTest::SetUp();
        beneath = new QPushButton("beneath", stage.window());
        beneath->setGeometry(0, 0, 600, 300);
        QObject::connect(beneath, &QPushButton::clicked, [this] { ++clicksBeneath; });
        // 22 is the gap kept between the pill and the window's bottom edge, checked below as 300 −
        // 22.
        host = new ToastHost(toaster, 22, stage.window());
        stage.show();
    }

    // Host coordinates rounded to whole pixels in the window.
    QPoint inWindow(QPointF hostPoint) const { return host->mapTo(stage.window(), hostPoint.toPoint()); }

    QPushButton* beneath = nullptr;
    ToastHost* host = nullptr;
    int clicksBeneath = 0;
};

TEST_F(ToastHostTest, PillRestsAboveTheBottomEdgeInItsColours) {
    toaster.show("Renamed", "pencil", Ink::accent());
    // One second lets the pill come to rest before it is measured.
    stage.advance(1000);
    const QRectF pill = host->pillRect();
    const QRectF inWindowPill(QPointF(inWindow(pill.topLeft())), pill.size());
    EXPECT_EQ(inWindowPill.bottom(), 300 - 22);
    EXPECT_NEAR(inWindowPill.center().x(), 300, 1);

    const QImage image = stage.grab();
    // Inside the pill, between its edge and the symbol: the pill's fill over the window.
    const QColor fill = test::withAlpha(ciColor("#1B1726"), 0.97);
    // The window's own colour, sampled in a corner far from the pill.
    const QColor behind = image.pixelColor(10, 10);
    // Five pixels in from the pill's left edge at its vertical centre, the 97% fill drawn over the
    // window, within 3.
    EXPECT_COLOR_NEAR(image.pixelColor(QPoint(int(inWindowPill.left()) + 5, int(inWindowPill.center().y()))),
                      test::over(fill, behind), 3);
    // Below the pill the window shows, with no more than a shadow's darkening.
    const QColor below = image.pixelColor(QPoint(int(inWindowPill.center().x()), int(inWindowPill.bottom()) + 18));
    EXPECT_LE(below.lightness(), behind.lightness());
}

TEST_F(ToastHostTest, OnlyAToastWithAnActionCatchesClicks) {
    const struct {
        const char* name;
        std::optional<QString> title;
        bool withAction;
        bool catches;
    } cases[] = {
        {"no action", std::nullopt, false, false},
        {"title without an action", QString("Undo"), false, false},
        {"action without a title", std::nullopt, true, true},
        {"title and action", QString("Undo"), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::function<void()> action;
        if (c.withAction) {
            action = [] {};
        }
        toaster.show("Shot cut", "scissors", Ink::cut(), c.title, action);
        stage.advance(1000);
        // Catching clicks needs only an action, while the button needs a title too.
        EXPECT_EQ(host->catchesClicks(), c.catches);
        EXPECT_EQ(host->actionButtonRect().isEmpty(), !(c.title && c.withAction)) << "the button needs both";
        clicksBeneath = 0;
        // The click goes to whichever widget is under the pill's centre: the host when it catches
        // clicks, otherwise the button beneath, which counts it.
        QTest::mouseClick(stage.window()->childAt(inWindow(host->pillRect().center())), Qt::LeftButton, {},
                          stage.window()
                              ->childAt(inWindow(host->pillRect().center()))
                              ->mapFrom(stage.window(), inWindow(host->pillRect().center())));
        EXPECT_EQ(clicksBeneath, c.catches ? 0 : 1);
        // Dismissed and given a second so the next case starts with no pill showing.
        toaster.dismiss();
        stage.advance(1000);
    }
}

TEST_F(ToastHostTest, TheButtonRunsTheActionAndHidesTheToast) {
    int runs = 0;
    toaster.show("Moved to the Trash", "trash", Ink::cut(), QString("Undo"), [&] { ++runs; });
    stage.advance(1000);
    const QPoint button = inWindow(host->actionButtonRect().center());
    QWidget* target = stage.window()->childAt(button);
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(stage.window(), button));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(toaster.current().has_value());
    EXPECT_EQ(clicksBeneath, 0);
}

// Where the pill's darkness sits along one column, against the window without a toast.
double darknessCentre(const QImage& image, const QImage& empty, int x) {
    double weighted = 0.0;
    double total = 0.0;
    for (int y = 0; y < image.height(); ++y) {
        const double darker = std::max(0, empty.pixelColor(x, y).lightness() - image.pixelColor(x, y).lightness());
        weighted += darker * y;
        total += darker;
    }
    return total > 0 ? weighted / total : -1.0;
}

TEST_F(ToastHostTest, ThePillRisesOnTheSpringOrOnlyFades) {
    const struct {
        const char* name;
        const char* reduce;
        bool rises;
    } cases[] = {
        {"motion on", "0", true},
        {"less motion", "1", false},
    };
    const QImage empty = stage.grab();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("LUMIVID_REDUCED_MOTION", c.reduce);
        toaster.show("Split", "scissors.badge.ellipsis", Ink::accent());
        // A column four pixels inside the pill's left edge, taken where the pill will rest.
        const int x = inWindow(host->pillRect().topLeft()).x() + 4;
        // 48 ms after show, a rising pill is still low, so its darkness sits more than 2 px
        // further down than at rest; a fading pill is already in place, within half a pixel.
        stage.advance(48);
        const double early = darknessCentre(stage.grab(), empty, x);
        stage.advance(1000);
        const double rest = darknessCentre(stage.grab(), empty, x);
        ASSERT_GT(rest, 0.0);
        if (c.rises) {
            EXPECT_GT(early, rest + 2) << "still on its way up";
        } else {
            EXPECT_NEAR(early, rest, 0.5) << "fades in place";
        }
        toaster.dismiss();
        stage.advance(1000);
    }
    qunsetenv("LUMIVID_REDUCED_MOTION");
}

// Nothing a user must read is cut: a text longer than the window's width wraps onto as many
// lines as it needs, the pill grows to hold them, every word is drawn, and the toast stays until
// it can be read.
TEST_F(ToastHostTest, ALongReasonWrapsWholeAtAnyWindowSize) {
    const QString reason = QStringLiteral(
        "The recording stopped early: The desktop stopped sharing the screen, so this reel has no more than what "
        "was recorded before it. The reel is kept in the library; record again to go on.");
    const struct {
        const char* what;
        int width;
        QString text;
        int fewestLines;
    } cases[] = {
        {"a half-screen window", 640, reason, 3},
        {"a narrow window", 360, reason, 5},
        {"a wide window", 1600, reason, 2},
        {"a path longer than a line", 360,
         QStringLiteral("Couldn’t write /home/someone/Videos/Lumivid/Exports/an-unusually-long-folder-name-nobody-"
                        "would-type/Onboarding.mp4"),
         2},
        {"a short toast", 640, QStringLiteral("Shot 2 cut"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stage.window()->resize(c.width, 300);
        beneath->resize(c.width, 300);
        QApplication::processEvents();
        toaster.show(c.text, "exclamationmark.triangle.fill", Ink::warn());
        stage.advance(1000);
        const QStringList lines = host->shownLines();
        // Each width must need at least the given number of lines; the path case shows an unbroken
        // word is split too.
        EXPECT_GE(lines.size(), c.fewestLines);
        QString joined = lines.join(QString());
        QString whole = c.text;
        // Spaces are dropped from both before comparing, since a line break may take a space's
        // place.
        joined.remove(QLatin1Char(' '));
        whole.remove(QLatin1Char(' '));
        EXPECT_EQ(joined, whole) << "every character is shown, in order";
        const QRectF pill = host->pillRect();
        EXPECT_GE(pill.height(), ToastHost::pillHeight);
        EXPECT_GE(pill.top(), 0.0) << "the pill fits in its band";
        EXPECT_GE(inWindow(pill.topLeft()).x(), 0);
        EXPECT_LE(inWindow(pill.topLeft()).x() + pill.width(), c.width);
        // The text font at 12.5 pt, medium weight, measures the pill: it must be as tall as its
        // lines and as wide as each line.
        const QFontMetricsF metrics(Fonts::font(FontDesign::text, 12.5, QFont::Medium));
        EXPECT_GE(pill.height(), metrics.lineSpacing() * lines.size());
        for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), pill.width());
        // Saves a picture of the wrapped case at 640 px into the working directory.
        if (c.width == 640 && c.fewestLines > 1) stage.grab().save(QStringLiteral("toast-three-lines.png"));
        // It stays up long enough to be read.
        stage.advance(Toaster::readingTimeMs(c.text) - 1000 - 1);
        EXPECT_TRUE(toaster.current().has_value());
        toaster.dismiss();
        stage.advance(1000);
    }
}

}  // namespace
}  // namespace lumivid
