#include "app/settings/settings_button.h"

#include <QFontMetricsF>

#include <cmath>

#include "app/theme/dark_button_style.h"

namespace lumivid {

SettingsButton::SettingsButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SettingsButton::sizeHint() const {
    const DarkButtonStyle look;
    const qreal label = QFontMetricsF(font()).horizontalAdvance(text());
    return {int(std::ceil(label + 2 * look.sidePadding())), int(std::ceil(look.height()))};
}

}  // namespace lumivid
