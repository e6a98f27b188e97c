/*
 * Tests `demoAnchor` and the shared `DemoAnchors` table: once a widget tagged with an id is on
 * screen, the table holds its rectangle in screen coordinates under that id, and the entry follows
 * moves and resizes of the window, the widget and any container between them. Each test builds a
 * 400 × 300 window at (100, 80) with an 80 × 24 button, shows it, waits through `settle`, then
 * compares `frames()` with `screenRect`. The table is shared across tests and entries outlive
 * their widgets, so every id carries the test's name.
 */
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "pivora/demo_anchors.h"

namespace pivora {
namespace {

// The rectangle the table is expected to hold: the widget's top-left mapped to global coordinates
// plus its own size, so the button always yields an 80 × 24 rectangle wherever the window lands.
QRectF screenRect(const QWidget* widget) {
    return {QPointF(widget->mapToGlobal(QPoint(0, 0))), QSizeF(widget->size())};
}

// Waits for the window system to deliver a geometry change of `window`.
void settle(QWidget* window, QPoint expectedPos) {
    // Gives the window system up to 2000 ms and fails the test if the window never arrives; the
    // `processEvents` that follows lets the geometry events still queued reach the anchor before
    // the table is read.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->pos() == expectedPos; }, 2000));
    QApplication::processEvents();
}

class DemoAnchorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
        window->move(100, 80);
        button = new QPushButton("Render", window.get());
        button->setGeometry(20, 30, 80, 24);
    }

    // Yields, for example, "go-RectangleFollowsMovesAndResizes", so an entry left by an earlier
    // test can never satisfy a later one.
    QString unique(const char* name) const {
        return QStringLiteral("%1-%2").arg(
            QString::fromLatin1(name),
            QString::fromStdString(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }

    const QHash<QString, QRectF>& frames() { return DemoAnchors::shared().frames(); }

    std::unique_ptr<QWidget> window;
    // Owned by `window` as its child and destroyed with it.
    QPushButton* button = nullptr;
};

TEST_F(DemoAnchorsTest, ShownWidgetPublishesItsScreenRectangle) {
    const QString id = unique("go");
    demoAnchor(button, id);
    EXPECT_FALSE(frames().contains(id)) << "nothing before the widget is on screen";
    window->show();
    settle(window.get(), QPoint(100, 80));
    ASSERT_TRUE(frames().contains(id));
    EXPECT_EQ(frames().value(id), screenRect(button));
    EXPECT_EQ(frames().value(id).size(), QSizeF(80, 24));
}

TEST_F(DemoAnchorsTest, RectangleFollowsMovesAndResizes) {
    const QString id = unique("go");
    auto* box = new QWidget(window.get());
    box->setGeometry(50, 50, 300, 200);
    auto* inner = new QPushButton("Play", box);
    inner->setGeometry(10, 10, 60, 20);
    demoAnchor(inner, id);
    window->show();
    settle(window.get(), QPoint(100, 80));

    // Each step changes one geometry; `windowPos` is the position `settle` waits for, which stays
    // (300, 200) once the first step has moved the window.
    const struct {
        const char* name;
        std::function<void()> change;
        QPoint windowPos;
    } steps[] = {
        {"the window moves", [&] { window->move(300, 200); }, QPoint(300, 200)},
        {"the widget moves", [&] { inner->move(40, 60); }, QPoint(300, 200)},
        {"the widget is resized", [&] { inner->resize(90, 30); }, QPoint(300, 200)},
        {"a container between moves", [&] { box->move(5, 5); }, QPoint(300, 200)},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        const QRectF before = frames().value(id);
        s.change();
        settle(window.get(), s.windowPos);
        // Proves each change produced a fresh report rather than a stale rectangle that merely
        // happens to match.
        EXPECT_NE(frames().value(id), before);
        EXPECT_EQ(frames().value(id), screenRect(inner));
    }
}

TEST_F(DemoAnchorsTest, LaterReportsReplaceEarlierOnesAndEntriesOutliveWidgets) {
    const QString shared = unique("shared");
    auto* other = new QPushButton("Other", window.get());
    other->setGeometry(200, 200, 50, 20);
    demoAnchor(button, shared);
    window->show();
    settle(window.get(), QPoint(100, 80));
    EXPECT_EQ(frames().value(shared), screenRect(button));

    demoAnchor(other, shared);
    EXPECT_EQ(frames().value(shared), screenRect(other)) << "the later report wins";

    const QRectF last = screenRect(other);
    delete other;
    EXPECT_EQ(frames().value(shared), last) << "the entry stays after the widget goes";
}

TEST_F(DemoAnchorsTest, ANewNamePublishesUnderItAndTheOldKeepsItsRectangle) {
    const QString oldId = unique("old");
    const QString newId = unique("new");
    demoAnchor(button, oldId);
    window->show();
    settle(window.get(), QPoint(100, 80));
    const QRectF first = frames().value(oldId);
    // After the rename, the move must update only the new id; the old entry keeps the rectangle it
    // had.
    demoAnchor(button, newId);
    button->move(60, 70);
    QApplication::processEvents();
    EXPECT_EQ(frames().value(newId), screenRect(button));
    EXPECT_EQ(frames().value(oldId), first);
}

TEST_F(DemoAnchorsTest, HiddenWidgetsPublishNothing) {
    const QString id = unique("hidden");
    auto* hidden = new QPushButton("Hidden", window.get());
    hidden->hide();
    demoAnchor(hidden, id);
    window->show();
    settle(window.get(), QPoint(100, 80));
    hidden->move(5, 5);
    QApplication::processEvents();
    EXPECT_FALSE(frames().contains(id));
    // A null widget publishes nothing, even for an id already tagged.
    demoAnchor(nullptr, id);
    EXPECT_FALSE(frames().contains(id));
}

}  // namespace
}  // namespace pivora
