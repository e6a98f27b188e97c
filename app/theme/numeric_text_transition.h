#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <functional>

#include "app/polish/animation.h"
#include "app/polish/animator.h"
#include "app/polish/clock.h"

class QPainter;

namespace lumivid {

// How a figure changes in place: the characters that differ roll (the old one slides out and
// fades while the new one slides in and fades in), the ones that stay the same keep still.
// Counting down, new characters come from above and old ones leave downwards; counting up,
// new ones rise from below and old ones leave upwards, as the wheels of a counter turn.
// When the user asked for less motion the changed characters only cross-fade.
// It draws into any painter, so a widget or a badge that paints itself can carry it.
class NumericTextTransition {
public:
    enum class Count { up, down };

    explicit NumericTextTransition(const QString& text = {}, Clock& clock = Clock::animation());

    // Called on every frame of a change, usually to repaint.
    void setOnFrame(std::function<void()> onFrame);
    // What drives a change (Motion::spring() unless set); less motion always takes Motion::fade().
    void setAnimation(const Animation& animation) { animation_ = animation; }
    const Animation& animation() const { return animation_; }

    // Shows `text`, rolling the characters that differ from the text shown in the direction
    // of `count`. A change that comes while one is under way starts from the text it was
    // heading for.
    void setText(const QString& text, Count count = Count::up);
    // Shows `text` at once, as when the figure first appears.
    void showText(const QString& text);

    QString text() const { return text_; }
    // The text a change under way leaves; the text itself at rest.
    QString leavingText() const { return isChanging() ? before_ : text_; }
    bool isChanging() const { return progress_.isRunning(); }
    // 0 when a change starts, 1 at rest; a spring may pass 1 for a moment.
    double progress() const { return progress_.value(); }
    // How far a changed character travels, for a font.
    static qreal travel(const QFont& font);

    // Width of `text` as drawn in `font`: the sum of its characters' advances.
    static qreal width(const QString& text, const QFont& font);
    // Draws the text placed in `box` by `alignment`.
    void paint(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QFont& font,
               const QColor& color) const;

private:
    QString text_;
    QString before_;
    Count count_ = Count::up;
    bool plain_ = false;  // fade only: decided when the change starts
    Animation animation_;
    Animator progress_;
};

}  // namespace lumivid
