/*
 * Keeps toasts raised during a quit and shows them at the next start. The constructor's
 * currentChanged hook works both ways: while keeping, each current toast is written out by
 * keepToast, and otherwise the next waiting notice is shown once the toaster falls empty. Notices
 * live as a compact JSON array in the settings value unseenNotices. A toast that names a copy in a
 * watched folder is also kept in a ".notice" file beside that copy. showKept reads and clears both
 * places, gathers the texts through take, and starts showing them.
 */
#include "app/shell/quit_notices.h"

#include <QByteArray>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "app/log/app_log.h"
#include "app/settings/settings_store.h"
#include "core/common/atomic_file.h"

namespace lumivid {

namespace {

// A notice file holds a few toasts' words.
constexpr std::uintmax_t kNoticeLimitBytes = 64 * 1024;
constexpr const char* kNoticeSuffix = ".notice";

QJsonArray stored(const SettingsStore& store) {
    // An absent or broken value parses to a null document, whose array is empty.
    return QJsonDocument::fromJson(store.value(SettingsStore::unseenNotices).toUtf8()).array();
}

QJsonObject noticeOf(const Toaster::Toast& toast) {
    // The tint is kept as #AARRGGBB, so its alpha survives; needs and withoutIt are written only
    // when set.
    QJsonObject notice{{QStringLiteral("text"), toast.text},
                       {QStringLiteral("symbol"), toast.symbol},
                       {QStringLiteral("tint"), toast.tint.name(QColor::HexArgb)}};
    if (!toast.needs.isEmpty()) notice.insert(QStringLiteral("needs"), toast.needs);
    if (!toast.withoutIt.isEmpty()) notice.insert(QStringLiteral("withoutIt"), toast.withoutIt);
    return notice;
}

Toaster::Toast toastOf(const QJsonObject& notice) {
    // Missing keys read as empty strings.
    Toaster::Toast toast;
    toast.text = notice.value(QStringLiteral("text")).toString();
    toast.symbol = notice.value(QStringLiteral("symbol")).toString();
    toast.tint = QColor::fromString(notice.value(QStringLiteral("tint")).toString());
    toast.needs = notice.value(QStringLiteral("needs")).toString();
    toast.withoutIt = notice.value(QStringLiteral("withoutIt")).toString();
    return toast;
}

QJsonArray readNotices(const std::filesystem::path& file) {
    const auto bytes = readWholeFile(file, kNoticeLimitBytes);
    // When readWholeFile gives nothing, the file counts as holding no notices.
    if (!bytes) return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(*bytes)).array();
}

}  // namespace

QuitNotices::QuitNotices(Toaster& toaster, SettingsStore& store, std::vector<std::filesystem::path> copyFolders,
                         QObject* parent)
    : QObject(parent), toaster_(toaster), store_(store), copyFolders_(std::move(copyFolders)) {
    connect(&toaster_, &Toaster::currentChanged, this, [this] {
        // Once keep() has run, toasts are only written out and none waiting is shown; before that,
        // an emptied toaster pulls the next waiting notice.
        if (keeping_ && toaster_.current()) {
            keepToast(*toaster_.current());
        } else if (!keeping_ && !toaster_.current() && !waiting_.empty()) {
            showNext();
        }
    });
}

std::filesystem::path QuitNotices::noticeFileFor(const std::filesystem::path& copy) {
    // For example "/copies/take.mkv" gives "/copies/take.mkv.notice".
    return copy.parent_path() / (copy.filename().string() + kNoticeSuffix);
}

void QuitNotices::keep() {
    keeping_ = true;
    // Notices still waiting from the last run are dropped here and not written back.
    waiting_.clear();
}

void QuitNotices::keepToast(const Toaster::Toast& toast) {
    qCWarning(shellLog).noquote() << "Told while quitting, shown at the next start:" << toast.text;
    // Only the words: an action (an Undo) belongs to this run.
    QJsonArray notices = stored(store_);
    notices.append(noticeOf(toast));
    // Each kept toast rewrites the whole array: it is read, appended to and stored again.
    store_.setValue(SettingsStore::unseenNotices,
                    QString::fromUtf8(QJsonDocument(notices).toJson(QJsonDocument::Compact)));
    if (toast.needs.isEmpty()) return;
    // Beside the copy as well: whether the settings file takes it is known only once its thread
    // has written it, and a quit by a signal may not wait for that. Only where the next start
    // looks (a copy kept in the reel's own folder would leave a file there no one reads).
    const std::filesystem::path copy = toast.needs.toStdString();
    // Appending an empty element and normalising gives each path one trailing separator and no "."
    // steps, so "/a/./b" and "/a/b/" compare equal; links are not resolved.
    const auto folderOf = [](const std::filesystem::path& folder) { return (folder / "").lexically_normal(); };
    const bool lookedAt = std::any_of(copyFolders_.begin(), copyFolders_.end(), [&](const auto& folder) {
        return folderOf(folder) == folderOf(copy.parent_path());
    });
    if (!lookedAt) return;
    const std::filesystem::path file = noticeFileFor(copy);
    // Earlier notices about the same copy from this quit stay; the new one is appended.
    QJsonArray beside = readNotices(file);
    beside.append(noticeOf(toast));
    const QByteArray bytes = QJsonDocument(beside).toJson(QJsonDocument::Compact);
    // A failed write is only logged; the notice in the settings still stands.
    if (Status written = writeFileAtomically(file, std::string_view(bytes.constData(), std::size_t(bytes.size())));
        !written) {
        qCWarning(shellLog).noquote() << "The notice could not be kept beside" << toast.needs << ":"
                                      << QString::fromStdString(written.error().describe());
    }
}

void QuitNotices::take(Toaster::Toast toast) {
    // The copy is checked when the notice is taken, at the next start.
    if (!toast.needs.isEmpty() && !QFileInfo::exists(toast.needs)) {
        // It promised a copy that is gone (a logout clears those in memory): what is true now.
        qCInfo(shellLog).noquote() << "A kept notice speaks of" << toast.needs << "which is gone";
        toast.text = toast.withoutIt;
        toast.needs.clear();
    }
    // A notice with no text is dropped, as is one about a gone copy that was given no withoutIt
    // text.
    if (toast.text.isEmpty()) return;
    // Duplicates are matched by text alone against those waiting, so a notice kept both in the
    // settings and beside its copy shows once.
    for (const Toaster::Toast& waiting : waiting_) {
        if (waiting.text == toast.text) return;
    }
    waiting_.push_back(std::move(toast));
}

void QuitNotices::showKept() {
    const QJsonArray notices = stored(store_);
    // Cleared only when something was kept, so a start with nothing kept writes no settings.
    if (!notices.isEmpty()) store_.setValue(SettingsStore::unseenNotices, QString());
    for (const QJsonValue& value : notices) take(toastOf(value.toObject()));
    // Those kept beside the copies, where the settings may have taken nothing.
    for (const std::filesystem::path& folder : copyFolders_) {
        std::error_code error;
        // An error, such as a missing folder, ends the listing of that folder without a word.
        for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error)) {
            if (!entry->path().filename().string().ends_with(kNoticeSuffix)) continue;
            for (const QJsonValue& value : readNotices(entry->path())) take(toastOf(value.toObject()));
            std::error_code ignored;
            // Removed whether or not any notice was taken; if removal fails, the next start reads
            // the file again.
            std::filesystem::remove(entry->path(), ignored);
        }
    }
    // If a toast is up already, the rest wait for the hook in the constructor to show them as the
    // toaster empties.
    if (!toaster_.current()) showNext();
}

void QuitNotices::showNext() {
    if (waiting_.empty()) return;
    Toaster::Toast toast = std::move(waiting_.front());
    waiting_.pop_front();
    toaster_.show(std::move(toast));
}

}  // namespace lumivid
