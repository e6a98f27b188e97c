#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "pivora/install_swap.h"
#include "pivora/launcher_entry.h"
#include "pivora/update_manifest.h"
#include "pivora/updater.h"
#include "pivora/window_host.h"
#include "desktop_launch.h"
#include "update_fixture.h"

namespace pivora {
namespace {

const QString keptMessage = "The last update couldn’t be installed, so the version you had was kept.";
const QString completedMessage = "The last update was interrupted, and has now been completed.";

QString textOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

// An install cut short at one of its steps by a kill, as a logout or a power cut would, then the
// next start.
struct KillCase {
    const char* name;
    bool refuseExchange;  // a file system that can't swap two folders in one step
    const char* killAt;   // empty: the install runs to its end
    bool damagedSince;    // the new folder changed between the kill and the next start
    const char* version;  // at the install path after the next start
    QString report;       // what the next start says; empty: nothing
};

class InstallKillTest : public ::testing::Test {
protected:
    void TearDown() override { WindowHost::close("update"); }

    // The version whose program runs from `folder`, when the folder is exactly what its maker
    // signed; empty otherwise.
    QString runnableVersion(const test::UpdateFixture& fixture, const QString& folder) const {
        if (!UpdateManifest::check(folder, fixture.key.publicBase64())) return {};
        QFile::remove(fixture.marker);
        if (QProcess::execute(folder + "/bin/lumivid", {}) != 0) return {};
        return textOf(fixture.marker);
    }

    // An installed 1.0 and a staged 1.1, both as their maker signed them; the 1.1 launcher
    // already names the install path, so it still matches its manifest once installed.
    QString prepare(const test::UpdateFixture& fixture) const {
        test::succeed(UpdateManifest::sign(fixture.installFolder, fixture.key.secretKey));
        const QString staged = QString::fromStdString((fixture.temp / "staged" / "1.1" / "Lumivid").string());
        fixture.writeApp(staged, "1.1");
        test::succeed(LauncherEntry::pointAll(staged, fixture.installFolder, "bin/lumivid"));
        test::succeed(UpdateManifest::sign(staged, fixture.key.secretKey));
        return staged;
    }

    // Runs the tests' build of the installer to its end or to its kill; true when it was killed.
    static bool runInstaller(const InstallSwap::Arguments& arguments, const KillCase& c) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PIVORA_INSTALL_KILL_AT", c.killAt);
        environment.insert("PIVORA_INSTALL_REFUSE_EXCHANGE", c.refuseExchange ? "1" : "0");
        QProcess installer;
        installer.setProcessEnvironment(environment);
        installer.start(QStringLiteral(KIT_TEST_SEAMED_INSTALLER), InstallSwap::commandLine(arguments));
        EXPECT_TRUE(installer.waitForFinished(60000));
        return installer.exitStatus() == QProcess::CrashExit;
    }
};

TEST_F(InstallKillTest, AKillAtAnyStepLeavesAWholeVersionAndTheNextStartTidiesUp) {
    const KillCase cases[] = {
        {"swapped in one step, killed after the copy", false, "copied", false, "1.0", keptMessage},
        {"swapped in one step, killed right after the swap", false, "exchanged", false, "1.1", completedMessage},
        {"swapped in one step, killed removing the old folder", false, "removingOld", false, "1.1", {}},
        {"swapped in one step, not killed", false, "", false, "1.1", {}},
        {"two renames, killed after the copy", true, "copied", false, "1.0", keptMessage},
        {"two renames, killed with the old folder moved aside", true, "movedAside", false, "1.1", completedMessage},
        {"two renames, killed with the old folder moved aside, the new one damaged since", true, "movedAside", true,
         "1.0", keptMessage},
        {"two renames, killed with the new folder moved in", true, "movedIn", false, "1.1", completedMessage},
        {"two renames, killed removing the old folder", true, "removingOld", false, "1.1", {}},
        {"two renames, not killed", true, "", false, "1.1", {}},
    };
    for (const KillCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::UpdateFixture fixture;
        const QString staged = prepare(fixture);
        const InstallSwap::Places places = Updater::installPlacesFor(fixture.setup());
        const QString fresh = InstallSwap::newFolder(fixture.installFolder);
        const QString old = InstallSwap::oldFolder(fixture.installFolder);

        // The desktop's copy of the installed launcher entry, which stays where it is.
        const QString desktopEntry = QString::fromStdString((fixture.temp / "applications" / "lumivid.desktop").string());
        QDir().mkpath(QFileInfo(desktopEntry).path());
        ASSERT_TRUE(QFile::copy(fixture.installFolder + "/share/applications/lumivid.desktop", desktopEntry));

        const bool killed = runInstaller({places, staged, 0, false, 600}, c);
        EXPECT_EQ(killed, *c.killAt != '\0');
        if (c.damagedSince) lumivid::test::writeFile((fresh + "/share/lumivid/readme.txt").toStdString(), "damaged\n");
        // Never nothing: a whole version stands at the install path, except between the two
        // renames, where the whole old one stands beside it for the launcher's command, which
        // finishes or undoes the swap and starts the program at the install path.
        if (QFileInfo::exists(fixture.installFolder)) {
            const QString now = runnableVersion(fixture, fixture.installFolder);
            EXPECT_TRUE(now == "1.0" || now == "1.1") << now.toStdString();
        } else {
            EXPECT_EQ(QString(c.killAt), "movedAside");
            EXPECT_EQ(runnableVersion(fixture, old), "1.0");
            QFile::remove(fixture.marker);
            EXPECT_EQ(test::launchEntry(desktopEntry.toStdString(), {"XDG_CACHE_HOME=" + fixture.cacheFolder.toStdString()}),
                      0);
            EXPECT_EQ(textOf(fixture.marker), c.version) << "the launcher started the program";
            EXPECT_EQ(runnableVersion(fixture, fixture.installFolder), c.version);
        }

        // The next start: the kit's own, first thing, then the updater's report.
        InstallSwap::finishInterrupted(places);
        const auto next = fixture.updater();
        next->start();
        EXPECT_EQ(runnableVersion(fixture, fixture.installFolder), c.version);
        EXPECT_FALSE(QFileInfo::exists(fresh));
        EXPECT_FALSE(QFileInfo::exists(old));
        EXPECT_EQ(next->phase(), c.report.isEmpty() ? Updater::Phase::idle() : Updater::Phase::failed(c.report));
        if (!killed) {
            EXPECT_FALSE(QFileInfo::exists(staged)) << "the staged copy goes once the install has run";
        }
        WindowHost::close("update");
    }
}

// A start that finds nothing at the install path, the installer gone, puts the new folder there
// once; the next start has nothing left to do.
TEST_F(InstallKillTest, AStartWithNothingAtTheInstallPathFinishesTheSwap) {
    test::UpdateFixture fixture;
    const QString staged = prepare(fixture);
    const InstallSwap::Places places = Updater::installPlacesFor(fixture.setup());
    ASSERT_TRUE(runInstaller({places, staged, 0, false, 600}, {"", true, "movedAside", false, "", {}}));
    ASSERT_FALSE(QFileInfo::exists(fixture.installFolder));

    EXPECT_EQ(InstallSwap::finishInterrupted(places), InstallSwap::Recovery::movedIn);
    EXPECT_EQ(InstallSwap::finishInterrupted(places), InstallSwap::Recovery::nothingToDo) << "done once";
    EXPECT_EQ(runnableVersion(fixture, fixture.installFolder), "1.1");
}

}  // namespace
}  // namespace pivora
