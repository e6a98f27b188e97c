#pragma once

#include <QApplication>
#include <QColor>
#include <QCursor>
#include <QImage>
#include <QPalette>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/polish/clock.h"
#include "app/polish/manual_clock.h"
#include "app/theme/ink.h"

namespace lumivid::test {

// Colour `top` drawn at its own opacity over the opaque `bottom`.
inline QColor over(const QColor& top, const QColor& bottom) {
    const double a = top.alphaF();
    const auto channel = [a](double t, double b) { return int(std::lround((t * a + b * (1.0 - a)) * 255.0)); };
    return QColor(channel(top.redF(), bottom.redF()), channel(top.greenF(), bottom.greenF()),
                  channel(top.blueF(), bottom.blueF()));
}

inline QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

inline int colorDistance(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// How far apart a colour's channels lie. The accent, the brand's violet-to-blue gradient and the
// tally red stand far apart; the dark panel, the hairlines, the grey text and white do not.
inline int chroma(const QColor& colour) {
    return std::max({colour.red(), colour.green(), colour.blue()}) -
           std::min({colour.red(), colour.green(), colour.blue()});
}

// How well one colour reads on another: the ratio of their relative luminances (1 to 21), as
// the web's accessibility guidelines measure it; body text wants 4.5 or more.
inline double contrastRatio(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

#define EXPECT_COLOR_NEAR(actual, expected, tolerance)                           \
    EXPECT_LE(::lumivid::test::colorDistance((actual), (expected)), (tolerance)) \
        << "actual " << (actual).name().toStdString() << " expected " << (expected).name().toStdString()

// LUMIVID_REDUCED_MOTION for the life of the guard, unset afterwards.
class MotionSetting {
public:
    explicit MotionSetting(bool reduced) { qputenv("LUMIVID_REDUCED_MOTION", reduced ? "1" : "0"); }
    ~MotionSetting() { qunsetenv("LUMIVID_REDUCED_MOTION"); }
    MotionSetting(const MotionSetting&) = delete;
    MotionSetting& operator=(const MotionSetting&) = delete;
};

// A dark window to put controls on: a known background under every pixel, and a hand-driven
// clock for every animation made while it lives.
class Stage {
public:
    explicit Stage(QSize size = {480, 320}) : scope_(clock_), window_(std::make_unique<QWidget>()) {
        // The pointer stays where an earlier test left it; park it off the stage so no control
        // starts out hovered.
        QCursor::setPos(0, 0);
        QApplication::processEvents();
        QPalette palette = window_->palette();
        palette.setColor(QPalette::Window, background());
        window_->setPalette(palette);
        window_->setAutoFillBackground(true);
        window_->resize(size);
        window_->move(40, 40);
    }
    ~Stage() { window_.reset(); }

    static QColor background() { return Ink::panel(); }

    QWidget* window() const { return window_.get(); }
    ManualClock& clock() { return clock_; }

    // Shows the window and every control put on it since it was last shown (a widget added
    // to a visible parent stays hidden until shown), except those hidden on purpose.
    void show() {
        window_->show();
        for (QWidget* child : window_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
                child->show();
            }
        }
        QApplication::processEvents();
    }
    // Lets `ms` pass on the animation clock, then paints.
    void advance(std::int64_t ms) {
        clock_.advance(ms);
        QApplication::processEvents();
    }
    QImage grab() const { return window_->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QColor pixel(const QWidget* widget, QPointF point) const {
        const QPoint inWindow = widget->mapTo(window_.get(), point.toPoint());
        return grab().pixelColor(inWindow);
    }

private:
    ManualClock clock_;
    ScopedAnimationClock scope_;
    std::unique_ptr<QWidget> window_;
};

}  // namespace lumivid::test
