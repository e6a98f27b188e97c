/*
 * Builds a sheet's text field: a QLineEdit with the body font and a fixed height, styled by a
 * style sheet whose colours come from Ink through cssColor, with the placeholder colour set
 * through the palette.
 */
#include "app/theme/line_field.h"

#include <QLineEdit>

#include "app/theme/hex_string.h"
#include "app/theme/ink.h"
#include "app/theme/radius.h"
#include "app/theme/typo.h"

namespace lumivid {

QLineEdit* lineField(const QString& text, const QString& placeholder, const QColor& background, QWidget* parent) {
    auto* field = new QLineEdit(text, parent);
    field->setPlaceholderText(placeholder);
    field->setFont(Typo::body());
    field->setFixedHeight(28);
    // The first arg() call fills %1 to %4, and the second fills %5 with the radius. %4 appears
    // twice, so both the selection and the focus border use the accent.
    field->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: %5px;"
                       " padding: 0 8px; selection-background-color: %4; selection-color: white; }"
                       "QLineEdit:focus { border: 1px solid %4; }")
            .arg(cssColor(background), cssColor(Ink::text()), cssColor(Ink::hairlineStrong()), cssColor(Ink::accent()))
            .arg(Radius::control));
    QPalette palette = field->palette();
    // Set through the palette, since the style sheet here gives no placeholder colour.
    palette.setColor(QPalette::PlaceholderText, Ink::text3());
    field->setPalette(palette);
    return field;
}

}  // namespace lumivid
