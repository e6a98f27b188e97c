#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <functional>

#include "app/polish/animation.h"
#include "app/polish/animator.h"
#include "app/polish/clock.h"

class QPainter;

namespace lumivid {

// A symbol that gives way to another in place: the old one shrinks and fades while the new
// one grows from small and fades in. When the user asked for less motion the two only
// cross-fade. It draws into any painter, so any button that paints its own face can carry it.
class SymbolReplace {
public:
    explicit SymbolReplace(Clock& clock = Clock::animation());

    // Called on every frame of a change, usually to repaint.
    void setOnFrame(std::function<void()> onFrame);
    // What drives a change (Motion::spring() unless set); less motion always takes Motion::fade().
    void setAnimation(const Animation& animation) { animation_ = animation; }
    const Animation& animation() const { return animation_; }

    // Shows the symbol `name`; a different one replaces the symbol shown, the first one
    // simply appears.
    void setSymbol(const QString& name);
    QString symbol() const { return symbol_; }
    bool isChanging() const { return progress_.isRunning(); }

    // How small a symbol gets on its way out or in.
    static constexpr double smallest = 0.4;

    // Draws the symbol centred in `box` (see Symbols::draw).
    void paint(QPainter& painter, const QRectF& box, const QColor& color, qreal textSize) const;

private:
    QString symbol_;
    QString before_;
    bool plain_ = false;  // cross-fade only: decided when the change starts
    Animation animation_;
    Animator progress_;
};

}  // namespace lumivid
