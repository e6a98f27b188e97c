#include "pivora/launcher_entry.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>

namespace pivora {

namespace {

// A desktop entry's string value: \\ \s \n \t \r stand for their characters.
QString unescapedValue(const QString& value) {
    QString result;
    for (qsizetype k = 0; k < value.size(); ++k) {
        if (value[k] != QLatin1Char('\\') || k + 1 == value.size()) {
            result += value[k];
            continue;
        }
        const QChar next = value[++k];
        if (next == QLatin1Char('s'))
            result += QLatin1Char(' ');
        else if (next == QLatin1Char('n'))
            result += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            result += QLatin1Char('\t');
        else if (next == QLatin1Char('r'))
            result += QLatin1Char('\r');
        else
            result += next;
    }
    return result;
}

QString escapedValue(QString value) { return value.replace(QLatin1Char('\\'), QStringLiteral("\\\\")); }

// One word of Exec as a launcher splits it, with where it starts and ends in Exec.
struct ExecWord {
    QString text;
    qsizetype start = 0;
    qsizetype end = 0;
};

// Exec's words: a word in double quotes may hold spaces, and a backslash there keeps the
// character after it.
QList<ExecWord> execWords(const QString& exec) {
    QList<ExecWord> words;
    qsizetype k = 0;
    while (k < exec.size()) {
        if (exec[k] == QLatin1Char(' ')) {
            ++k;
            continue;
        }
        ExecWord word;
        word.start = k;
        if (exec[k] == QLatin1Char('"')) {
            for (++k; k < exec.size() && exec[k] != QLatin1Char('"'); ++k) {
                if (exec[k] == QLatin1Char('\\') && k + 1 < exec.size()) ++k;
                word.text += exec[k];
            }
            k = std::min(k + 1, exec.size());
        } else {
            while (k < exec.size() && exec[k] != QLatin1Char(' ')) word.text += exec[k++];
        }
        word.end = k;
        words.append(word);
    }
    return words;
}

// Exec's first word, unquoted, and what follows it as written.
std::pair<QString, QString> splitProgram(const QString& exec) {
    const QList<ExecWord> words = execWords(exec);
    if (words.isEmpty()) return {};
    return {words.first().text, exec.mid(words.first().end)};
}

// The launcher's command, /bin/sh -c <script> pivora-launch <folder>, names the installed folder
// rather than its program: the script finishes an install cut short before it starts the
// program, since between an install's two renames nothing stands at the folder's path. The
// folder's word, its % no longer doubled; none when `exec` is not that command.
std::optional<ExecWord> launchedFolder(const QString& exec) {
    const QList<ExecWord> words = execWords(exec);
    if (words.size() < 5 || words[0].text != QLatin1String("/bin/sh") || words[1].text != QLatin1String("-c") ||
        words[3].text != QLatin1String("pivora-launch"))
        return std::nullopt;
    ExecWord folder = words[4];
    folder.text.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return folder;
}

// A path as one quoted word of Exec: the characters the quoting reserves escaped, and % doubled
// so that it is not read as a field code.
QString quotedWord(const QString& path) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
        if (c == QLatin1Char('%')) quoted += QLatin1Char('%');
    }
    return quoted + QLatin1Char('"');
}

}  // namespace

QString LauncherEntry::pointedAt(const QString& entry, const QString& folder, const QString& executable) {
    QStringList lines = entry.split(QLatin1Char('\n'));
    // The folder the entry's own program lay in: the main group's Exec names <folder>/<executable>.
    QString oldFolder;
    bool inEntry = false;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1Char('['))) inEntry = line.trimmed() == QLatin1String("[Desktop Entry]");
        if (!inEntry || !line.startsWith(QLatin1String("Exec="))) continue;
        const QString exec = unescapedValue(line.mid(5));
        const QString program = splitProgram(exec).first;
        if (program.endsWith(QLatin1Char('/') + executable)) oldFolder = program.chopped(executable.size() + 1);
        if (const auto launched = launchedFolder(exec)) oldFolder = launched->text;
        break;
    }
    if (oldFolder.isEmpty()) return entry;
    const QString prefix = oldFolder + QLatin1Char('/');
    // Programs (of every action too) and icons that lay in that folder move into `folder`.
    for (QString& line : lines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString key = line.left(equals);
        if (key == QLatin1String("Exec")) {
            const QString exec = unescapedValue(line.mid(equals + 1));
            const auto [program, arguments] = splitProgram(exec);
            if (const auto launched = launchedFolder(exec); launched && launched->text == oldFolder)
                line = QStringLiteral("Exec=") + escapedValue(exec.left(launched->start) + quotedWord(folder) +
                                                              exec.mid(launched->end));
            else if (program.startsWith(prefix))
                line = QStringLiteral("Exec=") +
                       escapedValue(quotedWord(folder + program.mid(oldFolder.size())) + arguments);
        } else if (key == QLatin1String("TryExec") || key == QLatin1String("Icon")) {
            const QString path = unescapedValue(line.mid(equals + 1));
            if (path.startsWith(prefix))
                line = key + QLatin1Char('=') + escapedValue(folder + path.mid(oldFolder.size()));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

Status LauncherEntry::pointAll(const QString& app, const QString& folder, const QString& executable) {
    const QDir entries(app + QStringLiteral("/share/applications"));
    for (const QString& name : entries.entryList({QStringLiteral("*.desktop")}, QDir::Files)) {
        const QString path = entries.filePath(name);
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return KitError(QStringLiteral("The launcher couldn’t be updated."),
                               path + QStringLiteral(": ") + in.errorString());
        const QString original = QString::fromUtf8(in.readAll());
        in.close();
        const QString text = pointedAt(original, folder, executable);
        // Asked again after an interrupted install: an entry already right is left alone.
        if (text == original) continue;
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit())
            return KitError(QStringLiteral("The launcher couldn’t be updated."),
                               path + QStringLiteral(": ") + out.errorString());
    }
    return success();
}

}  // namespace pivora
