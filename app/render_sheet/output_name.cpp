#include "app/render_sheet/output_name.h"

#include <algorithm>

#include <QFile>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace lumivid {

namespace {

bool isTrimmed(QChar c) { return c.isSpace() || c == u'.'; }

// A bidirectional control: a file manager shows what follows it reversed or reordered, so a
// name could pass for another ("…gnp.exe" read as "…exe.png").
bool isBidiControl(QChar c) {
    const char16_t u = c.unicode();
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// A line break, a tab or another control character inside a name: a file list or a shell would
// show the name broken over lines or steered by it, and NUL would cut the path short.
bool isControl(QChar c) {
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph || isBidiControl(c);
}

QString trimmed(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text[begin])) ++begin;
    while (end > begin && isTrimmed(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

// The longest run of whole characters from the start whose UTF-8 form fits in `maxBytes`.
QString cutAtCharacter(const QString& text, std::size_t maxBytes) {
    if (static_cast<std::size_t>(text.toUtf8().size()) <= maxBytes) return text;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype kept = 0;
    std::size_t bytes = 0;
    for (qsizetype next = characters.toNextBoundary(); next != -1; next = characters.toNextBoundary()) {
        const std::size_t characterBytes = static_cast<std::size_t>(text.mid(kept, next - kept).toUtf8().size());
        if (bytes + characterBytes > maxBytes) break;
        bytes += characterBytes;
        kept = next;
    }
    return text.left(kept);
}

}  // namespace

QString fileExtension(ExportFormat format) {
    return format == ExportFormat::mp4 ? QStringLiteral("mp4") : QStringLiteral("gif");
}

QString safeName(const QString& name, std::size_t maxBytes) {
    QString text = name;
    text.replace(u'/', u'-');
    text.replace(u':', u'-');
    // Line breaks and tabs at the ends go with the white space; those left inside become "-".
    text = trimmed(text);
    for (QChar& c : text) {
        if (isControl(c)) c = u'-';
    }
    if (text.isEmpty()) return QStringLiteral("Reel");
    // A cut may leave a space or a full stop at the new end, which a name never ends in here.
    const QString cut = trimmed(cutAtCharacter(text, maxBytes));
    return cut.isEmpty() ? QStringLiteral("Reel") : cut;
}

QString renamedNote(const QString& typed) {
    QStringList changed;
    if (typed.contains(u':')) changed << QStringLiteral("“:”");
    if (typed.contains(u'/')) changed << QStringLiteral("“/”");
    const QString inside = trimmed(typed);
    if (std::any_of(inside.begin(), inside.end(), [](QChar c) { return isControl(c); }))
        changed << QStringLiteral("line breaks and tabs");
    if (changed.isEmpty()) return {};
    const bool several = changed.size() > 1 || !changed.front().startsWith(QStringLiteral("“"));
    // The last item holds an "and" of its own: a comma goes before it instead.
    const bool lastHasAnd = changed.back().contains(QStringLiteral(" and "));
    const QString which = changed.size() == 1
                              ? changed.front()
                              : changed.mid(0, changed.size() - 1).join(QStringLiteral(", ")) +
                                    (lastHasAnd ? QStringLiteral(", ") : QStringLiteral(" and ")) + changed.back();
    return QStringLiteral("%1 %2 written as “-” in file names, so this one is “%3”.")
        .arg(which, several ? QStringLiteral("are") : QStringLiteral("is"), safeName(typed));
}

std::filesystem::path renderDestination(const QString& fieldText, const QString& defaultName,
                                        const std::filesystem::path& folder, ExportFormat format) {
    const QString extension = u'.' + fileExtension(format);
    const QString base = fieldText.isEmpty() ? defaultName : fieldText;
    const QString name = safeName(base, kLongestFileNameBytes - static_cast<std::size_t>(extension.size())) + extension;
    return folder / std::filesystem::path(QFile::encodeName(name).toStdString());
}

}  // namespace lumivid
