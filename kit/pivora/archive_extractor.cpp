/*
 * Unpacks a zip with libarchive by streaming each entry from a reader archive into a disk-writer
 * archive. Every header is checked in order: the name must stay inside the folder and must be
 * unique once trailing slashes are dropped, and admitEntry vets the entry's type and resets its
 * mode. Only then is the pathname rewritten under the destination, the header written, the data
 * copied and the entry finished. Both archives are owned through unique_ptr deleters, so every
 * early return frees them. Each failure becomes a KitError with one fixed message plus the cause.
 */
#include "pivora/archive_extractor.h"

#include <QSet>
#include <QStringList>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

#include "pivora/kit_result.h"

namespace pivora {

namespace {

struct ReaderFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriterFree {
    void operator()(archive* a) const { archive_write_free(a); }
};
using Reader = std::unique_ptr<archive, ReaderFree>;
using Writer = std::unique_ptr<archive, WriterFree>;

const QString unsafe = QStringLiteral("The update couldn’t be unpacked safely.");

KitError refuse(const QString& cause) { return KitError(unsafe, cause); }
// The cause is libarchive's last error text for that handle.
KitError refuse(archive* a) { return refuse(QString::fromLocal8Bit(archive_error_string(a))); }

QString entryName(archive_entry* entry) {
    if (const char* utf8 = archive_entry_pathname_utf8(entry)) return QString::fromUtf8(utf8);
    if (const char* raw = archive_entry_pathname(entry)) return QString::fromLocal8Bit(raw);
    return {};
}

// A link may only point sideways or down: relative and without "..", so however links chain,
// they stay in the folder.
bool isSafeLinkTarget(const char* target) {
    if (target == nullptr || *target == '\0') return false;
    const QString text = QString::fromUtf8(target);
    return ArchiveExtractor::isInside(text);
}

// Each block is written at its own offset. Any status below ARCHIVE_OK, warnings included, stops
// the copy.
Status copyData(archive* reader, archive* writer) {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF) return success();
        if (status < ARCHIVE_OK) return refuse(reader);
        if (archive_write_data_block(writer, block, size, offset) < ARCHIVE_OK) return refuse(writer);
    }
}

// The permissions an entry is written with, or why it is refused.
Status admitEntry(archive_entry* entry, const QString& name) {
    if (archive_entry_hardlink(entry) != nullptr) return refuse(QStringLiteral("a hard link: ") + name);
    const mode_t type = archive_entry_filetype(entry);
    if (type == AE_IFREG) {
        // Only the owner's execute bit decides the mode. For example, 0700 becomes 0755 and 0666
        // becomes 0644.
        archive_entry_set_perm(entry, (archive_entry_perm(entry) & 0100) != 0 ? 0755 : 0644);
    } else if (type == AE_IFDIR) {
        archive_entry_set_perm(entry, 0755);
    } else if (type == AE_IFLNK) {
        // The target passes through the same isInside check as names. "lib/x" passes, while "../x"
        // and "/x" are refused.
        if (!isSafeLinkTarget(archive_entry_symlink(entry)))
            return refuse(QStringLiteral("a link out of the folder: ") + name);
    } else {
        return refuse(QStringLiteral("neither file, folder nor link: ") + name);
    }
    return success();
}

}  // namespace

bool ArchiveExtractor::isInside(const QString& name) {
    // Checks for an empty name, a leading slash and an embedded NUL come first. "a//b/" splits
    // into "a" and "b" and is accepted. "a/../b" is refused. "." and "./a" pass, since only ".."
    // is checked.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QChar(0))) return false;
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) return false;
    for (const QString& part : parts) {
        if (part == QLatin1String("..")) return false;
    }
    return true;
}

Status ArchiveExtractor::extract(const QString& zip, const QString& destination) {
    Reader reader(archive_read_new());
    Writer writer(archive_write_disk_new());
    if (!reader || !writer) return refuse(QStringLiteral("libarchive could not start"));
    archive_read_support_format_zip(reader.get());
    // Names are checked above as well; these make the writer refuse the same on its own.
    archive_write_disk_set_options(
        writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    if (archive_read_open_filename(reader.get(), zip.toLocal8Bit().constData(), 65536) != ARCHIVE_OK)
        return refuse(reader.get());

    QSet<QString> seen;
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        // Header warnings are tolerated here, unlike in copyData, where any status below
        // ARCHIVE_OK fails.
        if (status < ARCHIVE_WARN) return refuse(reader.get());
        QString name = entryName(entry);
        if (!isInside(name)) return refuse(QStringLiteral("a name outside the folder: ") + name);
        while (name.endsWith(QLatin1Char('/'))) name.chop(1);
        if (seen.contains(name)) return refuse(QStringLiteral("a name given twice: ") + name);
        seen.insert(name);
        if (Status admitted = admitEntry(entry, name); !admitted) return admitted;

        const QByteArray path = (destination + QLatin1Char('/') + name).toLocal8Bit();
        archive_entry_set_pathname(entry, path.constData());
        if (archive_write_header(writer.get(), entry) < ARCHIVE_OK) return refuse(writer.get());
        // Only regular files with a positive size carry data; folders, links and empty files go
        // straight to finish.
        if (archive_entry_filetype(entry) == AE_IFREG && archive_entry_size(entry) > 0) {
            if (Status copied = copyData(reader.get(), writer.get()); !copied) return copied;
        }
        if (archive_write_finish_entry(writer.get()) < ARCHIVE_OK) return refuse(writer.get());
    }
    // Closing the disk writer can still fail after every entry was written, and that failure is
    // refused as well.
    if (archive_write_close(writer.get()) != ARCHIVE_OK) return refuse(writer.get());
    return success();
}

}  // namespace pivora
