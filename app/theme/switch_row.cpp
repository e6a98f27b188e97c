/*
 * The titled row reuses the switch's state, animation and trailing track rect, and only measures
 * and paints the title into the space before the track.
 */
#include "app/theme/switch_row.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "app/theme/dark_switch_style.h"
#include "app/theme/ink.h"
#include "app/theme/optional_anchor.h"
#include "app/theme/typo.h"

namespace lumivid {

namespace {

constexpr qreal kTitleTrackSpacing = 8.0;
constexpr qreal kMinimumHeight = 22.0;

}  // namespace

SwitchRow::SwitchRow(const QString& title, std::optional<QString> anchor, QWidget* parent) : SwitchButton(parent) {
    setText(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title);
    OptionalAnchor{std::move(anchor)}.apply(this);
}

QSize SwitchRow::sizeHint() const {
    const QFontMetricsF metrics(Typo::body());
    const qreal width = metrics.horizontalAdvance(text()) + kTitleTrackSpacing + DarkSwitchStyle::trackWidth;
    // At least 22 px tall, even when both the font and the track are shorter.
    const qreal height = std::max({metrics.height(), DarkSwitchStyle::trackHeight, kMinimumHeight});
    return {int(std::ceil(width)), int(std::ceil(height))};
}

// Only the track's width, so a narrow layout can squeeze the title, which is then elided, down to
// nothing.
QSize SwitchRow::minimumSizeHint() const { return {int(DarkSwitchStyle::trackWidth), sizeHint().height()}; }

void SwitchRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!isEnabled()) {
        painter.setOpacity(0.4);
    }
    const QRectF track = trackRect();
    painter.setFont(Typo::body());
    painter.setPen(Ink::text());
    // The title ends 8 px before the track, and text too long for it is cut with an ellipsis at
    // its end.
    const QRectF titleRect(0, 0, track.left() - kTitleTrackSpacing, height());
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(Typo::body()).elidedText(text(), Qt::ElideRight, titleRect.width()));
    // The row belongs to the dark screens, whatever its window's palette.
    DarkSwitchStyle::paint(painter, track, knobPosition());
}

}  // namespace lumivid
