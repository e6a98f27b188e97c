/*
 * Tests the install half of the updater and the installer program it launches. Once an update is
 * staged, quitting starts the installer, which writes "running <version>" to a result file and
 * holds a lock. It waits for the application's process to end, checks the staged copy against its
 * manifest again, and swaps it into the install folder. It then writes "installed" or "failed" and
 * relaunches the app if asked. The next start of the updater reads that file, reports a failure or
 * cleans up after a killed installer, and removes it. `RunningApp` plays the application process,
 * and other tests drive the installer directly or ask `InstallPolicy` whether a folder may be
 * changed in place.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <signal.h>
#include <sys/stat.h>

#include "pivora/install_policy.h"
#include "pivora/install_swap.h"
#include "pivora/launcher_entry.h"
#include "pivora/update_manifest.h"
#include "pivora/updater.h"
#include "pivora/window_host.h"
#include "desktop_launch.h"
#include "update_fixture.h"

namespace pivora {
namespace {

using Kind = Updater::Phase::Kind;

// A stand-in for the running application: a process the install script must wait for.
class RunningApp {
public:
    // A ten-minute sleep is a process that outlives every wait here; its pid is what the installer
    // is told to wait for.
    RunningApp() {
        process_.start("/bin/sleep", {"600"});
        process_.waitForStarted();
    }
    // Kills the process when the test ends, even if an assertion stopped it early.
    ~RunningApp() { quit(); }
    qint64 id() const { return process_.processId(); }
    void quit() {
        // `quit` may already have run, so a stopped process is left alone.
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished();
    }

private:
    QProcess process_;
};

QString readText(const QString& path) {
    QFile file(path);
    // A missing file and an empty one both read as an empty string.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

bool waitForFile(const QString& path) {
    // Waits up to 20 seconds for the file to exist with some text in it.
    return QTest::qWaitFor([&path] { return QFile::exists(path) && !readText(path).isEmpty(); }, 20000);
}

// Whether `pid` has ended, collected by its parent or not.
bool ended(qint64 pid) {
    // The stat line reads "pid (name) state …". Searching from the last ')' copes with a name that
    // itself contains one. For "1234 (sleep) Z 1 …" the character two places past it is "Z", a
    // process that has ended but was not collected. An empty read means that it is gone.
    const QString stat = readText(QStringLiteral("/proc/%1/stat").arg(pid));
    return stat.isEmpty() || stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z";
}

// The install script's outcome, once it has one: "running <pid>" is written while it works.
bool waitForOutcome(const QString& path) {
    return QTest::qWaitFor(
        [&path] {
            const QString text = readText(path);
            // Any text other than the "running" mark is a final outcome.
            return !text.isEmpty() && !text.startsWith("running ");
        },
        20000);
}

// The installer, started, has its mark written and holds its lock: it finishes an earlier
// install cut short, then waits for the application's process, which still runs.
bool waitsForTheApp(const QString& resultFile, const InstallSwap::Places& places) {
    // The mark alone is not enough: the lock must also be held, or a killed installer would look
    // the same.
    return QTest::qWaitFor(
        [&] { return readText(resultFile).startsWith("running ") && InstallSwap::underWay(places); }, 20000);
}

class UpdaterInstallTest : public ::testing::Test {
protected:
    void TearDown() override { WindowHost::close("update"); }

    // An updater that has staged version 1.1, set to quit into `app`, its install script run by
    // `shell`.
    std::unique_ptr<Updater> readyUpdater(const RunningApp& app, const QString& installer = builtInstaller) {
        // The static form takes the fixture, so a test can stage into an installation of its own.
        return readyUpdater(app, fixture, installer);
    }
    static std::unique_ptr<Updater> readyUpdater(const RunningApp& app, test::UpdateFixture& fixture,
                                                 const QString& installer = builtInstaller) {
        fixture.publish(fixture.feedFor("1.1", fixture.archiveOf(fixture.release("1.1"))));
        auto setup = fixture.setup();
        setup.processId = app.id();
        setup.installer = installer;
        // Quitting, as the application would: its will-terminate step installs.
        auto self = std::make_shared<Updater*>(nullptr);
        setup.terminate = [self] { (*self)->installOnQuit(); };
        auto updater = std::make_unique<Updater>(setup);
        *self = updater.get();
        // The user-initiated check downloads and stages 1.1 before the updater is returned.
        updater->check(true);
        EXPECT_TRUE(test::UpdateFixture::settle(*updater));
        EXPECT_EQ(updater->phase().kind, Kind::ready);
        return updater;
    }

    // An installer that cannot be started: an install tried with it fails before the call that
    // tries it returns.
    QString missingInstaller() const {
        // A path in the temporary folder that is never created.
        return QString::fromStdString((fixture.temp / "no-such-installer").string());
    }

    QString resultFile() const { return resultFile(fixture); }
    static QString resultFile(const test::UpdateFixture& fixture) {
        // The result file sits in the cache folder under the application id.
        return fixture.cacheFolder + "/" + test::UpdateFixture::appId + "/pivora-install-result";
    }

    // The installer program built alongside the tests, its path supplied by the build.
    static inline const QString builtInstaller = QStringLiteral(KIT_TEST_INSTALLER);
    test::UpdateFixture fixture;
};

TEST_F(UpdaterInstallTest, Version10UpdatesTo11AfterTheAppEndsAndRelaunches) {
    RunningApp app;
    const auto updater = readyUpdater(app);
    const QString staged = *updater->stagedApp();
    // The marker holds the version of the app that was last started, so removing it makes a
    // relaunch visible.
    QFile::remove(fixture.marker);

    // The staged copy's path is kept so that its cleanup can be checked after the swap.
    updater->installAndRelaunch();
    // The installer waits for the application's process; while it runs nothing changes.
    ASSERT_TRUE(waitsForTheApp(resultFile(), Updater::installPlacesFor(fixture.setup())));
    EXPECT_EQ(fixture.installedVersion(), "1.0");
    EXPECT_FALSE(QFile::exists(fixture.marker));

    app.quit();
    ASSERT_TRUE(waitForFile(fixture.marker)) << "the new version was started";
    EXPECT_EQ(readText(fixture.marker), "1.1");
    EXPECT_EQ(fixture.installedVersion(), "1.1");
    EXPECT_EQ(readText(fixture.installFolder + "/share/lumivid/notes.txt"), "Lumivid 1.1");
    // The release was installed elsewhere when its archive was made; its launcher starts this one.
    const QString entry = readText(fixture.installFolder + "/share/applications/lumivid.desktop");
    // The desktop entry was rewritten to start the app through pivora-launch with the install
    // folder.
    EXPECT_TRUE(entry.contains(" pivora-launch \"" + fixture.installFolder + "\"\n")) << entry.toStdString();
    QFile::remove(fixture.marker);
    // Starting the desktop entry as a launcher would, with the test's cache folder, has to start
    // 1.1 again.
    EXPECT_EQ(test::launchEntry((fixture.installFolder + "/share/applications/lumivid.desktop").toStdString(),
                                {"XDG_CACHE_HOME=" + fixture.cacheFolder.toStdString()}),
              0);
    EXPECT_EQ(readText(fixture.marker), "1.1") << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nIcon=" + fixture.installFolder + "/share/icons/hicolor/256x256/apps/lumivid.png"))
        << entry.toStdString();
    EXPECT_FALSE(QFile::exists(fixture.installFolder + ".pivora-old")) << "the backup goes once the swap succeeded";
    EXPECT_FALSE(QFile::exists(fixture.installFolder + ".pivora-new"));
    EXPECT_FALSE(QFile::exists(QFileInfo(staged).path())) << "the staged copy is cleaned up";
    EXPECT_EQ(readText(resultFile()), "installed");

    // A new updater finds "installed", reports nothing and removes the result file.
    const auto next = fixture.updater();
    next->start();
    EXPECT_EQ(next->phase(), Updater::Phase::idle()) << "nothing to report after a good install";
    EXPECT_FALSE(QFile::exists(resultFile()));
}

TEST_F(UpdaterInstallTest, QuittingWhenReadyInstallsWithoutRelaunching) {
    RunningApp app;
    const auto updater = readyUpdater(app);
    QFile::remove(fixture.marker);
    // Called directly as a quit would call it; it installs without the relaunch.
    updater->installOnQuit();
    app.quit();
    ASSERT_TRUE(waitForOutcome(resultFile()));
    EXPECT_EQ(fixture.installedVersion(), "1.1");
    EXPECT_FALSE(QFile::exists(fixture.marker)) << "not started again";
}

TEST_F(UpdaterInstallTest, QuittingBeforeReadyInstallsNothing) {
    RunningApp app;
    // A feed without an archive, so the check stops at an announced update and nothing gets
    // staged.
    fixture.publish(UpdateFeed{"1.1", fixture.server.url("/download"), {}, {}, {}});
    auto setup = fixture.setup();
    setup.processId = app.id();
    // An install tried would have written its failure by the time installOnQuit returns.
    setup.installer = missingInstaller();
    Updater updater(setup);
    updater.check(false);
    ASSERT_TRUE(test::UpdateFixture::settle(updater));
    ASSERT_EQ(updater.phase().kind, Kind::available);
    updater.installOnQuit();
    app.quit();
    EXPECT_FALSE(QFile::exists(resultFile())) << "an install was tried";
    EXPECT_EQ(fixture.installedVersion(), "1.0");
}

TEST_F(UpdaterInstallTest, AnInstallerThatCannotStartFailsAtOnceAndTheNextStartSaysSo) {
    RunningApp app;
    const auto updater = readyUpdater(app, missingInstaller());
    updater->installOnQuit();
    // The failure is on disk before the app has even ended.
    EXPECT_EQ(readText(resultFile()), "failed");
    app.quit();
    EXPECT_EQ(fixture.installedVersion(), "1.0");

    const auto next = fixture.updater();
    next->start();
    EXPECT_EQ(next->phase(),
              Updater::Phase::failed("The last update couldn’t be installed, so the version you had was kept."));
}

TEST_F(UpdaterInstallTest, AStagedCopyChangedBeforeQuitIsNotInstalledAndIsReportedNextTime) {
    RunningApp app;
    const auto updater = readyUpdater(app);
    // The staged copy is changed after it was verified and staged.
    lumivid::test::writeFile((*updater->stagedApp() + "/bin/lumivid").toStdString(), "#!/bin/sh\necho planted\n");
    updater->installAndRelaunch();
    app.quit();
    // The installer's own manifest check catches the change and leaves 1.0 in place.
    ASSERT_TRUE(waitForOutcome(resultFile()));
    EXPECT_EQ(readText(resultFile()), "failed");
    EXPECT_EQ(fixture.installedVersion(), "1.0");

    const auto next = fixture.updater();
    next->start();
    EXPECT_EQ(next->phase(),
              Updater::Phase::failed("The last update couldn’t be installed, so the version you had was kept."));
}

// The application's own quit: the staged copy is checked once more off the main thread before
// the event loop ends, and the install at quit goes by that check.
TEST_F(UpdaterInstallTest, TheQuitChecksTheStagedCopyBeforeTheInstall) {
    const struct {
        const char* name;
        bool planted;
        const char* result;
        const char* version;
    } cases[] = {
        {"an untouched staged copy is installed", false, "installed", "1.1"},
        {"a staged copy changed since staging is refused", true, "failed", "1.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own fixture and result file, so the second case does not see the
        // first one's outcome.
        test::UpdateFixture installation;
        RunningApp app;
        const auto updater = readyUpdater(app, installation);
        if (c.planted) {
            lumivid::test::writeFile((*updater->stagedApp() + "/bin/lumivid").toStdString(),
                                     "#!/bin/sh\necho planted\n");
        }
        bool done = false;
        // Run when the application begins to quit; the callback comes once the staged copy has
        // been checked again.
        updater->finishBeforeQuit([&done] { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&done] { return done; }, 20000));
        // A quit stops checking: a check asked for now changes nothing.
        updater->check(false);
        EXPECT_EQ(updater->phase().kind, Kind::ready);
        updater->installOnQuit();
        app.quit();
        ASSERT_TRUE(waitForOutcome(resultFile(installation)));
        EXPECT_EQ(readText(resultFile(installation)), c.result);
        EXPECT_EQ(installation.installedVersion(), c.version);
        WindowHost::close("update");
    }
}

// Between staging and quitting, the install folder loses its write permission.
TEST_F(UpdaterInstallTest, AFolderMadeReadOnlyBeforeQuitIsNotInstalledIntoAndTheNextStartSaysWhich) {
    RunningApp app;
    const auto updater = readyUpdater(app);
    ::chmod(QFile::encodeName(fixture.installFolder).constData(), 0555);
    updater->installOnQuit();
    app.quit();
    ::chmod(QFile::encodeName(fixture.installFolder).constData(), 0755);
    EXPECT_EQ(fixture.installedVersion(), "1.0");

    const auto next = fixture.updater();
    next->start();
    // The next start names the folder that could not be changed.
    EXPECT_EQ(next->phase(),
              Updater::Phase::failed("The last update couldn’t be installed because the folder “" +
                                     fixture.installFolder + "” can’t be changed, so the version you had was kept."));
}

// An application folder of `version` as its maker signs it, whose launcher already names the
// install path (so that it still matches its manifest once installed).
QString signedApp(const test::UpdateFixture& fixture, const QString& folder, const QString& version) {
    // The launcher entries are pointed at the install folder before signing, so the copy still
    // matches its manifest once it is installed.
    fixture.writeApp(folder, version);
    test::succeed(LauncherEntry::pointAll(folder, fixture.installFolder, "bin/lumivid"));
    test::succeed(UpdateManifest::sign(folder, fixture.key.secretKey));
    return folder;
}

// The installer started as the updater starts it, with what the tests' build reads added to
// its environment.
qint64 startInstaller(const QString& program, const InstallSwap::Arguments& arguments,
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    // Started detached, as the updater starts it, so that it outlives this QProcess. Its output is
    // discarded, and 0 is returned if it cannot start.
    QProcess process;
    process.setProgram(program);
    process.setArguments(InstallSwap::commandLine(arguments));
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    qint64 pid = 0;
    return process.startDetached(&pid) ? pid : 0;
}

// A start that finds the installer's "running" mark: an installer still at work (it holds its
// lock) is left to it; one that was killed leaves a half-made copy, which goes, and the start
// says so.
TEST_F(UpdaterInstallTest, AnInstallKilledMidwayIsCleanedUpAndReportedByTheNextStart) {
    // The folder a cut-short copy would leave beside the install folder.
    const QString half = InstallSwap::newFolder(fixture.installFolder);
    const QString notInstalled = "The last update couldn’t be installed, so the version you had was kept.";
    const auto places = Updater::installPlacesFor(fixture.setup());
    // While the installer is alive and holds its lock, a start leaves the half copy and the mark
    // alone. Once it has been killed, a start removes both and reports the failure.
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "still running");
        RunningApp app;
        const QString staged =
            signedApp(fixture, QString::fromStdString((fixture.temp / "staged/1.1/Lumivid").string()), "1.1");
        // The installer waits for the application, its mark written and its lock held.
        InstallSwap::Arguments arguments{places, staged, app.id(), false, 600};
        const qint64 installer = startInstaller(builtInstaller, arguments);
        ASSERT_NE(installer, 0);
        ASSERT_TRUE(waitsForTheApp(resultFile(), places));
        EXPECT_EQ(readText(resultFile()), "running 1.1");
        // What a copy cut short leaves behind.
        fixture.writeApp(half, "1.1");
        if (killed) {
            ::kill(static_cast<pid_t>(installer), SIGKILL);
            // `ended` also accepts a process that has not been collected yet.
            ASSERT_TRUE(QTest::qWaitFor([installer] { return ended(installer); }, 20000));
        }

        const auto next = fixture.updater();
        next->start();
        EXPECT_EQ(next->phase(), killed ? Updater::Phase::failed(notInstalled) : Updater::Phase::idle());
        EXPECT_EQ(QFile::exists(half), !killed);
        EXPECT_EQ(QFile::exists(resultFile()), !killed);
        EXPECT_EQ(fixture.installedVersion(), "1.0");
        if (!killed) {
            ::kill(static_cast<pid_t>(installer), SIGKILL);
            ASSERT_TRUE(QTest::qWaitFor([installer] { return ended(installer); }, 20000));
        }
        // Clears what this round left, so that the next one starts from the same place.
        QDir(half).removeRecursively();
        QFile::remove(resultFile());
        WindowHost::close("update");
    }
}

TEST_F(UpdaterInstallTest, TheReportOfAFailedInstallStaysUntilItsWindowIsClosed) {
    // The feed announces 1.0, the installed version, so once the check runs it finds the app up to
    // date.
    fixture.publish(UpdateFeed{"1.0", fixture.server.url("/download"), {}, {}, {}});
    QDir().mkpath(QFileInfo(resultFile()).path());
    // A failure report written by hand, as an installer would leave it.
    lumivid::test::writeFile(resultFile().toStdString(), "failed\n");
    const auto updater = fixture.updater();
    updater->start();
    ASSERT_EQ(updater->phase().kind, Kind::failed);
    QWidget* window = WindowHost::window("update");
    ASSERT_TRUE(window != nullptr && window->isVisible()) << "the report opens its window";
    // The automatic check comes and goes without replacing it.
    updater->check(false);
    EXPECT_EQ(updater->phase().kind, Kind::failed);
    // The automatic check was held back without even asking for the feed.
    EXPECT_TRUE(fixture.server.requests().isEmpty());

    // Closed: the check it held back runs.
    WindowHost::close("update");
    // Closing the window releases the check that was held back.
    ASSERT_TRUE(test::UpdateFixture::settle(*updater));
    EXPECT_EQ(updater->phase(), Updater::Phase::upToDate());
}

// The installer on its own, as it runs after the application has gone.
class InstallerTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return QString::fromStdString((fixture.temp / name).string()); }

    InstallSwap::Arguments arguments(const QString& source, bool relaunch = false) const {
        // Arguments for the fixture's installation: the staged source, a process id of 0, the
        // relaunch choice and 600.
        return {Updater::installPlacesFor(fixture.setup()), source, 0, relaunch, 600};
    }
    QString resultFile() const { return Updater::installPlacesFor(fixture.setup()).resultFile; }

    void run(const InstallSwap::Arguments& arguments) {
        // An earlier outcome is removed so that the wait below sees only this run's outcome.
        QFile::remove(arguments.places.resultFile);
        ASSERT_NE(startInstaller(QStringLiteral(KIT_TEST_INSTALLER), arguments), 0);
        ASSERT_TRUE(waitForOutcome(arguments.places.resultFile));
        // The outcome is written before the old folder's removal; the lock goes with the installer.
        const InstallSwap::Places places = arguments.places;
        // Waiting for the lock to go keeps the next step from seeing folders that are still being
        // removed.
        ASSERT_TRUE(QTest::qWaitFor([&places] { return !InstallSwap::underWay(places); }, 20000));
    }

    test::UpdateFixture fixture;
};

TEST_F(InstallerTest, AFailedCopyLeavesTheOldVersionAndRelaunchesIt) {
    QFile::remove(fixture.marker);
    // The source folder does not exist, so the copy fails while a relaunch is requested.
    run(arguments(path("staged/1.1/missing"), true));
    EXPECT_EQ(readText(resultFile()), "failed");
    EXPECT_EQ(fixture.installedVersion(), "1.0");
    EXPECT_FALSE(QFile::exists(fixture.installFolder + ".pivora-old"));
    EXPECT_FALSE(QFile::exists(fixture.installFolder + ".pivora-new"));
    ASSERT_TRUE(waitForFile(fixture.marker));
    EXPECT_EQ(readText(fixture.marker), "1.0") << "the old version opens when a relaunch was asked";
}

TEST_F(InstallerTest, ACopyThatDiffersFromItsManifestIsNotSwappedIn) {
    const QString staged = signedApp(fixture, path("staged/1.1/Lumivid"), "1.1");
    // The staged copy is changed after it was signed.
    lumivid::test::writeFile((staged + "/bin/lumivid").toStdString(), "#!/bin/sh\necho planted\n");
    run(arguments(staged));
    EXPECT_EQ(readText(resultFile()), "failed");
    EXPECT_EQ(fixture.installedVersion(), "1.0");
    EXPECT_FALSE(QFile::exists(fixture.installFolder + ".pivora-new"));
}

TEST_F(InstallerTest, FoldersLeftByAnEarlierRunAreRemovedFirst) {
    const QString staged = signedApp(fixture, path("staged/1.1/Lumivid"), "1.1");
    // Leftover old and new folders holding other versions; they must not block the swap or survive
    // it.
    fixture.writeApp(fixture.installFolder + ".pivora-old", "0.9");
    fixture.writeApp(fixture.installFolder + ".pivora-new", "0.8");
    run(arguments(staged));
    EXPECT_EQ(readText(resultFile()), "installed");
    EXPECT_EQ(fixture.installedVersion(), "1.1");
    EXPECT_FALSE(QFile::exists(fixture.installFolder + ".pivora-old"));
    EXPECT_FALSE(QFile::exists(fixture.installFolder + ".pivora-new"));
}

TEST_F(InstallerTest, GivesUpWithoutChangingAnythingWhenTheAppDoesNotEnd) {
    RunningApp app;
    const QString staged = signedApp(fixture, path("staged/1.1/Lumivid"), "1.1");
    QFile::remove(fixture.marker);
    // The app keeps running, and the installer is given 3 instead of 600, so it gives up.
    run({Updater::installPlacesFor(fixture.setup()), staged, app.id(), true, 3});
    EXPECT_EQ(readText(resultFile()), "failed");
    EXPECT_EQ(fixture.installedVersion(), "1.0");
    EXPECT_FALSE(QFile::exists(fixture.marker)) << "nothing is started beside the running application";
}

TEST(InstallPolicyTest, CanInstallInPlaceOnlyInAUsersOwnWritableFolder) {
    test::UpdateFixture fixture;
    // Whether a package owns the folder is passed in, so both answers can be tested without a
    // package manager.
    const auto noPackage = [](const QString&) { return false; };
    const auto packaged = [](const QString&) { return true; };
    const QString folder = fixture.installFolder;
    const uid_t user = fixture.uid;

    EXPECT_TRUE(InstallPolicy::canInstallInPlace(folder, "bin/lumivid", user, noPackage));
    EXPECT_FALSE(InstallPolicy::canInstallInPlace(folder, "bin/lumivid", 0, noPackage)) << "running as root";
    EXPECT_FALSE(InstallPolicy::canInstallInPlace(folder, "bin/lumivid", user, packaged)) << "owned by a package";
    EXPECT_FALSE(InstallPolicy::canInstallInPlace(folder + "/missing", "bin/lumivid", user, noPackage));
    // System prefixes are refused even when no package claims them.
    for (const char* prefix : {"/usr", "/usr/local", "/", "/opt"}) {
        EXPECT_FALSE(InstallPolicy::canInstallInPlace(prefix, "bin/lumivid", user, noPackage)) << prefix;
    }
    ::chmod(QFile::encodeName(folder).constData(), 0555);
    EXPECT_FALSE(InstallPolicy::canInstallInPlace(folder, "bin/lumivid", user, noPackage)) << "a read-only folder";
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    const QString parent = QFileInfo(folder).path();
    ::chmod(QFile::encodeName(parent).constData(), 0555);
    EXPECT_FALSE(InstallPolicy::canInstallInPlace(folder, "bin/lumivid", user, noPackage)) << "a read-only parent";
    ::chmod(QFile::encodeName(parent).constData(), 0755);
    // The case of another user's folder is checked only when the tests run as root.
    if (::geteuid() == 0) {
        EXPECT_FALSE(InstallPolicy::canInstallInPlace(folder, "bin/lumivid", user + 1, noPackage))
            << "another user's folder";
    }
}

TEST_F(UpdaterInstallTest, AReadOnlyOrRootInstallOnlyAnnouncesTheUpdate) {
    fixture.publish(fixture.feedFor("1.1", fixture.archiveOf(fixture.release("1.1"))));
    for (const bool asRoot : {false, true}) {
        SCOPED_TRACE(asRoot ? "running as root" : "read-only install folder");
        auto setup = fixture.setup();
        // Root is simulated by replacing the user-id lookup.
        if (asRoot) setup.userId = [] { return uid_t{0}; };
        ::chmod(QFile::encodeName(fixture.installFolder).constData(), asRoot ? 0755 : 0555);
        Updater updater(setup);
        updater.check(true);
        ASSERT_TRUE(test::UpdateFixture::settle(updater));
        EXPECT_FALSE(updater.canInstallInPlace());
        EXPECT_EQ(updater.phase().kind, Kind::available);
        ::chmod(QFile::encodeName(fixture.installFolder).constData(), 0755);
    }
    // In neither round was the archive fetched.
    EXPECT_FALSE(fixture.server.requests().contains("/update.zip"));
}

}  // namespace
}  // namespace pivora
