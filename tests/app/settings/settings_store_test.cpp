#include <sys/stat.h>

#include <QLockFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "app/settings/settings_store.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

namespace fs = std::filesystem;

using AnySetting = std::variant<BoolSetting, IntSetting, DoubleSetting, TextSetting>;
using AnyValue = std::variant<bool, int, double, QString>;

QString nameOf(const AnySetting& key) {
    return std::visit([](const auto& k) { return QString::fromLatin1(k.name); }, key);
}

AnyValue read(const SettingsStore& store, const AnySetting& key) {
    return std::visit([&](const auto& k) -> AnyValue { return store.value(k); }, key);
}

std::string shown(const AnyValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, QString>) {
                return '"' + v.toStdString() + '"';
            } else {
                return ::testing::PrintToString(v);
            }
        },
        value);
}

// A settings file as a user's disk holds it: what earlier versions wrote, and what a hand edit
// or another program may have left there.
fs::path settingsFile(const test::TempDir& dir, const std::string& line) {
    const fs::path file = dir / "Lumivid.conf";
    test::writeFile(file, "[General]\n" + line + "\n");
    return file;
}

TEST(SettingsStore, ReadsEachStoredFormAsItsValueOrTheKeysDefault) {
    const struct {
        const char* line;
        AnySetting key;
        AnyValue value;
    } cases[] = {
        // Booleans: the words QSettings writes, and nothing else.
        {"countdown=false", SettingsStore::countdown, false},
        {"useHEVC=true", SettingsStore::useHEVC, true},
        {"welcomeDone=true", SettingsStore::welcomeDone, true},
        {"panel.look=false", SettingsStore::panelLook, false},
        {"panel.camera=true", SettingsStore::panelCamera, true},
        {"useHEVC=True", SettingsStore::useHEVC, false},
        {"useHEVC=1", SettingsStore::useHEVC, false},
        {"countdown=0", SettingsStore::countdown, true},
        {"countdown=", SettingsStore::countdown, true},
        {"sawOnboarding=yes", SettingsStore::sawOnboarding, false},
        {"recordMic=true, false", SettingsStore::recordMic, false},
        // Whole numbers, kept as stored even where no control offers them.
        {"captureFPS=30", SettingsStore::captureFPS, 30},
        {"captureFPS=45", SettingsStore::captureFPS, 45},
        {"exportShortSide=2160", SettingsStore::exportShortSide, 2160},
        {"captureFPS=abc", SettingsStore::captureFPS, 60},
        {"captureFPS=30.5", SettingsStore::captureFPS, 60},
        {"captureFPS=true", SettingsStore::captureFPS, 60},
        {"gifWidth=", SettingsStore::gifWidth, 640},
        // The zoom level: a positive finite number.
        {"defaultZoom=2.5", SettingsStore::defaultZoom, 2.5},
        {"defaultZoom=3", SettingsStore::defaultZoom, 3.0},
        {"defaultZoom=2.3700000000000001", SettingsStore::defaultZoom, 2.37},
        {"defaultZoom=abc", SettingsStore::defaultZoom, 2.0},
        {"defaultZoom=0", SettingsStore::defaultZoom, 2.0},
        {"defaultZoom=-1.5", SettingsStore::defaultZoom, 2.0},
        {"defaultZoom=nan", SettingsStore::defaultZoom, 2.0},
        {"defaultZoom=inf", SettingsStore::defaultZoom, 2.0},
        // Texts, with the file's quoting and escapes undone.
        {"defaultAspect=9:16", SettingsStore::defaultAspect, QStringLiteral("9:16")},
        {"settingsTab=storage", SettingsStore::settingsTab, QStringLiteral("storage")},
        {"settingsTab=5", SettingsStore::settingsTab, QStringLiteral("5")},
        {"renderPreset=vertical", SettingsStore::renderPreset, QStringLiteral("vertical")},
        {"exportFolder=/srv/out", SettingsStore::exportFolder, QStringLiteral("/srv/out")},
        {"exportFolder=\"/home/ann/My, Videos\"", SettingsStore::exportFolder, QStringLiteral("/home/ann/My, Videos")},
        {"exportFolder=/home/ann/Vid\\xe9os", SettingsStore::exportFolder, QStringLiteral("/home/ann/Vidéos")},
        {"exportFolder=", SettingsStore::exportFolder, QString()},
        {"exportFolder=/home/ann/My, Videos", SettingsStore::exportFolder, QString()},
        {"defaultAspect=@ByteArray(9:16)", SettingsStore::defaultAspect, QStringLiteral("16:9")},
    };
    for (const auto& c : cases) {
        const test::TempDir dir;
        const SettingsStore store(QString::fromStdString(settingsFile(dir, c.line).string()));
        EXPECT_EQ(read(store, c.key), c.value) << c.line << " read as " << shown(read(store, c.key));
    }
}

// A file written now must read the same in this version's next run and in earlier versions,
// which read the same lines.
TEST(SettingsStore, WritesTheFormsEarlierVersionsWroteAndReadsThemBack) {
    const struct {
        AnySetting key;
        AnyValue value;
        const char* line;
    } cases[] = {
        {SettingsStore::countdown, false, "countdown=false"},
        {SettingsStore::panelLook, true, "panel.look=true"},
        {SettingsStore::captureFPS, 30, "captureFPS=30"},
        {SettingsStore::defaultZoom, 2.37, "defaultZoom=2.37"},
        {SettingsStore::defaultAspect, QStringLiteral("9:16"), "defaultAspect=9:16"},
        {SettingsStore::exportFolder, QStringLiteral("/home/ann/My, Videos"), "exportFolder=\"/home/ann/My, Videos\""},
    };
    for (const auto& c : cases) {
        const test::TempDir dir;
        const fs::path file = dir / "Lumivid.conf";
        SettingsStore store(QString::fromStdString(file.string()));
        QSignalSpy changes(&store, &SettingsStore::changed);
        std::visit(
            [&](const auto& key) {
                using Value = decltype(store.value(key));
                store.setValue(key, std::get<Value>(c.value));
            },
            c.key);
        EXPECT_EQ(read(store, c.key), c.value) << c.line << ": this run";
        ASSERT_EQ(changes.count(), 1) << c.line;
        EXPECT_EQ(changes.first().first().toString(), nameOf(c.key));

        store.flush();
        const std::string written = test::readFile(file);
        EXPECT_NE(written.find(std::string("\n") + c.line + "\n"), std::string::npos) << written;
        // Another file of the same bytes is read from the disk, as the next run reads it.
        const fs::path copy = dir / "copy.conf";
        fs::copy_file(file, copy);
        const SettingsStore nextRun(QString::fromStdString(copy.string()));
        EXPECT_EQ(read(nextRun, c.key), c.value) << c.line << ": next run";
    }
}

// What may be at the settings file's place. Only a regular file (or none) is opened: a FIFO
// or a device would block the start or read without end, so the settings are kept in memory
// for the run. That, and a file that cannot be written, is said once, however often it bites.
TEST(SettingsStore, ASettingsFileThatIsNotARegularFileIsNeverOpened) {
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path& dir)> place;
        bool keptOnDisk;
        bool told;
    };
    const Case cases[] = {
        {"none yet", [](const fs::path& d) { return d / "Lumivid.conf"; }, true, false},
        {"a FIFO",
         [](const fs::path& d) {
             EXPECT_EQ(::mkfifo((d / "Lumivid.conf").c_str(), 0600), 0);
             return d / "Lumivid.conf";
         },
         false, true},
        {"a link to a device",
         [](const fs::path& d) {
             fs::create_symlink("/dev/zero", d / "Lumivid.conf");
             return d / "Lumivid.conf";
         },
         false, true},
        {"a folder",
         [](const fs::path& d) {
             fs::create_directories(d / "Lumivid.conf");
             return d / "Lumivid.conf";
         },
         false, true},
        {"a file in the way of its folder",
         [](const fs::path& d) {
             test::writeFile(d / "config", "not a folder");
             return d / "config" / "Lumivid.conf";
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path file = c.place(dir.path());
        const auto typeBefore = fs::symlink_status(file).type();
        SettingsStore store(QString::fromStdString(file.string()));
        QSignalSpy told(&store, &SettingsStore::problemFound);
        store.setValue(SettingsStore::captureFPS, 30);
        store.setValue(SettingsStore::countdown, false);
        store.flush();
        EXPECT_EQ(store.value(SettingsStore::captureFPS), 30) << "the value lasts for the run";
        EXPECT_EQ(told.count(), c.told ? 1 : 0);
        EXPECT_EQ(store.problem().isEmpty(), !c.told);
        if (c.keptOnDisk) {
            EXPECT_NE(test::readFile(file).find("captureFPS=30"), std::string::npos);
        } else {
            EXPECT_EQ(fs::symlink_status(file).type(), typeBefore) << "what was there is left as it was";
        }
    }
}

// After the first question the window's thread answers from memory: whatever happens to the
// file then, a read neither waits for it nor opens it.
TEST(SettingsStore, ReadsAfterTheFirstNeverTouchTheFile) {
    const struct {
        const char* name;
        std::function<void(const fs::path& file)> meanwhile;
    } cases[] = {
        {"left alone", [](const fs::path&) {}},
        {"removed", [](const fs::path& file) { fs::remove(file); }},
        {"replaced by a FIFO",
         [](const fs::path& file) {
             fs::remove(file);
             EXPECT_EQ(::mkfifo(file.c_str(), 0600), 0);
         }},
        {"rewritten", [](const fs::path& file) { test::writeFile(file, "[General]\ncaptureFPS=45\n"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDir dir;
        const fs::path file = settingsFile(dir, "captureFPS=30\ncountdown=false");
        const SettingsStore store(QString::fromStdString(file.string()));
        EXPECT_EQ(store.value(SettingsStore::captureFPS), 30);
        c.meanwhile(file);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(store.value(SettingsStore::captureFPS), 30);
            EXPECT_FALSE(store.value(SettingsStore::countdown));
            EXPECT_TRUE(store.contains(SettingsStore::countdown));
            EXPECT_FALSE(store.stored("useHEVC").has_value());
        }
        EXPECT_EQ(store.fileAccess().reads, 1);
        EXPECT_TRUE(store.problem().isEmpty());
    }
}

// A change reaches the file on the store's thread a moment later, and at the latest when the
// store is told to finish (the application's quit) or ends.
TEST(SettingsStore, AChangeReachesTheFile) {
    const struct {
        const char* name;
        std::function<void(std::unique_ptr<SettingsStore>& store, const fs::path& file)> then;
    } cases[] = {
        {"a moment later",
         [](std::unique_ptr<SettingsStore>&, const fs::path& file) {
             EXPECT_TRUE(QTest::qWaitFor(
                 [&] { return test::readFile(file).find("captureFPS=30") != std::string::npos; }, 10000));
         }},
        {"told to finish", [](std::unique_ptr<SettingsStore>& store, const fs::path&) { store->flush(); }},
        {"ending at once", [](std::unique_ptr<SettingsStore>& store, const fs::path&) { store.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDir dir;
        const fs::path file = dir / "Lumivid" / "Lumivid.conf";
        auto store = std::make_unique<SettingsStore>(QString::fromStdString(file.string()));
        store->setValue(SettingsStore::captureFPS, 30);
        store->setValue(SettingsStore::countdown, false);
        c.then(store, file);
        const std::string written = test::readFile(file);
        EXPECT_NE(written.find("\ncaptureFPS=30\n"), std::string::npos) << written;
        EXPECT_NE(written.find("\ncountdown=false\n"), std::string::npos) << written;
    }
}

// A burst of changes (a slider dragged, a tab's switches) is one write of the file, with each
// key's last value.
TEST(SettingsStore, ABurstOfChangesIsOneWrite) {
    const test::TempDir dir;
    const fs::path file = settingsFile(dir, "useHEVC=true");
    SettingsStore store(QString::fromStdString(file.string()));
    for (int zoom = 10; zoom <= 40; ++zoom) store.setValue(SettingsStore::defaultZoom, zoom / 10.0);
    store.setValue(SettingsStore::countdown, true);
    store.setValue(SettingsStore::countdown, false);
    store.restore("useHEVC", std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.fileAccess().writes > 0; }, 10000));
    store.flush();
    EXPECT_EQ(store.fileAccess().writes, 1);
    const std::string written = test::readFile(file);
    EXPECT_NE(written.find("\ndefaultZoom=4\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\ncountdown=false\n"), std::string::npos) << written;
    EXPECT_EQ(written.find("useHEVC"), std::string::npos) << written;
}

// The file changed by someone else (a second Lumivid, a hand edit) is read again and told to
// listeners; a change of this run not yet written stands over it.
TEST(SettingsStore, AFileChangedOnDiskIsReadAgain) {
    const struct {
        const char* name;
        std::function<void(const fs::path& file)> change;
        int fps;
    } cases[] = {
        {"another Lumivid",
         [](const fs::path& file) {
             SettingsStore other(QString::fromStdString(file.string()));
             other.setValue(SettingsStore::captureFPS, 45);
         },
         45},
        {"a hand edit", [](const fs::path& file) { test::writeFile(file, "[General]\ncaptureFPS=120\n"); }, 120},
        {"removed", [](const fs::path& file) { fs::remove(file); }, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDir dir;
        const fs::path file = settingsFile(dir, "captureFPS=30");
        SettingsStore store(QString::fromStdString(file.string()));
        ASSERT_EQ(store.value(SettingsStore::captureFPS), 30);
        QSignalSpy changes(&store, &SettingsStore::changed);
        c.change(file);
        store.setValue(SettingsStore::useHEVC, true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return store.value(SettingsStore::captureFPS) == c.fps; }, 10000));
        EXPECT_TRUE(store.value(SettingsStore::useHEVC)) << "this run's change stands";
        QStringList keys;
        for (const auto& change : changes) keys << change.first().toString();
        EXPECT_EQ(keys.count(QStringLiteral("captureFPS")), 1) << keys.join(u',').toStdString();
        store.flush();
        EXPECT_NE(test::readFile(file).find("useHEVC=true"), std::string::npos);
    }
}

// What the settings store logs, from any thread, while it is held.
class StoreLog {
public:
    StoreLog() {
        const std::lock_guard lock(mutex());
        lines().clear();
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            const std::lock_guard lock(mutex());
            lines().push_back(text.toStdString());
        });
    }
    ~StoreLog() { qInstallMessageHandler(previous_); }
    StoreLog(const StoreLog&) = delete;
    StoreLog& operator=(const StoreLog&) = delete;

    // How many lines logged so far hold `words`.
    static int count(const std::string& words) {
        const std::lock_guard lock(mutex());
        return static_cast<int>(std::count_if(lines().begin(), lines().end(),
                                              [&](const std::string& line) { return line.find(words) != std::string::npos; }));
    }

private:
    static std::mutex& mutex() {
        static std::mutex lock;
        return lock;
    }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> heard;
        return heard;
    }
    QtMessageHandler previous_ = nullptr;
};

// A disk that hangs, as another writer that holds the settings file's lock makes it for the
// store's thread: the first flush waits for it and gives up, the flushes after it only hand their
// changes over, the store's end leaves its writer to finish on its own, and once the disk
// answers every change is in the file.
TEST(SettingsStore, AHangingDiskIsWaitedForOnceAndLosesNothing) {
    const test::TempDir dir;
    const fs::path file = settingsFile(dir, "captureFPS=30");
    const QString name = QString::fromStdString(file.string());
    const StoreLog log;
    const std::string gaveUp = "taking long to write";
    const std::string leftToFinish = "leaving it to finish on its own";
    QLockFile writer(name + QStringLiteral(".lock"));
    ASSERT_TRUE(writer.tryLock(0));

    auto store = std::make_unique<SettingsStore>(name);
    ASSERT_EQ(store->value(SettingsStore::captureFPS), 30);
    store->setValue(SettingsStore::countdown, false);
    store->flush();
    EXPECT_EQ(StoreLog::count(gaveUp), 1) << "the first flush waits, then gives up";
    EXPECT_EQ(test::readFile(file).find("countdown"), std::string::npos) << "written past the writer's lock";

    store->setValue(SettingsStore::captureFPS, 24);
    store->flush();
    store->setValue(SettingsStore::useHEVC, true);
    store->flush();
    EXPECT_EQ(StoreLog::count(gaveUp), 1) << "a later flush waited for the disk again";
    EXPECT_EQ(store->value(SettingsStore::captureFPS), 24) << "the run goes on with its values";

    store.reset();
    EXPECT_EQ(StoreLog::count(leftToFinish), 1) << "the store's end waited for its writer";
    EXPECT_TRUE(writer.isLocked());

    // The disk answers: the writer left behind writes every change handed to it.
    writer.unlock();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const std::string written = test::readFile(file);
            return written.find("\ncountdown=false\n") != std::string::npos &&
                   written.find("\ncaptureFPS=24\n") != std::string::npos &&
                   written.find("\nuseHEVC=true\n") != std::string::npos;
        },
        180000))
        << test::readFile(file);
}

// A file that turns unusable while the application runs is said once, as one that was so at the
// start; the values last for the run.
TEST(SettingsStore, AFileThatCannotBeWrittenIsTold) {
    const struct {
        const char* name;
        // Makes the file unusable; what it returns is held until the case ends.
        std::function<std::shared_ptr<void>(const fs::path& dir)> meanwhile;
        const char* told;
    } cases[] = {
        {"its folder became a file",
         [](const fs::path& d) {
             fs::remove_all(d / "config");
             test::writeFile(d / "config", "not a folder");
             return std::shared_ptr<void>();
         },
         "Lumivid couldn’t save your settings. Changes last until you quit."},
        {"it became a FIFO",
         [](const fs::path& d) {
             fs::remove(d / "config" / "Lumivid.conf");
             EXPECT_EQ(::mkfifo((d / "config" / "Lumivid.conf").c_str(), 0600), 0);
             return std::shared_ptr<void>();
         },
         "Lumivid can’t use its settings file. Changes to settings last until you quit."},
        // The old file stays, still writable, after the save that failed.
        {"the disk is full",
         [](const fs::path&) { return std::shared_ptr<void>(std::make_shared<test::FileSizeLimit>(16)); },
         "Lumivid couldn’t save your settings. Changes last until you quit."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDir dir;
        fs::create_directories(dir / "config");
        test::writeFile(dir / "config" / "Lumivid.conf", "[General]\ncaptureFPS=30\n");
        SettingsStore store(QString::fromStdString((dir / "config" / "Lumivid.conf").string()));
        ASSERT_EQ(store.value(SettingsStore::captureFPS), 30);
        QSignalSpy told(&store, &SettingsStore::problemFound);
        const std::shared_ptr<void> held = c.meanwhile(dir.path());
        store.setValue(SettingsStore::countdown, false);
        store.flush();
        store.setValue(SettingsStore::captureFPS, 24);
        store.flush();
        ASSERT_EQ(told.count(), 1);
        EXPECT_EQ(store.problem(), QString::fromUtf8(c.told));
        EXPECT_EQ(store.value(SettingsStore::captureFPS), 24);
        EXPECT_FALSE(store.value(SettingsStore::countdown));
    }
}

}  // namespace
}  // namespace lumivid
