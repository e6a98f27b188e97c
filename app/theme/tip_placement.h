#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QLabel;
class QWidget;

namespace lumivid {

// Tooltips go above what the pointer is on, never over it: a tip under the pointer would hide
// the very frame a user scrubs through or the control being read.
class TipPlacement : public QObject {
    Q_OBJECT

public:
    // Room kept between a tip and what it keeps clear of.
    static constexpr int gap = 6;
    // How far a pointer's arrow reaches below its hot spot, kept clear when a tip must go below.
    static constexpr int pointerReach = 20;

    // Where a tip of `tip` size goes, in global coordinates: centred over the pointer and above
    // both the pointer and `keepClear` (empty for the pointer alone); below them when `screen`
    // has no room above; always inside `screen`.
    static QPoint topLeftFor(QSize tip, QPoint pointer, QRect keepClear, QRect screen);

    // Shows `text` for `widget` as QToolTip does, placed by topLeftFor(). An empty text hides
    // the tip.
    static void show(const QString& text, QPoint pointer, QWidget* widget, QRect keepClear = {});

    // The tip on screen now, if any.
    static QLabel* shownTip();

    // The part of `widget` a tip keeps clear of: a control of a line's height as a whole, a
    // larger area only around the pointer.
    static QRect clearAreaOf(const QWidget* widget);

    // Watches the whole application: every widget that relies on its toolTip() text gets its
    // tip placed this way. Widgets that answer tooltip events themselves call show().
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace lumivid
