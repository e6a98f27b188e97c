#pragma once

#include <QFont>
#include <QString>

namespace lumivid {

// The three faces the interface draws with: Inter for text, JetBrains Mono for figures and the
// Material Icons font for symbols.
enum class FontDesign { text, mono, symbols };

class Fonts {
public:
    Fonts() = delete;

    // Registers the faces from the system's font packages. Safe to call again; the first
    // font request calls it too. Needs a QGuiApplication.
    static void load();

    // The family to ask for: the loaded face, or the system font when the package is missing.
    static QString family(FontDesign design);
    static bool isLoaded(FontDesign design);

    // `size` is in device-independent pixels, the unit every length of the interface uses.
    static QFont font(FontDesign design, qreal size, QFont::Weight weight = QFont::Normal);
    // The size of `font` in device-independent pixels, the inverse of font().
    static qreal size(const QFont& font);
};

}  // namespace lumivid
