#include "app/shell/quit_notices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/log/app_log.h"
#include "app/settings/settings_store.h"

namespace lumivid {

namespace {

QJsonArray stored(const SettingsStore& store) {
    return QJsonDocument::fromJson(store.value(SettingsStore::unseenNotices).toUtf8()).array();
}

}  // namespace

QuitNotices::QuitNotices(Toaster& toaster, SettingsStore& store, QObject* parent)
    : QObject(parent), toaster_(toaster), store_(store) {
    connect(&toaster_, &Toaster::currentChanged, this, [this] {
        if (keeping_ && toaster_.current()) {
            keepToast(*toaster_.current());
        } else if (!keeping_ && !toaster_.current() && !waiting_.empty()) {
            showNext();
        }
    });
}

void QuitNotices::keep() {
    keeping_ = true;
    waiting_.clear();
}

void QuitNotices::keepToast(const Toaster::Toast& toast) {
    qCWarning(shellLog).noquote() << "Told while quitting, shown at the next start:" << toast.text;
    // Only the words: an action (an Undo) belongs to this run.
    QJsonArray notices = stored(store_);
    notices.append(QJsonObject{{QStringLiteral("text"), toast.text},
                               {QStringLiteral("symbol"), toast.symbol},
                               {QStringLiteral("tint"), toast.tint.name(QColor::HexArgb)}});
    store_.setValue(SettingsStore::unseenNotices,
                    QString::fromUtf8(QJsonDocument(notices).toJson(QJsonDocument::Compact)));
}

void QuitNotices::showKept() {
    const QJsonArray notices = stored(store_);
    if (notices.isEmpty()) return;
    store_.setValue(SettingsStore::unseenNotices, QString());
    for (const QJsonValue& value : notices) {
        const QJsonObject notice = value.toObject();
        Toaster::Toast toast;
        toast.text = notice.value(QStringLiteral("text")).toString();
        toast.symbol = notice.value(QStringLiteral("symbol")).toString();
        toast.tint = QColor::fromString(notice.value(QStringLiteral("tint")).toString());
        if (!toast.text.isEmpty()) waiting_.push_back(std::move(toast));
    }
    if (!toaster_.current()) showNext();
}

void QuitNotices::showNext() {
    if (waiting_.empty()) return;
    const Toaster::Toast toast = std::move(waiting_.front());
    waiting_.pop_front();
    toaster_.show(toast.text, toast.symbol, toast.tint);
}

}  // namespace lumivid
