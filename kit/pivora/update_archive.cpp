/*
 * Turns a folder tree into a zip archive in two steps: entriesOf() reads the whole tree into
 * memory as a list of entries, every file's bytes included, and write() streams such a list
 * through libarchive into a zip file at a given path. Every name in the list sits under the top
 * name, and the list is ordered so each folder comes before what it holds. Either step stops at
 * its first failure and returns a KitError instead of a result.
 */
#include "pivora/update_archive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <unistd.h>

#include <algorithm>
#include <memory>

#include "pivora/kit_result.h"

namespace pivora {

namespace {

// Both deleters let every early return below free the writer and the current entry.
struct ZipWriterFree {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

KitError notWritten(const QString& zipPath) {
    return KitError(QStringLiteral("The archive %1 couldn’t be written.").arg(zipPath));
}

}  // namespace

Result<QList<UpdateArchive::Entry>> UpdateArchive::entriesOf(const QString& folder, const QString& topName) {
    // The top folder comes first, with no bytes, no target and no executable bit; every later name
    // is `topName/<path relative to folder>`.
    QList<Entry> entries{{Entry::Kind::folder, topName, {}, {}, false}};
    QDirIterator walk(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    const QDir root(folder);
    while (walk.hasNext()) {
        const QFileInfo info(walk.next());
        Entry entry;
        entry.name = topName + QLatin1Char('/') + root.relativeFilePath(info.filePath());
        if (info.isSymLink()) {
            entry.kind = Entry::Kind::link;
            // Kept as written (QFileInfo would answer it made absolute).
            char buffer[4096];
            const ssize_t size = ::readlink(QFile::encodeName(info.filePath()).constData(), buffer, sizeof buffer);
            // An unreadable link gets an empty target instead of failing the walk.
            entry.target = size > 0 ? QString::fromLocal8Bit(buffer, static_cast<int>(size)) : QString();
        } else if (info.isDir()) {
            entry.kind = Entry::Kind::folder;
        } else {
            QFile file(info.filePath());
            if (!file.open(QIODevice::ReadOnly))
                return KitError(QStringLiteral("%1 can’t be read.").arg(info.filePath()));
            entry.bytes = file.readAll();
            entry.executable = info.isExecutable();
        }
        entries.append(entry);
    }
    // Sorting from the second entry keeps the top folder first. A folder's name is a prefix of its
    // contents' names, so it sorts before them, and the order no longer depends on the directory
    // walk's.
    std::sort(entries.begin() + 1, entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

Status UpdateArchive::write(const QList<Entry>& entries, const QString& zipPath) {
    std::unique_ptr<archive, ZipWriterFree> writer(archive_write_new());
    if (!writer || archive_write_set_format_zip(writer.get()) != ARCHIVE_OK ||
        archive_write_open_filename(writer.get(), QFile::encodeName(zipPath).constData()) != ARCHIVE_OK) {
        return notWritten(zipPath);
    }
    for (const Entry& item : entries) {
        std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
        const QByteArray name = item.name.toUtf8();
        archive_entry_set_pathname(entry.get(), name.constData());
        switch (item.kind) {
            case Entry::Kind::folder:
                archive_entry_set_filetype(entry.get(), AE_IFDIR);
                archive_entry_set_perm(entry.get(), 0755);
                break;
            case Entry::Kind::link: {
                const QByteArray target = item.target.toUtf8();
                archive_entry_set_filetype(entry.get(), AE_IFLNK);
                // The link's own permission bits; what the target allows is unaffected.
                archive_entry_set_perm(entry.get(), 0777);
                archive_entry_set_symlink(entry.get(), target.constData());
                break;
            }
            case Entry::Kind::file:
                archive_entry_set_filetype(entry.get(), AE_IFREG);
                // The executable bit read in entriesOf() decides between 0755 and 0644.
                archive_entry_set_perm(entry.get(), item.executable ? 0755 : 0644);
                // The header must carry the size before any data is written for the entry.
                archive_entry_set_size(entry.get(), item.bytes.size());
                break;
        }
        if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK) return notWritten(zipPath);
        // An empty file needs only its header, so no data is written for it.
        if (item.kind == Entry::Kind::file && !item.bytes.isEmpty() &&
            archive_write_data(writer.get(), item.bytes.constData(), static_cast<size_t>(item.bytes.size())) < 0) {
            return notWritten(zipPath);
        }
    }
    // Closing finishes the zip on disk, so a failure here still means the archive is not usable.
    if (archive_write_close(writer.get()) != ARCHIVE_OK) return notWritten(zipPath);
    return success();
}

}  // namespace pivora
