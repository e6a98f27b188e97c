#pragma once

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QString>
#include <QTabBar>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

#include "app/theme/focus_ring.h"
#include "app/theme/value_slider.h"

namespace lumivid::test {

// One stop of the keyboard's focus on its way round a window.
struct TabStop {
    std::string name;     // the control's kind and text, for messages
    bool ringed = false;  // the application's ring is drawn round it
    bool ownLook = false;  // a field, slider or tab, which shows the keyboard in its own look
    bool pictureChanged = false;  // the window looks different from before the Tab
};

inline std::string describe(const QWidget* widget) {
    if (widget == nullptr) return "nothing";
    std::string name = widget->metaObject()->className();
    QString text = widget->accessibleName();
    if (text.isEmpty()) text = widget->property("text").toString();
    if (text.isEmpty()) text = widget->objectName();
    if (!text.isEmpty()) name += " “" + text.toStdString() + "”";
    return name;
}

// Presses Tab in `window` up to `limit` times, or until the focus comes back to the first control
// it reached, and says what each stop showed. The ring follows the keyboard once the user tabs.
// With `pictures`, the window at each stop is saved as `pictures` followed by the stop's number.
inline std::vector<TabStop> walkTabs(QWidget& window, int limit, const QString& pictures = {}) {
    FocusRing::install();
    std::vector<TabStop> stops;
    const QWidget* first = nullptr;
    for (int i = 0; i < limit; ++i) {
        QApplication::processEvents();
        const QImage before = window.grab().toImage();
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : &window, Qt::Key_Tab);
        QApplication::processEvents();
        QWidget* now = QApplication::focusWidget();
        if (now == nullptr || now == first) break;
        if (first == nullptr) first = now;
        TabStop stop;
        stop.name = describe(now);
        stop.ringed = FocusRing::ringed() == now;
        stop.ownLook = qobject_cast<QLineEdit*>(now) != nullptr || qobject_cast<QAbstractSpinBox*>(now) != nullptr ||
                       qobject_cast<QAbstractSlider*>(now) != nullptr || qobject_cast<QTabBar*>(now) != nullptr ||
                       qobject_cast<ValueSlider*>(now) != nullptr;
        const QImage after = window.grab().toImage();
        stop.pictureChanged = after != before;
        if (!pictures.isEmpty()) after.save(pictures + QString::number(i + 1) + QStringLiteral(".png"));
        stops.push_back(stop);
    }
    return stops;
}

// Every stop of a walk shows where the keyboard is, and changes the window's picture.
inline void expectEveryStopShows(const std::vector<TabStop>& stops) {
    EXPECT_FALSE(stops.empty()) << "Tab reaches no control";
    for (const TabStop& stop : stops) {
        EXPECT_TRUE(stop.ringed || stop.ownLook) << stop.name << " takes the focus and shows nothing";
        EXPECT_TRUE(stop.pictureChanged) << "Tab onto " << stop.name << " changes no pixel";
    }
}

}  // namespace lumivid::test
