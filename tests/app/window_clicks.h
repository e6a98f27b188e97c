#pragma once

#include <QApplication>
#include <QPoint>
#include <QPointF>
#include <QTest>
#include <QWindow>

namespace lumivid::test {

// A left click at `at` (in the window's coordinates) through the window, as the desktop delivers
// it: Qt tells a double click, and the widget under the pointer, as it does for the user's
// clicks. The press is stamped `ms` on the events' clock, by which Qt tells a double click, so a
// test sets the time between two clicks without waiting.
inline void clickThroughWindow(QWindow* window, QPoint at, int ms) {
    const QPointF global = window->mapToGlobal(QPointF(at));
    qt_handleMouseEvent(window, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, {}, ms);
    qt_handleMouseEvent(window, at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, {}, ms + 50);
    QApplication::processEvents();
}

// A time on the events' clock well past any click QTest sent so far.
inline int clickTimeAfterQTest() { return QTest::lastMouseTimestamp + 100000; }

}  // namespace lumivid::test
