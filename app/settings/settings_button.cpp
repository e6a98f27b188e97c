#include "app/settings/settings_button.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

#include "app/theme/dark_button_style.h"

namespace lumivid {

SettingsButton::SettingsButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SettingsButton::sizeHint() const {
    const DarkButtonStyle look;
    const QFontMetricsF metrics(font());
    const qreal label = metrics.horizontalAdvance(text());
    // Taller than the application's buttons only where the desktop's text is larger than the
    // interface's: as much room above and below it as the button style gives its own text.
    const qreal room = look.height() - QFontMetricsF(look.font()).height();
    const qreal height = std::max(look.height(), metrics.height() + room);
    return {int(std::ceil(label + 2 * look.sidePadding())), int(std::ceil(height))};
}

}  // namespace lumivid
