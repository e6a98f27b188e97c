/*
 * setSymbol records the outgoing name and restarts one progress animator from 0 to 1. paint reads
 * that progress on each frame and derives the opacity and scale of both symbols from it, falling
 * back to drawing the current symbol alone once the animator stops.
 */
#include "app/theme/symbol_replace.h"

#include <QPainter>

#include <algorithm>

#include "app/polish/motion.h"
#include "app/polish/reduced_motion.h"
#include "app/theme/symbols.h"

namespace lumivid {

SymbolReplace::SymbolReplace(Clock& clock) : animation_(Motion::spring()), progress_(1.0, clock) {}

void SymbolReplace::setOnFrame(std::function<void()> onFrame) { progress_.setOnFrame(std::move(onFrame)); }

void SymbolReplace::setSymbol(const QString& name) {
    if (name == symbol_) return;
    before_ = symbol_;
    symbol_ = name;
    // With nothing shown before, the new symbol appears at full size with no motion.
    if (before_.isEmpty()) {
        progress_.jumpTo(1.0);
        return;
    }
    plain_ = reducedMotion();
    progress_.jumpTo(0.0);
    progress_.animateTo(1.0, plain_ ? Motion::fade() : animation_);
}

void SymbolReplace::paint(QPainter& painter, const QRectF& box, const QColor& color, qreal textSize) const {
    if (!isChanging()) {
        Symbols::draw(painter, box, symbol_, color, textSize);
        return;
    }
    const double p = progress_.value();
    // Opacity uses the progress clamped to 0..1, while the scales below use p as it comes.
    const double shown = std::clamp(p, 0.0, 1.0);
    const qreal opacity = painter.opacity();
    const auto draw = [&](const QString& name, double amount, double scale) {
        if (amount <= 0.0) return;
        painter.save();
        painter.setOpacity(opacity * std::min(amount, 1.0));
        if (!plain_) {
            painter.translate(box.center());
            painter.scale(scale, scale);
            painter.translate(-box.center());
        }
        Symbols::draw(painter, box, name, color, textSize);
        painter.restore();
    };
    // The old symbol is mostly gone before the new one has grown much, so the two read as
    // one giving way to the other rather than as a blend.
    const double out = plain_ ? shown : std::clamp(p / 0.6, 0.0, 1.0);
    const double in = plain_ ? shown : std::clamp((p - 0.2) / 0.8, 0.0, 1.0);
    // At p 0.5 the old symbol is drawn at opacity 0.17 and scale 0.5, and the new one at opacity
    // 0.375 and scale 0.625. Below p 0.2 the new one's amount is 0, so only the old one is drawn.
    draw(before_, 1.0 - out, 1.0 - (1.0 - smallest) * out);
    draw(symbol_, in, smallest + (1.0 - smallest) * std::max(p - 0.2, 0.0) / 0.8);
}

}  // namespace lumivid
