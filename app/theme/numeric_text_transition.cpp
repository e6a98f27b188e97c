/*
 * Cuts the old and new text into grapheme clusters, pairs each new character with an old one it
 * stays as, and paints each pair as an Animator runs from 0 to 1. setText records the text being
 * left, the direction, and whether motion is reduced, then restarts progress at 0. paint works out
 * every position afresh from that state, so no per-character state is kept between frames.
 * showText jumps progress to 1, which ends any change under way.
 */
#include "app/theme/numeric_text_transition.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/polish/motion.h"
#include "app/polish/reduced_motion.h"

namespace lumivid {

namespace {

// The text cut into what a reader sees as characters, each with its left edge. Every
// character is drawn on its own at its own advance, at rest as well as while moving, so a
// figure at rest looks exactly like the end of a change.
struct Characters {
    QStringList parts;
    std::vector<qreal> left;
    qreal width = 0;
};

// Each part's left edge is the sum of the advances before it, and width is the total; an empty
// text gives no parts and width 0. Example: parts "1" and "0" with advances of 7 each give left
// edges 0 and 7 and a width of 14.
Characters charactersOf(const QString& text, const QFontMetricsF& metrics) {
    Characters result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        const QString part = text.mid(start, end - start);
        result.parts << part;
        result.left.push_back(result.width);
        result.width += metrics.horizontalAdvance(part);
        start = end;
    }
    return result;
}

// For each new character, the old one it stays as, or -1 when it changes. The common start
// and the common end stay; between them characters are compared from the right, where the
// place values of two figures line up.
std::vector<int> keptCharacters(const QStringList& before, const QStringList& after) {
    const qsizetype oldCount = before.size();
    const qsizetype newCount = after.size();
    std::vector<int> kept(std::size_t(newCount), -1);
    const qsizetype shorter = std::min(oldCount, newCount);
    qsizetype prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix]) {
        kept[std::size_t(prefix)] = int(prefix);
        ++prefix;
    }
    qsizetype suffix = 0;
    // The suffix may only use what the prefix left of the shorter list, so no character is claimed
    // twice.
    while (suffix < shorter - prefix && before[oldCount - 1 - suffix] == after[newCount - 1 - suffix]) {
        kept[std::size_t(newCount - 1 - suffix)] = int(oldCount - 1 - suffix);
        ++suffix;
    }
    const qsizetype oldMiddle = oldCount - prefix - suffix;
    const qsizetype newMiddle = newCount - prefix - suffix;
    // Example: 19 to 29 has no common start, and "9" is kept as the suffix; in the middle "1"
    // against "2" differs, so only that one rolls. For 99 to 100, "9" is compared with "0" twice
    // from the right, so every character rolls.
    for (qsizetype k = 0; k < std::min(oldMiddle, newMiddle); ++k) {
        const qsizetype o = prefix + oldMiddle - 1 - k;
        const qsizetype n = prefix + newMiddle - 1 - k;
        if (before[o] == after[n]) kept[std::size_t(n)] = int(o);
    }
    return kept;
}

qreal leftFor(const QRectF& box, Qt::Alignment alignment, qreal width) {
    // Right is tested first, then centre; anything else, including no horizontal flag, aligns
    // left.
    if (alignment & Qt::AlignRight) return box.right() - width;
    if (alignment & Qt::AlignHCenter) return box.center().x() - width / 2;
    return box.left();
}

qreal baselineFor(const QRectF& box, Qt::Alignment alignment, const QFontMetricsF& metrics) {
    if (alignment & Qt::AlignTop) return box.top() + metrics.ascent();
    if (alignment & Qt::AlignBottom) return box.bottom() - metrics.descent();
    // By default the line's height is centred in the box, and the baseline sits one ascent below
    // the top of that line.
    return box.top() + (box.height() - metrics.height()) / 2 + metrics.ascent();
}

}  // namespace

NumericTextTransition::NumericTextTransition(const QString& text, Clock& clock)
    : text_(text), before_(text), animation_(Motion::spring()), progress_(1.0, clock) {}

void NumericTextTransition::setOnFrame(std::function<void()> onFrame) { progress_.setOnFrame(std::move(onFrame)); }

void NumericTextTransition::setText(const QString& text, Count count) {
    if (text == text_) return;
    before_ = text_;
    text_ = text;
    count_ = count;
    // Reduced motion is read once, when the change starts, and holds for the whole change.
    plain_ = reducedMotion();
    // Each change restarts from 0, even one that arrives mid-change; before_ is then the text that
    // change was heading for.
    progress_.jumpTo(0.0);
    progress_.animateTo(1.0, plain_ ? Motion::fade() : animation_);
}

void NumericTextTransition::showText(const QString& text) {
    text_ = text;
    before_ = text;
    progress_.jumpTo(1.0);
}

// Proportional to the ascent, so a bigger font travels further; an ascent of 10 gives 4.
qreal NumericTextTransition::travel(const QFont& font) { return 0.4 * QFontMetricsF(font).ascent(); }

qreal NumericTextTransition::width(const QString& text, const QFont& font) {
    return charactersOf(text, QFontMetricsF(font)).width;
}

void NumericTextTransition::paint(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QFont& font,
                                  const QColor& color) const {
    const QFontMetricsF metrics(font);
    const Characters after = charactersOf(text_, metrics);
    const qreal baseline = baselineFor(box, alignment, metrics);
    const qreal afterLeft = leftFor(box, alignment, after.width);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    const qreal opacity = painter.opacity();
    // Opacity multiplies the painter's own, so a caller that fades the whole figure still fades
    // it. A spring overshoot above 1 is capped, and 0 or less draws nothing.
    const auto draw = [&](const QString& part, qreal x, qreal y, double shown) {
        if (shown <= 0.0) return;
        painter.setOpacity(opacity * std::min(shown, 1.0));
        painter.drawText(QPointF(x, y), part);
    };

    // At rest each character is still drawn on its own at its summed advance, the same places a
    // change ends at.
    if (!isChanging()) {
        for (qsizetype i = 0; i < after.parts.size(); ++i)
            draw(after.parts[i], afterLeft + after.left[std::size_t(i)], baseline, 1.0);
        painter.restore();
        return;
    }

    const Characters before = charactersOf(before_, metrics);
    const qreal beforeLeft = leftFor(box, alignment, before.width);
    const double p = progress();
    const double shown = std::clamp(p, 0.0, 1.0);
    // Down: the old character leaves downwards and the new one comes from above.
    const qreal step = plain_ ? 0.0 : travel(font) * (count_ == Count::down ? 1.0 : -1.0);
    const std::vector<int> kept = keptCharacters(before.parts, after.parts);
    std::vector<bool> leaving(std::size_t(before.parts.size()), true);
    for (qsizetype i = 0; i < after.parts.size(); ++i) {
        const qreal to = afterLeft + after.left[std::size_t(i)];
        const int j = kept[std::size_t(i)];
        if (j >= 0) {
            const qreal from = beforeLeft + before.left[std::size_t(j)];
            // A kept character already within a hundredth of a pixel of its place stays still, and
            // its old counterpart is marked as not leaving.
            if (std::abs(to - from) < 0.01) {
                leaving[std::size_t(j)] = false;
                draw(after.parts[i], to, baseline, 1.0);
                continue;
            }
            // Example, left-aligned "9" to "19" with advance 7: the kept "9" slides from x 0 to 7
            // as progress rises. With reduced motion it falls through and cross-fades like a
            // changed character.
            if (!plain_) {
                // A kept character that the new length moves sideways slides there.
                leaving[std::size_t(j)] = false;
                draw(after.parts[i], from + (to - from) * p, baseline, 1.0);
                continue;
            }
        }
        // Changed characters come in with progress. At p 0.5 with a travel of 4, one sits 2 from
        // the baseline at half opacity.
        draw(after.parts[i], to, baseline - step * (1.0 - p), shown);
    }
    // Old characters that no new one stays as move by step times p and fade by the inverse of
    // shown.
    for (qsizetype j = 0; j < before.parts.size(); ++j) {
        if (leaving[std::size_t(j)])
            draw(before.parts[j], beforeLeft + before.left[std::size_t(j)], baseline + step * p, 1.0 - shown);
    }
    painter.restore();
}

}  // namespace lumivid
