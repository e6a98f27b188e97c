/*
 * Draws one preset card of the set-up grid and supplies its texts and measures. The constructor
 * ties two animators, selection and hover, to repaints. setSelected and the enter and leave events
 * only move their targets, and paintEvent reads their current values to blend the fill, the
 * gradient ring, the canvas outline and the title colour. The little canvas is sized by
 * thumbnailSize. The subtitle is wrapped by balancedLines, which halves its way to the narrowest
 * width that still gives two lines.
 */
#include "app/render_sheet/preset_card.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include "app/polish/motion.h"
#include "app/theme/colour_mix.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/symbols.h"

namespace lumivid {

namespace {

// Inset of the strip and of the text from the card's left, right and top edges.
constexpr qreal kPadding = 10.0;
// Taller than the thumbnail's 40-point long side, so every canvas shape sits inside the strip with
// room round it.
constexpr qreal kStripHeight = 44.0;
constexpr qreal kThumbLongSide = 40.0;
constexpr qreal kGapBelowStrip = 8.0;

QFont titleFont() { return Fonts::font(FontDesign::text, 12.0, QFont::DemiBold); }

}  // namespace

QFont PresetCard::subtitleFont() { return Fonts::font(FontDesign::text, 10.5); }

namespace {

// How many lines `text` takes at `width`.
int lineCount(const QString& text, const QFont& font, qreal width) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    int count = 0;
    // Each line takes the full width and the loop ends when the text runs out, so the count is the
    // number of wrapped lines.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++count;
    }
    layout.endLayout();
    return count;
}

// Wraps `text` into at most two lines of `width`, the second ending in "…" when it is cut.
QStringList twoLines(const QString& text, const QFont& font, qreal width) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid() && lines.size() < 2; line = layout.createLine()) {
        line.setLineWidth(width);
        // Trimmed so the space a break leaves at the end or start of a line is not drawn.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
        // When the second line stops short of the text's end, it is replaced by all the rest of
        // the text elided to the width, so the ellipsis marks what was dropped.
        if (lines.size() == 2 && line.textStart() + line.textLength() < text.size()) {
            lines.back() = QFontMetricsF(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
        }
    }
    layout.endLayout();
    return lines;
}

}  // namespace

QStringList PresetCard::balancedLines(const QString& text, const QFont& font, qreal width) {
    // A text that needs two lines is broken where both are about as long: the narrowest width
    // that still holds it in two, rather than a full first line and one word left alone.
    if (lineCount(text, font, width) != 2) return twoLines(text, font, width);
    // Binary search between a width known to hold the text in two lines and one known to be too
    // narrow, for at most 12 halvings or until they are within half a point. For example, a width
    // of 92 starts the bracket at 0..92; if 46 gives three lines, 46 becomes too narrow and 69 is
    // tried next.
    qreal fits = width;
    qreal tooNarrow = 0;
    for (int step = 0; step < 12 && fits - tooNarrow > 0.5; ++step) {
        const qreal middle = (fits + tooNarrow) / 2;
        if (lineCount(text, font, middle) <= 2) {
            fits = middle;
        } else {
            tooNarrow = middle;
        }
    }
    return twoLines(text, font, fits);
}

PresetCard::PresetCard(RenderPreset preset, AspectRatio aspect, QSizeF source, QWidget* parent)
    : QAbstractButton(parent), preset_(preset), aspect_(aspect), source_(source) {
    setCursor(Qt::PointingHandCursor);
    // No focus of its own: Return and Esc keep reaching the sheet.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title(preset));
    // Every animator frame schedules a repaint, so the eased values reach paintEvent.
    selection_.setOnFrame([this] { update(); });
    hover_.setOnFrame([this] { update(); });
}

QString PresetCard::title(RenderPreset preset) {
    switch (preset) {
        case RenderPreset::gif: return QStringLiteral("GIF");
        case RenderPreset::square: return QStringLiteral("Square for X");
        case RenderPreset::vertical: return QStringLiteral("Vertical for Reels");
        case RenderPreset::youtube: return QStringLiteral("YouTube");
        // The MP4 preset breaks out to the title after the switch, which any value not listed also
        // reaches.
        case RenderPreset::master: break;
    }
    return QStringLiteral("MP4");
}

QString PresetCard::subtitle(RenderPreset preset) {
    switch (preset) {
        case RenderPreset::gif: return QStringLiteral("Loops, no sound");
        // A no-break space before each dot keeps it at the end of a line, never the start of one.
        case RenderPreset::square: return QStringLiteral("1:1\u00A0· 1080\u00A0· 30 fps");
        case RenderPreset::vertical: return QStringLiteral("9:16\u00A0· follows the action");
        case RenderPreset::youtube: return QStringLiteral("16:9\u00A0· 1080p\u00A0· 60 fps");
        case RenderPreset::master: break;
    }
    return QStringLiteral("Your canvas, up to 4K");
}

QSizeF PresetCard::thumbnailSize(AspectRatio aspect, QSizeF source) {
    const double r = ratio(aspect, source);
    // The ratio is width over height. A 16:9 canvas gives 40 × 22.5 and a 9:16 canvas gives 22.5 ×
    // 40.
    if (r >= 1.0) return {kThumbLongSide, kThumbLongSide / r};
    return {kThumbLongSide * r, kThumbLongSide};
}

void PresetCard::setSelected(bool selected) {
    // An unchanged value returns early, so the spring is not restarted toward the same target.
    if (selected_ == selected) return;
    selected_ = selected;
    selection_.setTarget(selected ? 1.0 : 0.0, Motion::snappy());
    update();
}

void PresetCard::setAspect(AspectRatio aspect) {
    if (aspect_ == aspect) return;
    aspect_ = aspect;
    update();
}

QSize PresetCard::sizeHint() const { return {112, int(minimumHeight)}; }
// Width 10 lets the grid squeeze cards narrow; the height stays fixed at minimumHeight.
QSize PresetCard::minimumSizeHint() const { return {10, int(minimumHeight)}; }

void PresetCard::enterEvent(QEnterEvent* event) {
    hover_.setTarget(1.0, Motion::snappy());
    QAbstractButton::enterEvent(event);
}

void PresetCard::leaveEvent(QEvent* event) {
    hover_.setTarget(0.0, Motion::snappy());
    QAbstractButton::leaveEvent(event);
}

void PresetCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal chosen = selection_.value();
    const qreal hovered = hover_.value();
    // Inset by half of the 1.5-point gradient ring drawn on this rectangle, so the ring stays
    // inside the widget.
    const QRectF card = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);

    // At rest 60 % of the raised ink, full raised ink when hovered, and blended toward raisedHover
    // as the card becomes chosen.
    const QColor resting = mix(withAlpha(Ink::raised(), 0.6), Ink::raised(), hovered);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mix(resting, Ink::raisedHover(), chosen));
    painter.drawRoundedRect(card, cornerRadius, cornerRadius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Ink::hairline(), 1.0));
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    if (chosen > 0.0) {
        // The ring's opacity follows the selection value, so it fades in and out with the spring.
        painter.setOpacity(chosen);
        painter.setPen(QPen(QBrush(Ink::gradient(card, layoutDirection())), 1.5));
        painter.drawRoundedRect(card, cornerRadius, cornerRadius);
        painter.setOpacity(1.0);
    }

    // The canvas of the preset, centred in its strip.
    const QRectF strip(kPadding, kPadding, width() - 2 * kPadding, kStripHeight);
    const QSizeF thumb = thumbnailSize(aspect_, source_);
    const QRectF shape(strip.center() - QPointF(thumb.width() / 2, thumb.height() / 2), thumb);
    painter.setPen(Qt::NoPen);
    // A faint white fill of 8 %; a chosen card lays the gradient over it.
    painter.setBrush(QColor(255, 255, 255, int(0.08 * 255)));
    painter.drawRoundedRect(shape, 3, 3);
    if (chosen > 0.0) {
        painter.setOpacity(chosen);
        painter.setBrush(QBrush(Ink::gradient(shape, layoutDirection())));
        painter.drawRoundedRect(shape, 3, 3);
        painter.setOpacity(1.0);
    }
    painter.setBrush(Qt::NoBrush);
    // The outline's alpha runs from 18 % at rest to 40 % when fully chosen.
    painter.setPen(QPen(QColor(255, 255, 255, int((0.18 + 0.22 * chosen) * 255)), 1.0));
    painter.drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
    if (preset_ == RenderPreset::gif) {
        Symbols::draw(painter, shape, QStringLiteral("arrow.triangle.2.circlepath"), QColor(255, 255, 255, 217), 11.0);
    }

    // The name on one line, the line on what it makes on at most two.
    const qreal textWidth = width() - 2 * kPadding;
    qreal top = strip.bottom() + kGapBelowStrip;
    QFont font = titleFont();
    QFontMetricsF metrics(font);
    const QString name = title(preset_);
    if (metrics.horizontalAdvance(name) > textWidth) {
        // Shrinks to 85 % before it gives up characters.
        font = Fonts::font(FontDesign::text, 12.0 * std::max(0.85, textWidth / metrics.horizontalAdvance(name)),
                           QFont::DemiBold);
        metrics = QFontMetricsF(font);
    }
    painter.setFont(font);
    // The title brightens from text2 to text as the card becomes chosen.
    painter.setPen(mix(Ink::text2(), Ink::text(), chosen));
    painter.drawText(QRectF(kPadding, top, textWidth, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(name, Qt::ElideRight, textWidth));
    // A 2-point gap separates the title from the subtitle.
    top += metrics.height() + 2;
    const QFont small = subtitleFont();
    const QFontMetricsF smallMetrics(small);
    painter.setFont(small);
    painter.setPen(Ink::text3());
    // Each subtitle line takes one line height of the small font, so two lines end lower than one.
    for (const QString& line : balancedLines(subtitle(preset_), small, textWidth)) {
        painter.drawText(QRectF(kPadding, top, textWidth, smallMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         line);
        top += smallMetrics.height();
    }
}

}  // namespace lumivid
