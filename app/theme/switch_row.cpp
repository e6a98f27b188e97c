#include "app/theme/switch_row.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "app/polish/with_motion.h"
#include "app/theme/dark_switch_style.h"
#include "app/theme/ink.h"
#include "app/theme/optional_anchor.h"
#include "app/theme/typo.h"

namespace lumivid {

namespace {

constexpr qreal kSpacing = 8.0;
constexpr qreal kMinimumHeight = 22.0;

}  // namespace

SwitchRow::SwitchRow(const QString& title, std::optional<QString> anchor, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title);
    setAccessibleDescription(tr("Off"));
    on_.setOnFrame([this] { update(); });
    connect(this, &QAbstractButton::toggled, this, &SwitchRow::onToggled);
    OptionalAnchor{std::move(anchor)}.apply(this);
}

void SwitchRow::nextCheckState() {
    // A flip by the user slides the knob on its own spring; a value set from outside follows
    // the motion in force, if any.
    const MotionTransaction flip(DarkSwitchStyle::flipAnimation());
    QAbstractButton::nextCheckState();
}

void SwitchRow::onToggled(bool checked) {
    on_.setTarget(checked ? 1.0 : 0.0);
    // Assistive technologies read the state as words.
    setAccessibleDescription(checked ? tr("On") : tr("Off"));
}

void SwitchRow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        update();
    }
    QAbstractButton::changeEvent(event);
}

QRectF SwitchRow::trackRect() const {
    return {width() - DarkSwitchStyle::trackWidth, (height() - DarkSwitchStyle::trackHeight) / 2,
            DarkSwitchStyle::trackWidth, DarkSwitchStyle::trackHeight};
}

QSize SwitchRow::sizeHint() const {
    const QFontMetricsF metrics(Typo::body());
    const qreal width = metrics.horizontalAdvance(text()) + kSpacing + DarkSwitchStyle::trackWidth;
    const qreal height = std::max({metrics.height(), DarkSwitchStyle::trackHeight, kMinimumHeight});
    return {int(std::ceil(width)), int(std::ceil(height))};
}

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
    const QRectF titleRect(0, 0, track.left() - kSpacing, height());
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(Typo::body()).elidedText(text(), Qt::ElideRight, titleRect.width()));
    DarkSwitchStyle::paint(painter, track, on_.value());
}

}  // namespace lumivid
