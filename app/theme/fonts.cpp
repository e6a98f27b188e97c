/*
 * Finds the font files for the interface's three designs, registers them with Qt's font database
 * once, and hands out QFonts sized in device-independent pixels. load() runs findFontFiles(),
 * which checks a few fixed folders first and walks the generic font folders and ~/.fonts only when
 * some file is still missing. Each found file is added with addApplicationFont, and the first
 * family name per design is kept in one function-local state. family(), isLoaded() and font() call
 * load() first, so the first font request does the work, and family() falls back to a system
 * family for a design that got no face. font() and size() convert between pixels and points
 * through the primary screen's logical resolution.
 */
#include "app/theme/fonts.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QStandardPaths>

#include <array>

namespace lumivid {

namespace {

// Pairs a design with the exact file name searched for; names on disk must match it character for
// character.
struct Face {
    FontDesign design;
    const char* fileName;
};

// Only the weights the interface uses; Inter's other weights stay unloaded.
constexpr std::array<Face, 8> kFaces{{
    {FontDesign::text, "Inter-Regular.otf"},
    {FontDesign::text, "Inter-Medium.otf"},
    {FontDesign::text, "Inter-SemiBold.otf"},
    {FontDesign::text, "Inter-Bold.otf"},
    {FontDesign::mono, "JetBrainsMono-Regular.ttf"},
    {FontDesign::mono, "JetBrainsMono-Medium.ttf"},
    {FontDesign::mono, "JetBrainsMono-SemiBold.ttf"},
    {FontDesign::symbols, "MaterialIcons-Regular.ttf"},
}};

// Where the Debian packages put them; a search of the font folders covers other layouts.
constexpr std::array<const char*, 3> kKnownFolders{{
    "/usr/share/fonts/opentype/inter",
    "/usr/share/fonts/truetype/jetbrains-mono",
    "/usr/share/fonts/truetype/material-design-icons-iconfont",
}};

// Shared by every Fonts call; `families` holds at most one family per design, keyed by the enum's
// int value.
struct Loaded {
    bool done = false;
    QHash<int, QString> families;  // by FontDesign
};

Loaded& loaded() {
    static Loaded state;
    return state;
}

// Maps each wanted file name to a full path. The recursive search only adds names not yet found,
// so a copy in a known folder wins, and among the rest the first copy met in root order wins.
QHash<QString, QString> findFontFiles() {
    QHash<QString, QString> found;
    const auto wanted = [](const QString& name) {
        for (const Face& face : kFaces) {
            if (name == QLatin1String(face.fileName)) {
                return true;
            }
        }
        return false;
    };
    for (const char* folder : kKnownFolders) {
        for (const Face& face : kFaces) {
            const QString path = QString::fromLatin1(folder) + u'/' + QLatin1String(face.fileName);
            if (QFileInfo::exists(path)) {
                found.insert(QLatin1String(face.fileName), path);
            }
        }
    }
    // The keys are file names from kFaces, so the count matches only when every face was found,
    // and the directory walk is skipped.
    if (found.size() == int(kFaces.size())) {
        return found;
    }
    QStringList roots = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("fonts"),
                                                  QStandardPaths::LocateDirectory);
    // Appended last, so the home folder is searched after the standard data locations.
    roots << QDir::homePath() + QStringLiteral("/.fonts");
    for (const QString& root : roots) {
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QString name = it.fileName();
            if (wanted(name) && !found.contains(name)) {
                found.insert(name, it.filePath());
            }
        }
    }
    return found;
}

// A design without a loaded face gets the system fixed-width family for mono and the general
// family for text and symbols.
QString fallbackFamily(FontDesign design) {
    switch (design) {
        case FontDesign::mono: return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
        case FontDesign::text:
        case FontDesign::symbols: break;
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

// Falls back to 96 when there is no screen or it reports no positive value. font() and size() use
// the same value, so they invert each other while the screen is unchanged.
qreal logicalDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr && screen->logicalDotsPerInchY() > 0 ? screen->logicalDotsPerInchY() : 96.0;
}

}  // namespace

void Fonts::load() {
    Loaded& state = loaded();
    if (state.done) {
        return;
    }
    // Set before the search, so a face that is missing is not searched for again on later calls.
    state.done = true;
    const QHash<QString, QString> files = findFontFiles();
    for (const Face& face : kFaces) {
        const QString path = files.value(QLatin1String(face.fileName));
        if (path.isEmpty()) {
            continue;
        }
        // A failed registration returns -1, which leaves the family list empty, so that face is
        // skipped.
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList{};
        // Only the first face of a design that registers names its family; Regular comes first in
        // kFaces, so its family is used when it loads.
        if (!families.isEmpty() && !state.families.contains(int(face.design))) {
            // The first name is the typographic family ("Inter"), shared by every weight.
            state.families.insert(int(face.design), families.first());
        }
    }
}

bool Fonts::isLoaded(FontDesign design) {
    load();
    return loaded().families.contains(int(design));
}

QString Fonts::family(FontDesign design) {
    load();
    const QString family = loaded().families.value(int(design));
    return family.isEmpty() ? fallbackFamily(design) : family;
}

QFont Fonts::font(FontDesign design, qreal size, QFont::Weight weight) {
    QFont font(family(design));
    // Qt sizes fonts in points of 1/72 inch; the interface measures in device-independent
    // pixels, so convert through the screen's logical resolution.
    font.setPointSizeF(size * 72.0 / logicalDpi());
    font.setWeight(weight);
    if (design == FontDesign::symbols) {
        // Icon fonts draw their glyphs by ligature or code point; never let a fallback face
        // substitute letters for a missing symbol.
        font.setStyleStrategy(QFont::NoFontMerging);
    }
    return font;
}

// Uses the pixel size when the font was set in pixels; otherwise 9.75 pt at 96 dpi converts back
// to 13.
qreal Fonts::size(const QFont& font) {
    return font.pixelSize() > 0 ? qreal(font.pixelSize()) : font.pointSizeF() * logicalDpi() / 72.0;
}

}  // namespace lumivid
