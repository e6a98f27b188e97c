#pragma once

#include <cstdint>

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <thread>

class QFileSystemWatcher;
class QSettings;

namespace lumivid {

// One key of the application's settings: its name as stored, and the value that an absent key
// or a stored value of another kind reads as.
struct BoolSetting {
    const char* name;
    bool fallback;
};
struct IntSetting {
    const char* name;
    int fallback;
};
struct DoubleSetting {
    const char* name;
    double fallback;
    // A stored number at or below this (or one that is not finite) reads as the fallback.
    double above = -std::numeric_limits<double>::infinity();
};
struct TextSetting {
    const char* name;
    const char* fallback;
};

// The application's preferences (QSettings under the organisation and application name
// "Lumivid"). Every part of the application reads and writes them here, with the key table
// below, so that a default is written down once and a write from anywhere (the recording bar's
// countdown switch, a Settings tab) reaches every part that shows or uses the key at once
// through changed().
//
// How a value is read: as the text the settings file keeps it in (which is also how QSettings
// hands it back in a later run), and that text must be the whole of a value of the key's kind:
// "true" or "false" for a Boolean, a whole number for an integer, a finite number for a double,
// any text for a text. Anything else reads as the key's fallback; nothing is rewritten.
// Writes keep the forms earlier versions wrote, so files stay readable both ways.
//
// The window's thread waits for the disk only at the first question, when the file is read
// (once; it is kept in memory), and at the quit, when what is left is written; a thread of the
// store's own writes the changes (those made within a moment go to the file in one write) and
// reads the file again when it changed on disk (another running Lumivid, or a hand edit), which
// reaches listeners through changed() too. Changes are on disk before the store ends and when
// the application quits, as long as the disk answers within the few seconds flush() waits. A
// disk that hangs longer is waited for once: the flushes after it only hand their changes to
// the store's thread, and the store's end leaves that thread to write them when the disk
// answers, which it does only if the process still runs then.
class SettingsStore : public QObject {
    Q_OBJECT

public:
    // --- The keys, as the product names them, with their defaults ------------------------------
    // Recording (the recorder reads them at each start; Settings, General writes the first three).
    static constexpr IntSetting captureFPS{"captureFPS", 60};
    static constexpr BoolSetting useHEVC{"useHEVC", false};
    static constexpr BoolSetting countdown{"countdown", true};
    static constexpr BoolSetting recordMic{"recordMic", false};
    static constexpr BoolSetting recordCamera{"recordCamera", false};
    // New reels. A zoom level is a positive factor.
    static constexpr DoubleSetting defaultZoom{"defaultZoom", 2.0, 0.0};
    static constexpr TextSetting defaultAspect{"defaultAspect", "16:9"};
    // The Settings window's tab, by its tag.
    static constexpr TextSetting settingsTab{"settingsTab", "general"};
    // A folder path; empty stands for the library's "Exports" folder.
    static constexpr TextSetting exportFolder{"exportFolder", ""};
    // The Render sheet.
    static constexpr TextSetting renderPreset{"renderPreset", "master"};
    static constexpr IntSetting exportShortSide{"exportShortSide", 1080};
    static constexpr IntSetting exportFPS{"exportFPS", 60};
    static constexpr IntSetting gifWidth{"gifWidth", 640};
    // Whether each section of the editor's side panel is open.
    static constexpr BoolSetting panelLook{"panel.look", true};
    static constexpr BoolSetting panelPointer{"panel.pointer", true};
    static constexpr BoolSetting panelCamera{"panel.camera", false};
    static constexpr BoolSetting panelSpeed{"panel.speed", false};
    static constexpr BoolSetting panelFinetune{"panel.finetune", false};
    // The welcome tour was finished or skipped.
    static constexpr BoolSetting welcomeDone{"welcomeDone", false};
    static constexpr BoolSetting sawOnboarding{"sawOnboarding", false};
    // The recorder told the user once that the desktop gives no pointer positions, or that the
    // mouse buttons can't be read; it does not tell again.
    static constexpr BoolSetting toldNoPointerPositions{"toldNoPointerPositions", false};
    static constexpr BoolSetting toldNoClicks{"toldNoClicks", false};
    // The recording bar said once, before the first recording it stepped aside for (a Wayland
    // desktop records our windows too), how to pause and stop without it.
    static constexpr BoolSetting toldHowToStopWithoutBar{"toldHowToStopWithoutBar", false};
    // The folder the last imported movie came from; empty until the first import.
    static constexpr TextSetting importFolder{"importFolder", ""};
    // Toasts raised while Lumivid quit, with no window left to show them, for the next start.
    static constexpr TextSetting unseenNotices{"unseenNotices", ""};
    // The Wayland desktop's token for sharing the screen again without its chooser; each one
    // works once, the portal hands out the next.
    static constexpr TextSetting screenCastRestoreToken{"screenCastRestoreToken", ""};

    // The application's own settings file.
    SettingsStore();
    // The settings in an INI file of the caller's (earlier versions' files in tests).
    explicit SettingsStore(QString iniFile);
    ~SettingsStore() override;

    // The application's store, made on first use.
    static SettingsStore& shared();

    bool value(BoolSetting key) const;
    int value(IntSetting key) const;
    double value(DoubleSetting key) const;
    QString value(TextSetting key) const;

    // Whether the key is stored at all, whatever it holds.
    bool contains(const char* name) const;
    template <typename Key>
    bool contains(const Key& key) const {
        return contains(key.name);
    }

    // Each takes the value at once, tells listeners (even when the value was already stored),
    // and has it written to the file shortly after, on the store's thread.
    void setValue(BoolSetting key, bool value);
    void setValue(IntSetting key, int value);
    void setValue(DoubleSetting key, double value);
    void setValue(TextSetting key, const QString& value);

    // A key as it is stored, whatever its type; none when it is not stored. restore() puts such a
    // value back, none taking the key out so that its default applies again, and tells
    // listeners: for whoever changes keys for a while and must leave the store as it found it.
    std::optional<QVariant> stored(const char* name) const;
    void restore(const char* name, const std::optional<QVariant>& value);

    // What the user is told when the settings cannot be kept on disk in this run (a settings
    // file that is not a regular file, or one that cannot be written); empty while all is well.
    QString problem() const { return problem_; }

    // A QSettings on the store's file; one kept only in this process's memory when that file
    // is not a regular file (a FIFO or a device would block or never end a read). It waits for
    // the changes not yet written, and when the last holder lets it go the store takes in what
    // was changed through it. It reads and writes the disk on the caller's thread: for tests
    // and tools, never for the window's thread of the running application.
    std::shared_ptr<QSettings> open() const;

    // Waits until every change made so far is in the file, for a few seconds at most; once a
    // write has hung past that, later flushes hand their changes over without waiting, until
    // the disk has caught up (a hanging disk keeps the rest of the quit waiting no more). Called
    // at the application's quit and by the destructor.
    void flush() const;

    // How often this store read and wrote its file so far.
    struct FileAccess {
        int reads = 0;
        int writes = 0;
    };
    FileAccess fileAccess() const;

    // A settings file is a few kilobytes; one past this is no settings file of ours.
    static constexpr std::uintmax_t kFileLimitBytes = 16ull * 1024 * 1024;
    // Whether QSettings may open `file`: absent, or a regular file (through links) within the cap.
    static bool isOpenable(const QString& file);
    // The file the application's default QSettings reads in the user's settings folder, and
    // the organisation-wide one it falls back on.
    static QStringList defaultFiles();

    // Whether `changedName`, as changed() gave it, is this key.
    template <typename Key>
    static bool is(const QString& changedName, const Key& key) {
        return changedName == QLatin1String(key.name);
    }

signals:
    void changed(const QString& key);
    // The settings went wrong for the first time in this run; problem() says how, once.
    void problemFound(const QString& message);

private:
    // What the store's thread shares with the store; it outlives the store while a write that
    // hangs is still under way.
    struct Disk;
    struct Loaded;
    struct Written;
    using Changes = QMap<QString, std::optional<QVariant>>;

    void start();
    void hookQuit() const;
    std::optional<QString> storedText(const char* name) const;
    void write(const char* name, const std::optional<QVariant>& value);
    // Keeps the first problem of the run and tells it; later ones only reach the log.
    void report(const QString& message) const;

    // The files looked at before the file is read or written.
    QStringList checkedFiles() const;
    void ensureLoaded() const;
    // Reads the file on this thread and takes it in.
    void loadHere() const;
    // `first`: the read at the first question, taken even from a file QSettings found damaged.
    void take(const Loaded& loaded, bool first) const;
    void take(const Written& written) const;
    // Puts `values` in place of the values kept, telling listeners of each key that differs.
    void replaceValues(QMap<QString, QVariant> values) const;
    // Hands the changes made so far to the store's thread.
    void handOver() const;
    void keepInMemory(const QString& message) const;
    void watch(const QString& file, const QString& folder) const;

    std::optional<QString> iniFile_;
    std::shared_ptr<Disk> disk_;
    std::thread thread_;
    mutable bool loaded_ = false;
    // Set for the rest of the run once the file was found unusable: values then live in memory.
    mutable bool inMemory_ = false;
    mutable QMap<QString, QVariant> values_;
    // Changes not handed over yet, and those handed over and not known to be written, with
    // their numbers: a file read before they were written must not undo them.
    mutable Changes queued_;
    mutable std::deque<std::pair<std::uint64_t, Changes>> handed_;
    mutable std::uint64_t lastHanded_ = 0;
    mutable QTimer writeSoon_;
    mutable QTimer readSoon_;
    mutable std::unique_ptr<QFileSystemWatcher> watcher_;
    // The settings of this run once they live in memory, as open() hands them out.
    mutable std::shared_ptr<QSettings> memory_;
    mutable bool diskHangs_ = false;  // the last flush gave up waiting for the disk
    mutable bool quitHooked_ = false;
    // Set once the application quits: with no event loop left to wait on, each change is
    // written as it comes.
    mutable bool quitting_ = false;
    mutable QString problem_;
};

}  // namespace lumivid
