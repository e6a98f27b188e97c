/*
 * A KeyCap converts its shortcut text through platformKeys, both when built and in setKeys. It
 * sizes itself from the key font's text width plus side padding, at a fixed height. It paints a
 * rounded plate, centred text and a one-pixel edge. Colours come from Ink for the dark palette, or
 * from the window's text colour at small opacities for the system palette.
 */
#include "app/theme/key_cap.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/theme/colour_mix.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/platform_keys.h"

namespace lumivid {

namespace {

// One source for the font, so sizeHint() measures with the same font paintEvent() draws with.
QFont keyFont() { return Fonts::font(FontDesign::mono, 11.5, QFont::DemiBold); }

}  // namespace

KeyCap::KeyCap(const QString& keys, Palette palette, QWidget* parent)
    : QWidget(parent), keys_(platformKeys(keys)), palette_(palette) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Nothing is painted behind the widget, so the parent shows through the rounded corners.
    setAttribute(Qt::WA_NoSystemBackground);
    setAccessibleName(keys_);
}

void KeyCap::setKeys(const QString& keys) {
    const QString shown = platformKeys(keys);
    // Compares the converted text, so another spelling that shows the same keys triggers no
    // relayout.
    if (shown == keys_) return;
    keys_ = shown;
    setAccessibleName(keys_);
    updateGeometry();
    update();
}

QSize KeyCap::sizeHint() const {
    const qreal textWidth = QFontMetricsF(keyFont()).horizontalAdvance(keys_);
    // Example: a text width of 40.3 plus 2 × 7 gives 54.3, which rounds up to 55; the height is
    // always 22.
    return {int(std::ceil(textWidth + 2 * sidePadding)), int(height)};
}

void KeyCap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor primary = palette().color(QPalette::WindowText);
    const QColor textColor = palette_ == Palette::dark ? Ink::text() : primary;
    const QColor fill = palette_ == Palette::dark ? Ink::raised() : scaledAlpha(primary, 0.06);
    const QColor line = palette_ == Palette::dark ? Ink::hairlineStrong() : scaledAlpha(primary, 0.14);

    const QRectF area(rect());
    QPainterPath plate;
    plate.addRoundedRect(area, cornerRadius, cornerRadius);
    painter.fillPath(plate, fill);
    painter.setFont(keyFont());
    painter.setPen(textColor);
    // The text is inset by the side padding horizontally only.
    painter.drawText(area.adjusted(sidePadding, 0, -sidePadding, 0), Qt::AlignCenter, keys_);
    QPainterPath edge;
    // Inset by half a pixel, with the radius reduced to match, so the one-pixel stroke lands on
    // pixel centres inside the plate.
    edge.addRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
    painter.strokePath(edge, QPen(line, 1.0));
}

}  // namespace lumivid
