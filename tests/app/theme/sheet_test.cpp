// Sheets sit inside their window: centred on it, the window behind dimmed and closed to input.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>

#include <map>
#include <vector>

#include "app/polish/clock.h"
#include "app/polish/manual_clock.h"
#include "app/theme/sheet.h"
#include "widget_support.h"
#include "window_clicks.h"

namespace lumivid {
namespace {

QWidget* fixedContent(QSize size) {
    auto* content = new QWidget;
    content->setFixedSize(size);
    return content;
}

// A sheet over `window` whose content is laid out around one face the test resizes, as a
// screen's content grows with what it shows.
struct SheetWithFace {
    QWidget* content;
    QWidget* face;
    Sheet* sheet;
};

SheetWithFace sheetWithFace(QWidget& window, QSize faceSize) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* face = new QWidget;
    face->setFixedSize(faceSize);
    column->addWidget(face);
    return {content, face, new Sheet(content, {}, &window)};
}

QPoint globalCentre(const QWidget* widget, const QRect& rect) {
    return widget->mapToGlobal(QPointF(rect.topLeft()) + QPointF(rect.width(), rect.height()) / 2.0).toPoint();
}

TEST(SheetPlace, CentredOnItsWindowWhereverTheWindowIsAndAsItResizes) {
    struct Case {
        const char* what;
        QPoint windowAt;
        QSize windowSize;
        QSize content;
        QSize resizedTo;  // empty: not resized
        QSize panel;      // the panel expected at the end
    };
    const Case cases[] = {
        {"the welcome tour's size on a default window", {140, 90}, {1320, 840}, {580, 486}, {}, {580, 486}},
        {"an odd-sized panel on an odd-sized window", {7, 3}, {1101, 701}, {341, 153}, {}, {341, 153}},
        {"the window grows after the sheet opened", {200, 40}, {1100, 700}, {500, 300}, {1500, 950}, {500, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.setGeometry(QRect(c.windowAt, c.windowSize));
        window.show();
        auto* behind = new QPushButton(QStringLiteral("behind"), &window);
        auto* sheet = new Sheet(fixedContent(c.content), {}, behind);
        sheet->open();
        if (!c.resizedTo.isEmpty()) window.resize(c.resizedTo);
        QApplication::processEvents();

        EXPECT_EQ(sheet->parentWidget(), &window) << "a sheet lives in its window";
        EXPECT_EQ(sheet->geometry(), window.rect()) << "the dimmed layer covers the whole window";
        EXPECT_EQ(sheet->panelGeometry().size(), c.panel);
        const QPoint panelCentre = globalCentre(&window, sheet->panelGeometry());
        const QPoint windowCentre = globalCentre(&window, window.rect());
        EXPECT_LE(std::abs(panelCentre.x() - windowCentre.x()), 1) << panelCentre.x() << " vs " << windowCentre.x();
        EXPECT_LE(std::abs(panelCentre.y() - windowCentre.y()), 1) << panelCentre.y() << " vs " << windowCentre.y();
    }
}

// Once seen, a sheet whose content changes height keeps its top edge and grows or shrinks from
// it: on a spring, or at once with less motion asked for. The content is never squeezed on the
// way, and the panel's outline (its mask) is the height drawn.
TEST(SheetPlace, GrowsAndShrinksFromItsTopEdge) {
    const struct {
        const char* what;
        int from;
        int to;
        bool reduced;
    } cases[] = {
        {"growing", 200, 320, false},
        {"shrinking", 320, 200, false},
        {"growing with less motion", 200, 320, true},
        {"shrinking with less motion", 320, 200, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::MotionSetting motion(c.reduced);
        ManualClock clock;
        ScopedAnimationClock scope(clock);
        QWidget window;
        window.resize(900, 700);
        window.show();
        const auto [content, face, sheet] = sheetWithFace(window, QSize(400, c.from));
        sheet->open();
        QApplication::processEvents();
        const QRect opened = sheet->panelGeometry();
        EXPECT_EQ(opened.top(), (700 - c.from) / 2) << "opened centred";

        face->setFixedSize(400, c.to);
        QApplication::processEvents();
        const auto panelHeight = [&] { return sheet->panelGeometry().height(); };
        if (c.reduced) {
            EXPECT_EQ(panelHeight(), c.to);
        } else {
            EXPECT_EQ(panelHeight(), c.from) << "starts where it was";
            EXPECT_EQ(content->height(), std::max(c.from, c.to)) << "laid out whole";
            clock.advance(80);
            EXPECT_GT(panelHeight(), std::min(c.from, c.to));
            EXPECT_LT(panelHeight(), std::max(c.from, c.to));
            EXPECT_EQ(sheet->panelGeometry().top(), opened.top());
            EXPECT_EQ(content->mask().boundingRect().height(), panelHeight());
            clock.advance(2000);
        }
        EXPECT_FALSE(sheet->isResizing());
        EXPECT_EQ(sheet->panelGeometry(), QRect(opened.topLeft(), QSize(400, c.to)));
        EXPECT_EQ(content->geometry(), sheet->panelGeometry());
        EXPECT_EQ(content->mask().boundingRect(), QRect(0, 0, 400, c.to));
        sheet->reject();
    }
}

// A sheet that would grow out of its window moves up as far as it must, and no further.
TEST(SheetPlace, MovesUpOnlyAsFarAsItMustToStayInItsWindow) {
    test::MotionSetting motion(true);
    QWidget window;
    window.resize(900, 700);
    window.show();
    const auto [content, face, sheet] = sheetWithFace(window, QSize(400, 100));
    sheet->open();
    QApplication::processEvents();
    face->setFixedSize(400, 600);
    QApplication::processEvents();
    EXPECT_EQ(sheet->panelGeometry(), QRect(250, 700 - Sheet::edgeMargin - 600, 400, 600));
    sheet->reject();
}

// The window behind takes nothing while a sheet is over it, and everything again once it went.
TEST(SheetModality, TheWindowBehindRefusesInputUntilTheSheetCloses) {
    QWidget window;
    window.resize(900, 600);
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("Behind"));
    auto* field = new QLineEdit;
    layout->addWidget(button);
    layout->addWidget(field);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    int windowShortcuts = 0;
    auto* windowShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_I), &window);
    QObject::connect(windowShortcut, &QShortcut::activated, [&] { ++windowShortcuts; });
    int appShortcuts = 0;
    auto* appShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), &window);
    appShortcut->setContext(Qt::ApplicationShortcut);
    QObject::connect(appShortcut, &QShortcut::activated, [&] { ++appShortcuts; });
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();

    auto* content = new QWidget;
    auto* inside = new QVBoxLayout(content);
    auto* first = new QLineEdit;
    auto* second = new QLineEdit;
    inside->addWidget(first);
    inside->addWidget(second);
    content->setFocusProxy(first);
    int closed = 0;
    QPointer<Sheet> sheet = new Sheet(
        content, [&] { ++closed; }, &window);
    sheet->open();
    QApplication::processEvents();

    struct Action {
        const char* what;
        std::function<void()> act;
        std::function<int()> heard;
        bool heardUnderSheet;
    };
    const Action actions[] = {
        {"a click on a button behind", [&] { QTest::mouseClick(button, Qt::LeftButton); }, [&] { return clicks; },
         false},
        {"typing into a field behind", [&] { QTest::keyClicks(field, QStringLiteral("x")); },
         [&] { return int(field->text().size()); }, false},
        {"a shortcut of the window behind", [&] { QTest::keyClick(&window, Qt::Key_I, Qt::ControlModifier); },
         [&] { return windowShortcuts; }, false},
        {"the application's own shortcut", [&] { QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier); },
         [&] { return appShortcuts; }, true},
    };
    for (const Action& a : actions) {
        SCOPED_TRACE(a.what);
        const int before = a.heard();
        a.act();
        EXPECT_EQ(a.heard() - before, a.heardUnderSheet ? 1 : 0);
    }
    EXPECT_TRUE(first->hasFocus()) << "the sheet's content takes the focus";
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_TRUE(second->hasFocus());
    QTest::keyClick(second, Qt::Key_Tab);
    EXPECT_TRUE(first->hasFocus()) << "Tab goes round the sheet, never out to the window";

    QTest::keyClick(first, Qt::Key_Escape);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(field->hasFocus()) << "the focus goes back where it was";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull());

    for (const Action& a : actions) {
        SCOPED_TRACE(std::string(a.what) + ", sheet closed");
        const int before = a.heard();
        a.act();
        EXPECT_EQ(a.heard() - before, 1);
    }
}

// The button that closes a sheet is often double-clicked: the second half of that double click
// reaches nothing behind the sheet, and a click past the desktop's double-click interval does.
TEST(SheetModality, TheRestOfTheClickThatClosesASheetReachesNothingBehindIt) {
    QWidget window;
    window.resize(900, 600);
    auto* layout = new QVBoxLayout(&window);
    auto* behind = new QPushButton(QStringLiteral("Behind"));
    behind->setMinimumHeight(500);
    layout->addWidget(behind);
    int behindClicks = 0;
    QObject::connect(behind, &QPushButton::clicked, [&] { ++behindClicks; });
    window.show();
    QApplication::processEvents();

    auto* done = new QPushButton(QStringLiteral("Done"));
    done->setFixedSize(120, 32);
    int closed = 0;
    auto* sheet = new Sheet(done, [&] { ++closed; }, &window);
    QObject::connect(done, &QPushButton::clicked, sheet, &Sheet::accept);
    sheet->open();
    QApplication::processEvents();
    const QPoint at = done->mapTo(&window, done->rect().center());
    ASSERT_EQ(window.childAt(at), done);
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    const int ms = test::clickTimeAfterQTest();

    test::clickThroughWindow(window.windowHandle(), at, ms);
    EXPECT_EQ(closed, 1);
    ASSERT_EQ(window.childAt(at), behind);
    test::clickThroughWindow(window.windowHandle(), at, ms + interval / 2);
    EXPECT_EQ(behindClicks, 0);
    test::clickThroughWindow(window.windowHandle(), at, ms + interval);
    EXPECT_EQ(behindClicks, 1);
}

// Only the top sheet of a window takes input; the one under it waits its turn.
TEST(SheetModality, SheetsOverOneWindowStack) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto* lowerButton = new QPushButton(QStringLiteral("Lower"));
    auto* lower = new Sheet(lowerButton, {}, &window);
    lower->open();
    auto* upper = new Sheet(fixedContent({200, 100}), {}, &window);
    upper->open();
    int clicks = 0;
    QObject::connect(lowerButton, &QPushButton::clicked, [&] { ++clicks; });
    EXPECT_EQ(Sheet::topSheet(&window), upper);
    QTest::mouseClick(lowerButton, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
    upper->reject();
    EXPECT_EQ(Sheet::topSheet(&window), lower);
    QTest::mouseClick(lowerButton, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

// The content of a sheet that takes every key it is given, and says which (the modifier keys
// pressed on their own apart).
class KeyLog : public QWidget {
public:
    KeyLog() { setFocusPolicy(Qt::StrongFocus); }
    std::vector<int> heard;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        if (key != Qt::Key_Control && key != Qt::Key_Shift && key != Qt::Key_Alt && key != Qt::Key_Meta) {
            heard.push_back(key);
        }
        event->accept();
    }
};

// The keys a user types in a sheet are the sheet's, also those the window behind binds for
// itself across the whole window (the editor binds Esc, Return and Space); commands with Ctrl
// stay refused, and a shortcut of the sheet's own still takes its key, also one the window behind
// binds too (the welcome tour's Esc over the editor's).
TEST(SheetKeys, KeysTypedInTheSheetReachItEvenWhereTheWindowBindsThem) {
    QWidget window;
    window.resize(900, 600);
    std::map<int, int> windowHeard;
    for (const QKeyCombination keys :
         {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::Key_Return), QKeyCombination(Qt::Key_Enter),
          QKeyCombination(Qt::Key_Space), QKeyCombination(Qt::Key_Left), QKeyCombination(Qt::CTRL | Qt::Key_E),
          QKeyCombination(Qt::Key_B)}) {
        auto* shortcut = new QShortcut(QKeySequence(keys), &window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, [&windowHeard, keys] { ++windowHeard[keys.toCombined()]; });
    }
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    auto* content = new KeyLog;
    auto* field = new QLineEdit(content);
    int ownShortcut = 0;
    for (const Qt::Key key : {Qt::Key_K, Qt::Key_B}) {
        auto* own = new QShortcut(QKeySequence(key), content);
        own->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(own, &QShortcut::activated, [&] { ++ownShortcut; });
    }
    auto* sheet = new Sheet(content, {}, &window);
    sheet->open();
    QApplication::processEvents();

    const struct {
        const char* what;
        QWidget* focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<int> contentHears;
        int ownShortcutFires;
    } cases[] = {
        {"Esc", content, Qt::Key_Escape, Qt::NoModifier, {Qt::Key_Escape}, 0},
        {"Esc in a text field", field, Qt::Key_Escape, Qt::NoModifier, {Qt::Key_Escape}, 0},
        {"Return in a text field", field, Qt::Key_Return, Qt::NoModifier, {Qt::Key_Return}, 0},
        {"Enter on the keypad", content, Qt::Key_Enter, Qt::KeypadModifier, {Qt::Key_Enter}, 0},
        {"Space", content, Qt::Key_Space, Qt::NoModifier, {Qt::Key_Space}, 0},
        {"Left", content, Qt::Key_Left, Qt::NoModifier, {Qt::Key_Left}, 0},
        {"a command of the window behind", content, Qt::Key_E, Qt::ControlModifier, {}, 0},
        {"a key the sheet binds itself", content, Qt::Key_K, Qt::NoModifier, {}, 1},
        {"a key the sheet and the window both bind", content, Qt::Key_B, Qt::NoModifier, {}, 1},
        {"... and again", content, Qt::Key_B, Qt::NoModifier, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.focus->setFocus();
        content->heard.clear();
        const int ownBefore = ownShortcut;
        QTest::keyClick(c.focus, c.key, c.modifiers);
        QApplication::processEvents();
        EXPECT_EQ(content->heard, c.contentHears);
        EXPECT_EQ(ownShortcut - ownBefore, c.ownShortcutFires);
    }
    EXPECT_TRUE(windowHeard.empty()) << "the window behind heard " << windowHeard.size() << " of its keys";
    EXPECT_TRUE(sheet->isOpen());
    sheet->reject();
    // Its shortcuts are the window's again once the sheet is gone.
    window.setFocus();
    QTest::keyClick(&window, Qt::Key_B);
    EXPECT_EQ(windowHeard[QKeyCombination(Qt::Key_B).toCombined()], 1);
}

}  // namespace
}  // namespace lumivid
