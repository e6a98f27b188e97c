#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

namespace lumivid {

// A label for a text that may be the user's (a reel's name, a search, a file's path): never read
// as markup, in a given font and colour, on no background of its own.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

}  // namespace lumivid
