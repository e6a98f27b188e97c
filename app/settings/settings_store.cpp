#include "app/settings/settings_store.h"

#include "core/common/atomic_file.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <cmath>

#include "app/log/app_log.h"

namespace lumivid {

SettingsStore::SettingsStore() = default;

SettingsStore::SettingsStore(QString iniFile) : iniFile_(std::move(iniFile)) {}

SettingsStore::~SettingsStore() = default;

SettingsStore& SettingsStore::shared() {
    static SettingsStore* store = new SettingsStore;  // lives as long as the process
    return *store;
}

bool SettingsStore::isOpenable(const QString& file) {
    // Judged by the one reader of files other programs may replace: opened without blocking, a
    // regular file within the cap. Nothing there (or a file in the way of its folder) is fine:
    // QSettings reads nothing, and a write fails and is said.
    const auto opened = FileChunks::open(std::filesystem::path(QFile::encodeName(file).toStdString()), kFileLimitBytes);
    if (opened) return true;
    return opened.error().domain == ErrorDomain::fileSystem &&
           (opened.error().code == ENOENT || opened.error().code == ENOTDIR);
}

QStringList SettingsStore::defaultFiles() {
    // As QSettings names them on Linux: <config>/<organisation>/<application>.conf, and
    // <config>/<organisation>.conf for the whole organisation.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QString organisation = QCoreApplication::organizationName();
    if (organisation.isEmpty()) organisation = QStringLiteral("Unknown Organization");
    QStringList files;
    if (!QCoreApplication::applicationName().isEmpty())
        files << folder + QLatin1Char('/') + organisation + QLatin1Char('/') + QCoreApplication::applicationName() +
                     QStringLiteral(".conf");
    files << folder + QLatin1Char('/') + organisation + QStringLiteral(".conf");
    return files;
}

std::shared_ptr<QSettings> SettingsStore::open() const {
    if (!inMemory_) {
        // Looked at before QSettings reads it: a FIFO or a device there would hang the start
        // (before any window, holding the single-instance socket) or read without end.
        const QStringList files = iniFile_ ? QStringList{*iniFile_} : defaultFiles();
        for (const QString& file : files) {
            if (isOpenable(file)) continue;
            inMemory_ = true;
            qCWarning(settingsLog,
                      "%s is not a regular file of a settings file's size; the settings are kept in memory for "
                      "this run",
                      qUtf8Printable(file));
            report(QStringLiteral("Lumivid can’t use its settings file. Changes to settings last until you quit."));
            break;
        }
    }
    if (inMemory_) {
        // An empty file name: QSettings keeps the values and never touches a file.
        if (!memory_) memory_ = std::make_shared<QSettings>(QString(), QSettings::IniFormat);
        return memory_;
    }
    // A fresh QSettings for each access: Qt shares one parsed copy of a file between them, and
    // the application's file is found anew, so a test that moves the settings folder is obeyed.
    if (iniFile_) return std::make_shared<QSettings>(*iniFile_, QSettings::IniFormat);
    return std::make_shared<QSettings>();
}

void SettingsStore::report(const QString& message) const {
    if (!problem_.isEmpty()) return;
    problem_ = message;
    emit const_cast<SettingsStore*>(this)->problemFound(message);
}

std::optional<QString> SettingsStore::storedText(const char* name) const {
    const QVariant stored = open()->value(QLatin1String(name));
    // Within a run QSettings hands back what was written (a bool, an int, a double); from the
    // file, the same values as text. Both read through their text, so they read alike. A list,
    // a byte array or any other kind is no value of ours.
    switch (stored.typeId()) {
        case QMetaType::QString:
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double: return stored.toString();
        default: return std::nullopt;
    }
}

bool SettingsStore::value(BoolSetting key) const {
    const auto text = storedText(key.name);
    if (text && *text == QLatin1String("true")) return true;
    if (text && *text == QLatin1String("false")) return false;
    return key.fallback;
}

int SettingsStore::value(IntSetting key) const {
    const auto text = storedText(key.name);
    if (!text) return key.fallback;
    bool ok = false;
    const int number = text->toInt(&ok);
    return ok ? number : key.fallback;
}

double SettingsStore::value(DoubleSetting key) const {
    const auto text = storedText(key.name);
    if (!text) return key.fallback;
    bool ok = false;
    const double number = text->toDouble(&ok);
    return ok && std::isfinite(number) && number > key.above ? number : key.fallback;
}

QString SettingsStore::value(TextSetting key) const {
    return storedText(key.name).value_or(QString::fromUtf8(key.fallback));
}

bool SettingsStore::contains(const char* name) const { return open()->contains(QLatin1String(name)); }

std::optional<QVariant> SettingsStore::stored(const char* name) const {
    const auto settings = open();
    if (!settings->contains(QLatin1String(name))) return std::nullopt;
    return settings->value(QLatin1String(name));
}

void SettingsStore::restore(const char* name, const std::optional<QVariant>& value) {
    if (value) {
        write(name, *value);
        return;
    }
    {
        const auto settings = open();
        settings->remove(QLatin1String(name));
        settings->sync();
    }
    emit changed(QLatin1String(name));
}

void SettingsStore::setValue(BoolSetting key, bool value) { write(key.name, value); }

void SettingsStore::setValue(IntSetting key, int value) { write(key.name, value); }

void SettingsStore::setValue(DoubleSetting key, double value) { write(key.name, value); }

void SettingsStore::setValue(TextSetting key, const QString& value) { write(key.name, value); }

void SettingsStore::write(const char* name, const QVariant& value) {
    {
        const auto settings = open();
        settings->setValue(QLatin1String(name), value);
        settings->sync();
        // Qt 6.4 says AccessError after a sync that wrote a file which was absent when first
        // read; the file being there, a regular one that may be written, is what counts.
        const QFileInfo file(settings->fileName());
        const bool kept = settings->status() == QSettings::NoError || (file.isFile() && file.isWritable());
        if (!kept && !inMemory_) {
            qCWarning(settingsLog, "%s could not be written to %s; the settings are kept in memory for this run", name,
                      qUtf8Printable(settings->fileName()));
            // The next fresh QSettings would read the file again and lose the change: from here
            // on the run keeps what the file held, and this change, in memory.
            memory_ = std::make_shared<QSettings>(QString(), QSettings::IniFormat);
            for (const QString& key : settings->allKeys()) memory_->setValue(key, settings->value(key));
            inMemory_ = true;
            report(QStringLiteral("Lumivid couldn’t save your settings. Changes last until you quit."));
        }
    }
    emit changed(QLatin1String(name));
}

}  // namespace lumivid
