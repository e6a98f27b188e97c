/*
 * Cross-fades a widget's text. setText keeps the outgoing word and colour, resets an Animator's
 * progress to 0 and runs it to 1, and every animation frame repaints. paintEvent draws the old
 * word at opacity 1 − progress and the new word at progress, both in the same rect and alignment.
 * sizeHint takes the wider of the two words, so neither is cut off while both are showing.
 */
#include "app/theme/fading_text.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

#include "app/polish/motion.h"
#include "app/polish/reduced_motion.h"

namespace lumivid {

FadingText::FadingText(QWidget* parent, Clock& clock) : QWidget(parent), progress_(1.0, clock) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    progress_.setOnFrame([this] { update(); });
}

void FadingText::setText(const QString& text, const QColor& color) {
    if (text == text_ && color == color_) return;
    // Counts as the first text only while nothing has been set yet: no text and no valid colour.
    // That first text shows at full strength with no fade.
    const bool first = text_.isEmpty() && !color_.isValid();
    before_ = text_;
    beforeColor_ = color_;
    text_ = text;
    color_ = color;
    if (first) {
        progress_.jumpTo(1.0);
    } else {
        progress_.jumpTo(0.0);
        // Under reduced motion, the word fades along the plain fade curve instead of the spring.
        progress_.animateTo(1.0, reducedMotion() ? Motion::fade() : Motion::spring());
    }
    updateGeometry();
    update();
}

void FadingText::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

QSize FadingText::sizeHint() const {
    const QFontMetrics metrics(font());
    const int width = std::max(metrics.horizontalAdvance(text_), metrics.horizontalAdvance(before_));
    return {width + 1, metrics.height()};
}

void FadingText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    // Clamped so a curve that overshoots never gives an opacity outside 0..1.
    const double shown = std::clamp(progress_.value(), 0.0, 1.0);
    if (shown < 1.0 && !before_.isEmpty()) {
        painter.setOpacity(1.0 - shown);
        painter.setPen(beforeColor_);
        painter.drawText(rect(), static_cast<int>(alignment_), before_);
    }
    if (shown > 0.0) {
        painter.setOpacity(shown);
        painter.setPen(color_);
        painter.drawText(rect(), static_cast<int>(alignment_), text_);
    }
}

}  // namespace lumivid
