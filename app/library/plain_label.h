#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

namespace lumivid {

// A label for the library's texts: never read as markup (names and search texts are the
// user's), in a given font and colour, on no background of its own.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

}  // namespace lumivid
