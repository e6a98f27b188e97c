#include "app/settings/settings_store.h"

#include "core/common/atomic_file.h"
#include "core/common/thread_handover.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "app/log/app_log.h"

namespace lumivid {

namespace {

// Changes made within this long of the first one go to the file in one write.
constexpr std::chrono::milliseconds kSettingsWriteDelay{250};
// A file changed on disk is read again once its writer (an editor, another Lumivid) is done.
constexpr std::chrono::milliseconds kSettingsReadDelay{150};
// The longest that quitting, or a store that ends, waits for the file.
constexpr std::chrono::seconds kSettingsFlushLimit{3};

QString cantUseSettingsFile() {
    return QStringLiteral("Lumivid can’t use its settings file. Changes to settings last until you quit.");
}
QString couldNotSaveSettings() {
    return QStringLiteral("Lumivid couldn’t save your settings. Changes last until you quit.");
}

// One state of a file, told without reading it: a file replaced, rewritten or touched has
// another.
struct SettingsFileMark {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const SettingsFileMark&) const = default;
};

SettingsFileMark settingsFileMark(const QString& file) {
    struct stat info {};
    if (::stat(QFile::encodeName(file).constData(), &info) != 0) return {};
    constexpr std::int64_t kNsPerSecond = 1'000'000'000;
    return {true,
            info.st_dev,
            info.st_ino,
            info.st_size,
            std::int64_t(info.st_mtim.tv_sec) * kNsPerSecond + info.st_mtim.tv_nsec,
            std::int64_t(info.st_ctim.tv_sec) * kNsPerSecond + info.st_ctim.tv_nsec};
}

// Within a run a value is kept as it was written (a bool, an int, a double); from the file, the
// same values as text. Both read through their text, so they read alike. A list, a byte array
// or any other kind is no value of ours.
std::optional<QString> settingsText(const QVariant& stored) {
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

// Whether a value read back from the file is the one kept: true as written and "true" as read
// are the same setting.
bool sameSetting(const QVariant& kept, const QVariant& read) {
    const auto keptText = settingsText(kept);
    const auto readText = settingsText(read);
    if (keptText && readText) return *keptText == *readText;
    return kept == read;
}

}  // namespace

struct SettingsStore::Loaded {
    enum class Kind { read, unchanged, unusable, unreadable };
    Kind kind = Kind::unchanged;
    QMap<QString, QVariant> values;
    QString file;
    QString folder;
    bool fileExists = false;
    bool folderExists = false;
    // The file that is no settings file (a FIFO, a device, a folder), when one is.
    QString unusableFile;
    // The last change handed over that the file held when it was read.
    std::uint64_t written = 0;
    int status = QSettings::NoError;
};

struct SettingsStore::Written {
    std::uint64_t upTo = 0;
    bool kept = true;
    QString unusableFile;
    QString file;
    QStringList keys;
};

struct SettingsStore::Disk {
    explicit Disk(std::optional<QString> ini) : iniFile(std::move(ini)) {}

    const std::optional<QString> iniFile;

    std::mutex lock;
    std::condition_variable changed;
    // Changes handed over and not taken up by a write yet; each key's newest only.
    Changes waiting;
    std::uint64_t waitingUpTo = 0;
    // The last change the file holds, or that a write failed to put there.
    std::uint64_t writtenUpTo = 0;
    // The files to look at before the next read or write, named on the store's thread.
    QStringList checked;
    bool readAsked = false;
    bool busy = false;
    bool ending = false;
    bool ended = false;
    QString lastFile;
    SettingsFileMark lastMark;
    int reads = 0;
    int writes = 0;

    // Where reports go while the store lives.
    std::mutex receiverLock;
    handover::CallReceiver* receiver = nullptr;
    SettingsStore* store = nullptr;

    // A fresh QSettings for each access: Qt shares one parsed copy of a file between them, and
    // the application's file is found anew, so a test that moves the settings folder is obeyed.
    std::unique_ptr<QSettings> settings() const {
        if (iniFile) return std::make_unique<QSettings>(*iniFile, QSettings::IniFormat);
        return std::make_unique<QSettings>();
    }

    void askRead(QStringList files) {
        {
            std::lock_guard guard(lock);
            readAsked = true;
            checked = std::move(files);
        }
        changed.notify_all();
    }

    template <typename Call>
    void tell(Call call) {
        std::lock_guard guard(receiverLock);
        if (!receiver) return;
        callOn(receiver, [store = store, call = std::move(call)] { call(*store); });
    }

    Loaded read(const QStringList& files, bool evenUnchanged);
    Written write(const Changes& changes, std::uint64_t upTo, const QStringList& files);
    void run();
};

SettingsStore::Loaded SettingsStore::Disk::read(const QStringList& files, bool evenUnchanged) {
    Loaded loaded;
    // Looked at before QSettings reads it: a FIFO or a device there would hang the start
    // (before any window, holding the single-instance socket) or read without end.
    for (const QString& file : files) {
        if (isOpenable(file)) continue;
        loaded.kind = Loaded::Kind::unusable;
        loaded.unusableFile = file;
        return loaded;
    }
    QString known;
    SettingsFileMark knownMark;
    {
        std::lock_guard guard(lock);
        known = lastFile;
        knownMark = lastMark;
        loaded.written = writtenUpTo;
    }
    // Taken before the read: a change while it reads gives the next look another mark.
    const SettingsFileMark before = known.isEmpty() ? SettingsFileMark{} : settingsFileMark(known);
    if (!evenUnchanged && !known.isEmpty() && before == knownMark) return loaded;

    const auto settings = this->settings();
    const QString file = settings->fileName();
    for (const QString& key : settings->allKeys()) loaded.values.insert(key, settings->value(key));
    loaded.status = settings->status();
    loaded.kind = loaded.status == QSettings::NoError ? Loaded::Kind::read : Loaded::Kind::unreadable;
    loaded.file = file;
    const QFileInfo info(file);
    loaded.fileExists = info.exists();
    loaded.folder = info.absolutePath();
    loaded.folderExists = QFileInfo(loaded.folder).isDir();
    const SettingsFileMark mark = file == known ? before : settingsFileMark(file);
    std::lock_guard guard(lock);
    ++reads;
    lastFile = file;
    lastMark = mark;
    return loaded;
}

SettingsStore::Written SettingsStore::Disk::write(const Changes& changes, std::uint64_t upTo,
                                                  const QStringList& files) {
    Written written;
    written.upTo = upTo;
    written.keys = changes.keys();
    for (const QString& file : files) {
        if (isOpenable(file)) continue;
        written.kept = false;
        written.unusableFile = file;
        return written;
    }
    const auto settings = this->settings();
    const bool existed = QFileInfo::exists(settings->fileName());
    for (auto change = changes.begin(); change != changes.end(); ++change) {
        if (change.value()) {
            settings->setValue(change.key(), *change.value());
        } else {
            settings->remove(change.key());
        }
    }
    settings->sync();
    written.file = settings->fileName();
    // Qt 6.4 says AccessError after a sync that wrote a file which was absent when first
    // read; for such a file, its being there now, a regular one that may be written, is what
    // counts. A file that was there already proves nothing: a failed save leaves the old one.
    const QFileInfo file(written.file);
    written.kept = settings->status() == QSettings::NoError || (!existed && file.isFile() && file.isWritable());
    std::lock_guard guard(lock);
    ++writes;
    return written;
}

void SettingsStore::Disk::run() {
    std::unique_lock guard(lock);
    for (;;) {
        changed.wait(guard, [this] { return !waiting.isEmpty() || readAsked || ending; });
        // What waits is written before the thread ends.
        if (!waiting.isEmpty()) {
            const Changes changes = std::exchange(waiting, {});
            const std::uint64_t upTo = waitingUpTo;
            const QStringList files = checked;
            busy = true;
            guard.unlock();
            Written written = write(changes, upTo, files);
            tell([written = std::move(written)](SettingsStore& store) { store.take(written); });
            guard.lock();
            busy = false;
            writtenUpTo = upTo;
            changed.notify_all();
            continue;
        }
        if (ending) break;
        readAsked = false;
        const QStringList files = checked;
        busy = true;
        guard.unlock();
        Loaded loaded = read(files, false);
        if (loaded.kind != Loaded::Kind::unchanged)
            tell([loaded = std::move(loaded)](SettingsStore& store) { store.take(loaded, false); });
        guard.lock();
        busy = false;
        changed.notify_all();
    }
    ended = true;
    changed.notify_all();
}

SettingsStore::SettingsStore() { start(); }

SettingsStore::SettingsStore(QString iniFile) : iniFile_(std::move(iniFile)) { start(); }

void SettingsStore::start() {
    disk_ = std::make_shared<Disk>(iniFile_);
    writeSoon_.setSingleShot(true);
    writeSoon_.setInterval(kSettingsWriteDelay);
    connect(&writeSoon_, &QTimer::timeout, this, [this] { handOver(); });
    readSoon_.setSingleShot(true);
    readSoon_.setInterval(kSettingsReadDelay);
    connect(&readSoon_, &QTimer::timeout, this, [this] {
        if (!inMemory_) disk_->askRead(checkedFiles());
    });
    disk_->receiver = new handover::CallReceiver;
    disk_->store = this;
    hookQuit();
    // Started once everything it reads is made.
    thread_ = std::thread([disk = disk_] { disk->run(); });
}

SettingsStore::~SettingsStore() {
    flush();
    {
        std::lock_guard guard(disk_->lock);
        disk_->ending = true;
    }
    disk_->changed.notify_all();
    bool ended = false;
    {
        std::unique_lock guard(disk_->lock);
        ended = disk_->changed.wait_for(guard, diskHangs_ ? std::chrono::seconds(0) : kSettingsFlushLimit,
                                        [this] { return disk_->ended; });
    }
    if (ended) {
        thread_.join();
    } else {
        // A disk that hangs: the thread keeps what it shares with the store and ends when the
        // write returns; its report has nobody left to tell.
        qCWarning(settingsLog, "the settings file is still being written; leaving it to finish on its own");
        thread_.detach();
    }
    handover::CallReceiver* receiver = nullptr;
    {
        std::lock_guard guard(disk_->receiverLock);
        receiver = std::exchange(disk_->receiver, nullptr);
        disk_->store = nullptr;
    }
    // Reports still queued go with it.
    delete receiver;
}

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

QStringList SettingsStore::checkedFiles() const { return iniFile_ ? QStringList{*iniFile_} : defaultFiles(); }

void SettingsStore::hookQuit() const {
    if (quitHooked_ || !QCoreApplication::instance()) return;
    quitHooked_ = true;
    // The shared store lives past the application object: what was changed is written here.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        quitting_ = true;
        flush();
    });
}

void SettingsStore::ensureLoaded() const {
    if (loaded_ || inMemory_) return;
    loaded_ = true;
    hookQuit();
    loadHere();
}

void SettingsStore::loadHere() const { take(disk_->read(checkedFiles(), true), true); }

void SettingsStore::take(const Loaded& loaded, bool first) const {
    if (inMemory_) return;
    switch (loaded.kind) {
        case Loaded::Kind::unchanged: return;
        case Loaded::Kind::unusable:
            qCWarning(settingsLog,
                      "%s is not a regular file of a settings file's size; the settings are kept in memory for "
                      "this run",
                      qUtf8Printable(loaded.unusableFile));
            keepInMemory(cantUseSettingsFile());
            return;
        case Loaded::Kind::unreadable:
            // A file another program is halfway through writing: the next change reads it whole.
            if (!first) {
                qCWarning(settingsLog,
                          "%s could not be read again (QSettings status %d); keeping the settings as they were",
                          qUtf8Printable(loaded.file), loaded.status);
                return;
            }
            break;
        case Loaded::Kind::read: break;
    }
    QMap<QString, QVariant> values = loaded.values;
    // Changes the file did not hold yet when it was read stand over what it said.
    const auto apply = [&values](const Changes& changes) {
        for (auto change = changes.begin(); change != changes.end(); ++change) {
            if (change.value()) {
                values.insert(change.key(), *change.value());
            } else {
                values.remove(change.key());
            }
        }
    };
    for (const auto& [number, changes] : handed_) {
        if (number > loaded.written) apply(changes);
    }
    apply(queued_);
    replaceValues(std::move(values));
    watch(loaded.fileExists ? loaded.file : QString(), loaded.folderExists ? loaded.folder : QString());
}

void SettingsStore::take(const Written& written) const {
    while (!handed_.empty() && handed_.front().first <= written.upTo) handed_.pop_front();
    if (inMemory_) return;
    if (!written.unusableFile.isEmpty()) {
        qCWarning(settingsLog,
                  "%s is not a regular file of a settings file's size; the settings are kept in memory for this run",
                  qUtf8Printable(written.unusableFile));
        keepInMemory(cantUseSettingsFile());
    } else if (!written.kept) {
        qCWarning(settingsLog, "%s could not be written to %s; the settings are kept in memory for this run",
                  qUtf8Printable(written.keys.join(QStringLiteral(", "))), qUtf8Printable(written.file));
        // The next read of the file would lose the change: from here on the run keeps what the
        // file held, and the changes since, in memory.
        keepInMemory(couldNotSaveSettings());
    } else if (!watcher_ || watcher_->directories().isEmpty()) {
        // The first write made the file's folder: watched from now on.
        readSoon_.start();
    }
}

void SettingsStore::keepInMemory(const QString& message) const {
    inMemory_ = true;
    queued_.clear();
    handed_.clear();
    writeSoon_.stop();
    readSoon_.stop();
    watcher_.reset();
    {
        std::lock_guard guard(disk_->lock);
        disk_->waiting.clear();
        disk_->readAsked = false;
    }
    report(message);
}

void SettingsStore::watch(const QString& file, const QString& folder) const {
    if (!watcher_) {
        watcher_ = std::make_unique<QFileSystemWatcher>();
        // The file is replaced as a whole when written (its watch then ends with it), so its
        // folder is watched too; a burst of events is one read.
        const auto changedOnDisk = [this] { readSoon_.start(); };
        connect(watcher_.get(), &QFileSystemWatcher::fileChanged, this, changedOnDisk);
        connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, this, changedOnDisk);
    }
    const QStringList files = watcher_->files();
    const QStringList folders = watcher_->directories();
    for (const QString& watched : files) {
        if (watched != file) watcher_->removePath(watched);
    }
    for (const QString& watched : folders) {
        if (watched != folder) watcher_->removePath(watched);
    }
    if (!file.isEmpty() && !files.contains(file)) watcher_->addPath(file);
    if (!folder.isEmpty() && !folders.contains(folder)) watcher_->addPath(folder);
}

void SettingsStore::replaceValues(QMap<QString, QVariant> values) const {
    QStringList differing;
    for (auto kept = values_.cbegin(); kept != values_.cend(); ++kept) {
        const auto now = values.constFind(kept.key());
        if (now == values.cend() || !sameSetting(kept.value(), now.value())) differing << kept.key();
    }
    for (auto now = values.cbegin(); now != values.cend(); ++now) {
        if (!values_.contains(now.key())) differing << now.key();
    }
    values_ = std::move(values);
    for (const QString& key : differing) emit const_cast<SettingsStore*>(this)->changed(key);
}

void SettingsStore::handOver() const {
    writeSoon_.stop();
    if (queued_.isEmpty() || inMemory_) return;
    const std::uint64_t number = ++lastHanded_;
    handed_.emplace_back(number, queued_);
    {
        std::lock_guard guard(disk_->lock);
        for (auto change = queued_.cbegin(); change != queued_.cend(); ++change)
            disk_->waiting.insert(change.key(), change.value());
        disk_->waitingUpTo = number;
        disk_->checked = checkedFiles();
    }
    queued_.clear();
    disk_->changed.notify_all();
}

void SettingsStore::flush() const {
    handOver();
    {
        std::unique_lock guard(disk_->lock);
        const auto caughtUp = [this] { return disk_->waiting.isEmpty() && !disk_->busy; };
        // Once a write has hung past the limit, the flushes after it (the quit's, the toasts kept
        // while quitting, the store's end) hand their changes over without waiting again, until
        // the disk has caught up: a quit waits for a hanging disk once.
        const bool waits = !diskHangs_ || caughtUp();
        diskHangs_ = !disk_->changed.wait_for(guard, waits ? kSettingsFlushLimit : std::chrono::seconds(0), caughtUp);
        if (diskHangs_ && waits) qCWarning(settingsLog, "the settings file is taking long to write; not waiting for it");
    }
    // The reports of what was written, here and now: a file that could not be written is told.
    if (disk_->receiver) QCoreApplication::sendPostedEvents(disk_->receiver, handover::CallEvent::eventType());
}

SettingsStore::FileAccess SettingsStore::fileAccess() const {
    std::lock_guard guard(disk_->lock);
    return {disk_->reads, disk_->writes};
}

std::shared_ptr<QSettings> SettingsStore::open() const {
    ensureLoaded();
    const QPointer<SettingsStore> self(const_cast<SettingsStore*>(this));
    if (inMemory_) {
        // An empty file name: QSettings keeps the values and never touches a file. One object,
        // so that what is written through one handle is read through the next.
        if (!memory_) memory_ = std::make_shared<QSettings>(QString(), QSettings::IniFormat);
        memory_->clear();
        for (auto value = values_.cbegin(); value != values_.cend(); ++value)
            memory_->setValue(value.key(), value.value());
        return std::shared_ptr<QSettings>(memory_.get(), [self, memory = memory_](QSettings*) {
            if (!self) return;
            QMap<QString, QVariant> values;
            for (const QString& key : memory->allKeys()) values.insert(key, memory->value(key));
            self->replaceValues(std::move(values));
        });
    }
    flush();
    QThread* const home = thread();
    return std::shared_ptr<QSettings>(disk_->settings().release(), [self, home, disk = disk_](QSettings* settings) {
        delete settings;  // writes what was changed through it
        if (QThread::currentThread() == home) {
            if (self) self->loadHere();
        } else {
            QStringList files;
            {
                std::lock_guard guard(disk->lock);
                files = disk->checked;
            }
            disk->askRead(files);
        }
    });
}

void SettingsStore::report(const QString& message) const {
    if (!problem_.isEmpty()) return;
    problem_ = message;
    emit const_cast<SettingsStore*>(this)->problemFound(message);
}

std::optional<QString> SettingsStore::storedText(const char* name) const {
    ensureLoaded();
    const auto stored = values_.constFind(QLatin1String(name));
    if (stored == values_.cend()) return std::nullopt;
    return settingsText(stored.value());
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

bool SettingsStore::contains(const char* name) const {
    ensureLoaded();
    return values_.contains(QLatin1String(name));
}

std::optional<QVariant> SettingsStore::stored(const char* name) const {
    ensureLoaded();
    const auto stored = values_.constFind(QLatin1String(name));
    if (stored == values_.cend()) return std::nullopt;
    return stored.value();
}

void SettingsStore::restore(const char* name, const std::optional<QVariant>& value) { write(name, value); }

void SettingsStore::setValue(BoolSetting key, bool value) { write(key.name, value); }

void SettingsStore::setValue(IntSetting key, int value) { write(key.name, value); }

void SettingsStore::setValue(DoubleSetting key, double value) { write(key.name, value); }

void SettingsStore::setValue(TextSetting key, const QString& value) { write(key.name, value); }

void SettingsStore::write(const char* name, const std::optional<QVariant>& value) {
    ensureLoaded();
    const QString key = QLatin1String(name);
    if (value) {
        values_.insert(key, *value);
    } else {
        values_.remove(key);
    }
    if (!inMemory_) {
        queued_.insert(key, value);
        if (quitting_) {
            // A toast kept for the next start while the windows close: no timer runs any more.
            flush();
        } else if (!writeSoon_.isActive()) {
            // Not put off again by each change: a steady stream of them still reaches the disk.
            writeSoon_.start();
        }
    }
    emit changed(key);
}

}  // namespace lumivid
