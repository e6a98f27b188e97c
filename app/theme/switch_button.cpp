/*
 * The standalone switch keeps its knob's position in one animator whose target follows the checked
 * state through toggled, and every frame of that animator repaints. Painting hands the track rect,
 * the knob's position and the palette's appearance to the shared switch style.
 */
#include "app/theme/switch_button.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

#include "app/polish/with_motion.h"
#include "app/theme/dark_switch_style.h"
#include "app/theme/ink.h"

namespace lumivid {

SwitchButton::SwitchButton(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    // Tab focus only, so a click flips the switch without taking the keyboard focus.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleDescription(tr("Off"));
    on_.setOnFrame([this] { update(); });
    connect(this, &QAbstractButton::toggled, this, &SwitchButton::onToggled);
}

void SwitchButton::nextCheckState() {
    // A flip by the user slides the knob on its own spring; a value set from outside follows
    // the motion in force, if any.
    const MotionTransaction flip(DarkSwitchStyle::flipAnimation());
    // This sets the checked state, and toggled reaches onToggled at once, so the knob's new target
    // is set while the transaction is still in scope.
    QAbstractButton::nextCheckState();
}

void SwitchButton::onToggled(bool checked) {
    on_.setTarget(checked ? 1.0 : 0.0);
    // Assistive technologies read the state as words.
    setAccessibleDescription(checked ? tr("On") : tr("Off"));
}

void SwitchButton::changeEvent(QEvent* event) {
    // Both change how the switch is drawn (its opacity, its light or dark look), so it repaints.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange) {
        update();
    }
    QAbstractButton::changeEvent(event);
}

QRectF SwitchButton::trackRect() const {
    return {width() - DarkSwitchStyle::trackWidth, (height() - DarkSwitchStyle::trackHeight) / 2,
            DarkSwitchStyle::trackWidth, DarkSwitchStyle::trackHeight};
}

FocusOutline::Shape SwitchButton::focusOutline() const {
    return {trackRect(), DarkSwitchStyle::trackHeight / 2};
}

QSize SwitchButton::sizeHint() const {
    return {int(std::ceil(DarkSwitchStyle::trackWidth)), int(std::ceil(DarkSwitchStyle::trackHeight))};
}

void SwitchButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!isEnabled()) painter.setOpacity(0.4);
    DarkSwitchStyle::paint(painter, trackRect(), on_.value(), Ink::appearanceOf(palette()));
}

}  // namespace lumivid
