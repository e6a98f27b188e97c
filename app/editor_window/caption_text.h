#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

namespace lumivid {

// A line of the panels' own words in a given font and colour: plain text, never markup, on no
// background, and the same colour whether or not its row is enabled.
QLabel* captionText(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

}  // namespace lumivid
