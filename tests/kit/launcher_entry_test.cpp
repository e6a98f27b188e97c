#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "desktop_launch.h"
#include "pivora/launcher_entry.h"
#include "support/temp_dir.h"
#include "update_fixture.h"

namespace pivora {
namespace {

// An entry as the archive's maker installed it in /tmp/tmp.X/Lumivid, pointed at the folder the
// update is installed in.
TEST(LauncherEntryTest, PointsTheProgramAndItsIconAtTheInstalledFolder) {
    const struct {
        const char* name;
        QString entry;
        QString folder;
        QString expected;
    } cases[] = {
        {"a quoted program and an icon beside it",
         "[Desktop Entry]\nExec=\"/tmp/tmp.X/Lumivid/bin/lumivid\"\nIcon=/tmp/tmp.X/Lumivid/share/icons/l.png\n",
         "/home/ann/.local/opt/Lumivid",
         "[Desktop Entry]\nExec=\"/home/ann/.local/opt/Lumivid/bin/lumivid\"\n"
         "Icon=/home/ann/.local/opt/Lumivid/share/icons/l.png\n"},
        {"an unquoted program keeps its arguments; a themed icon stays",
         "[Desktop Entry]\nTryExec=/tmp/tmp.X/Lumivid/bin/lumivid\nExec=/tmp/tmp.X/Lumivid/bin/lumivid "
         "%U\nIcon=lumivid",
         "/opt/apps/Lumivid",
         "[Desktop Entry]\nTryExec=/opt/apps/Lumivid/bin/lumivid\nExec=\"/opt/apps/Lumivid/bin/lumivid\" "
         "%U\nIcon=lumivid"},
        {"a folder with a space, a dollar and a percent sign is quoted",
         "[Desktop Entry]\nExec=\"/tmp/x/bin/lumivid\"\nIcon=/tmp/x/l.png", "/home/ann/My $Apps 100%",
         "[Desktop Entry]\nExec=\"/home/ann/My \\\\$Apps 100%%/bin/lumivid\"\nIcon=/home/ann/My $Apps 100%/l.png"},
        {"an action's program moves too; an icon from elsewhere stays",
         "[Desktop Entry]\nExec=\"/tmp/x/bin/lumivid\"\nIcon=/usr/share/pixmaps/l.png\n"
         "[Desktop Action New]\nExec=/tmp/x/bin/lumivid --new",
         "/a",
         "[Desktop Entry]\nExec=\"/a/bin/lumivid\"\nIcon=/usr/share/pixmaps/l.png\n"
         "[Desktop Action New]\nExec=\"/a/bin/lumivid\" --new"},
        {"an entry whose program is another one is kept", "[Desktop Entry]\nExec=/usr/bin/true\nIcon=/usr/bin/l.png",
         "/a", "[Desktop Entry]\nExec=/usr/bin/true\nIcon=/usr/bin/l.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LauncherEntry::pointedAt(c.entry, c.folder, "bin/lumivid").toStdString(), c.expected.toStdString());
    }
}

// The launcher's command names the folder, not the program; pointed at folders whose names
// Exec's quoting, its field codes or the shell would read otherwise, then started as a launcher
// starts it, it hands the installer exactly that folder.
TEST(LauncherEntryTest, TheLauncherCommandHandsTheInstallerTheFolderItWasPointedAt) {
    const char* const names[] = {"Lumivid", "My Apps/Lumivid", "$HOME \"quoted\" `date`", "100% \\back\\slash",
                                 "it's; a & b | c"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        lumivid::test::TempDir temp;
        const QString folder = QString::fromStdString((temp / "apps").string()) + "/" + QString::fromUtf8(name);
        // A stand-in installer that writes down the arguments it was given, one a line.
        const QString record = QString::fromStdString((temp / "arguments").string());
        ASSERT_TRUE(QDir().mkpath(folder + "/libexec"));
        lumivid::test::writeFile((folder + "/libexec/pivora-install").toStdString(),
                                 ("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record + "'\n").toStdString());
        QFile(folder + "/libexec/pivora-install").setPermissions(QFile::ReadOwner | QFile::ExeOwner);

        const QString entry = LauncherEntry::pointedAt(test::launcherEntry("/home/maker/build/Lumivid"), folder,
                                                       "bin/lumivid");
        // Icon is a plain string value: only its backslashes are doubled.
        EXPECT_TRUE(entry.contains("\nIcon=" + QString(folder).replace("\\", "\\\\") + "/share/icons/"))
            << entry.toStdString();
        EXPECT_EQ(LauncherEntry::pointedAt(entry, folder, "bin/lumivid"), entry) << "pointed once is pointed";
        const std::string desktopFile = (temp / "lumivid.desktop").string();
        lumivid::test::writeFile(desktopFile, entry.toStdString());

        ASSERT_EQ(test::launchEntry(desktopFile, {}), 0) << entry.toStdString();
        QFile written(record);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(written.readAll()), "--launch\n" + folder + "\nbin/lumivid\n");
    }
}

}  // namespace
}  // namespace pivora
