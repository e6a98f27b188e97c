#pragma once

#include <QColor>
#include <QString>

class QLineEdit;
class QWidget;

namespace lumivid {

// A one-line text field of the sheets: body text on `background`, a strong hairline that turns
// to the accent while typing, 28 points high, the placeholder in the quiet text colour.
QLineEdit* lineField(const QString& text, const QString& placeholder, const QColor& background,
                     QWidget* parent = nullptr);

}  // namespace lumivid
