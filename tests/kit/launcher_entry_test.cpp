#include <gtest/gtest.h>

#include "pivora/launcher_entry.h"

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

}  // namespace
}  // namespace pivora
