// `lumivid --toggle-recording` against the built application: it reaches a running Lumivid as
// the hot key does, and says plainly when none runs, without opening a window either way. And a
// second start from another session of the same user, which cannot reach the running one: it
// says so and ends.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include "support/temp_dir.h"

namespace lumivid::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kCommandWaitMs = 120000;

struct CommandOutcome {
    bool endedByItself = false;
    int exitCode = -1;
    std::string output;
};

// Which runtime folder a session of the user has: the first session's, another one (a login
// over ssh, `sudo -u`), or none at all (then the temporary folder holds the instance socket).
enum class SessionRuntime { first, another, none };
// Whose settings folder a start uses: the first start's, or one of its own (another
// XDG_CONFIG_HOME) over the same library.
enum class SessionSettings { shared, ownFolder };

// One user's session, as far as the application sees it: its runtime, home, settings, data,
// cache and library folders, and no display (X11 or Wayland) to open a window on.
class ToggleCommandDesk {
public:
    ToggleCommandDesk() {
        for (const char* folder : {"runtime", "runtime-2", "tmp", "home", "config", "config-2", "data", "cache"})
            fs::create_directories(dir_ / folder);
        ::chmod((dir_ / "runtime").c_str(), 0700);
        ::chmod((dir_ / "runtime-2").c_str(), 0700);
    }

    QProcessEnvironment environment(const char* platform, SessionRuntime runtime = SessionRuntime::first,
                                    SessionSettings settings = SessionSettings::shared) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& key : environment.keys()) {
            if (key.startsWith(QLatin1String("LUMIVID_"))) environment.remove(key);
        }
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"}) environment.remove(name);
        const auto set = [&environment](const char* name, const fs::path& path) {
            environment.insert(QString::fromLatin1(name), QString::fromStdString(path.string()));
        };
        switch (runtime) {
            case SessionRuntime::first: set("XDG_RUNTIME_DIR", dir_ / "runtime"); break;
            case SessionRuntime::another: set("XDG_RUNTIME_DIR", dir_ / "runtime-2"); break;
            case SessionRuntime::none: environment.remove(QStringLiteral("XDG_RUNTIME_DIR")); break;
        }
        // The temporary folder is the session's own too, so that one without a runtime folder
        // looks for Lumivid in no other test's (nor the user's) place.
        set("TMPDIR", dir_ / "tmp");
        set("HOME", dir_ / "home");
        set("XDG_CONFIG_HOME", settings == SessionSettings::shared ? dir_ / "config" : dir_ / "config-2");
        set("XDG_DATA_HOME", dir_ / "data");
        set("XDG_CACHE_HOME", dir_ / "cache");
        set("LUMIVID_LIBRARY_DIR", dir_ / "library");
        environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(platform));
        // The lines these tests wait for are information, which the console leaves out unless asked.
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("lumivid.*.info=true"));
        return environment;
    }

    // `lumivid --toggle-recording`. Asked for the X11 platform with no display at all: a command
    // that opened the application's windows would end in Qt's fatal error instead.
    CommandOutcome toggle() const {
        QProcess command;
        command.setProcessEnvironment(environment("xcb"));
        command.setProcessChannelMode(QProcess::MergedChannels);
        command.start(app(), {QStringLiteral("--toggle-recording")});
        return outcomeOf(command);
    }

    // A plain `lumivid` from a session with `runtime`, offscreen, as a second start would be.
    CommandOutcome start(SessionRuntime runtime, SessionSettings settings = SessionSettings::shared) const {
        QProcess command;
        command.setProcessEnvironment(environment("offscreen", runtime, settings));
        command.setProcessChannelMode(QProcess::MergedChannels);
        command.start(app(), {});
        return outcomeOf(command);
    }

    static QString app() { return QString::fromLocal8Bit(std::getenv("LUMIVID_E2E_APP")); }

private:
    // Waits for `command` to end by itself; one that runs on (a second Lumivid) is killed.
    static CommandOutcome outcomeOf(QProcess& command) {
        CommandOutcome outcome;
        if (!command.waitForFinished(kCommandWaitMs)) {
            command.kill();
            command.waitForFinished();
            outcome.output = command.readAll().toStdString();
            return outcome;
        }
        outcome.endedByItself = command.exitStatus() == QProcess::NormalExit;
        outcome.exitCode = command.exitCode();
        outcome.output = command.readAll().toStdString();
        return outcome;
    }

    test::TempDir dir_;
};

// The running application's log, read as it comes.
class RunningLumivid {
public:
    explicit RunningLumivid(const ToggleCommandDesk& desk) {
        process_.setProcessEnvironment(desk.environment("offscreen"));
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(ToggleCommandDesk::app(), {});
    }
    ~RunningLumivid() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished();
    }
    RunningLumivid(const RunningLumivid&) = delete;
    RunningLumivid& operator=(const RunningLumivid&) = delete;

    // Reads the log until it holds `line`; false when the run ended or the wait ran out first.
    bool logs(const std::string& line) {
        const QDeadlineTimer deadline(kCommandWaitMs);
        while (log_.find(line) == std::string::npos) {
            if (deadline.hasExpired() || process_.state() == QProcess::NotRunning) return false;
            process_.waitForReadyRead(100);
            log_ += process_.readAll().toStdString();
        }
        return true;
    }
    // Quits as a session's end does (SIGTERM); true when it ended by itself.
    bool quit() {
        process_.terminate();
        const bool ended = process_.waitForFinished(kCommandWaitMs);
        log_ += process_.readAll().toStdString();
        return ended && process_.exitStatus() == QProcess::NormalExit;
    }
    const std::string& log() const { return log_; }
    bool running() const { return process_.state() == QProcess::Running; }

private:
    QProcess process_;
    std::string log_;
};

TEST(ToggleCommand, ReachesTheRunningApplicationAsTheHotKeyDoes) {
    ToggleCommandDesk desk;
    ASSERT_FALSE(ToggleCommandDesk::app().isEmpty()) << "LUMIVID_E2E_APP names the application";

    const CommandOutcome alone = desk.toggle();
    ASSERT_TRUE(alone.endedByItself) << alone.output;
    EXPECT_EQ(alone.exitCode, 1);
    EXPECT_NE(alone.output.find("Lumivid is not running."), std::string::npos) << alone.output;

    RunningLumivid lumivid(desk);
    // The launch task has run: the event loop turns, and the instance socket is served.
    ASSERT_TRUE(lumivid.logs("The library lists")) << lumivid.log();
    const CommandOutcome asked = desk.toggle();
    EXPECT_TRUE(asked.endedByItself);
    EXPECT_EQ(asked.exitCode, 0) << asked.output;
    // The command's answer comes once the application has acted. Offscreen there is no screen to
    // record: the recorder asks for screen access, as it does when the hot key is pressed.
    EXPECT_TRUE(lumivid.logs("start or stop asked by lumivid --toggle-recording")) << lumivid.log();
    EXPECT_NE(lumivid.log().find("the permission sheet shows"), std::string::npos) << lumivid.log();

    ASSERT_TRUE(lumivid.quit()) << lumivid.log();
    const CommandOutcome after = desk.toggle();
    EXPECT_EQ(after.exitCode, 1) << after.output;
    EXPECT_NE(after.output.find("Lumivid is not running."), std::string::npos) << after.output;
}

// A second start while Lumivid runs, from a session of the same user whose runtime folder is
// another or none: it cannot ask the running one to come forward, so it says that Lumivid runs
// in another session and ends with status 1, and the running one goes on alone.
TEST(SecondStart, FromAnotherSessionOfTheUserSaysSoAndEnds) {
    ASSERT_FALSE(ToggleCommandDesk::app().isEmpty()) << "LUMIVID_E2E_APP names the application";
    const struct {
        const char* what;
        SessionRuntime runtime;
    } cases[] = {
        {"another runtime folder", SessionRuntime::another},
        {"no runtime folder", SessionRuntime::none},
    };
    ToggleCommandDesk desk;
    RunningLumivid lumivid(desk);
    // Past its claim: the lock is held and the socket served.
    ASSERT_TRUE(lumivid.logs("The library lists")) << lumivid.log();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CommandOutcome second = desk.start(c.runtime);
        ASSERT_TRUE(second.endedByItself) << "a second Lumivid ran: " << second.output;
        EXPECT_EQ(second.exitCode, 1) << second.output;
        EXPECT_NE(second.output.find("Lumivid is already running in another session of this user."), std::string::npos)
            << second.output;
        EXPECT_TRUE(lumivid.running()) << lumivid.log();
    }
    ASSERT_TRUE(lumivid.quit()) << lumivid.log();
}

// A second start with a settings folder of its own (another XDG_CONFIG_HOME), so with a lock and
// a guard of its own, on the library the running one uses: it says that Lumivid runs on that
// library and ends with status 1, and the running one goes on alone.
TEST(SecondStart, WithSettingsOfItsOwnOnTheSameLibrarySaysSoAndEnds) {
    ASSERT_FALSE(ToggleCommandDesk::app().isEmpty()) << "LUMIVID_E2E_APP names the application";
    const struct {
        const char* what;
        SessionRuntime runtime;
    } cases[] = {
        {"another runtime folder", SessionRuntime::another},
        {"no runtime folder", SessionRuntime::none},
    };
    ToggleCommandDesk desk;
    RunningLumivid lumivid(desk);
    ASSERT_TRUE(lumivid.logs("The library lists")) << lumivid.log();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CommandOutcome second = desk.start(c.runtime, SessionSettings::ownFolder);
        ASSERT_TRUE(second.endedByItself) << "a second Lumivid ran on the same library: " << second.output;
        EXPECT_EQ(second.exitCode, 1) << second.output;
        EXPECT_NE(second.output.find("Lumivid is already running on the library "), std::string::npos)
            << second.output;
        EXPECT_TRUE(lumivid.running()) << lumivid.log();
    }
    ASSERT_TRUE(lumivid.quit()) << lumivid.log();
}

}  // namespace
}  // namespace lumivid::e2e
