// Edits the real application could not save are never lost without a word: a reel whose disk
// turned read-only while it was open, left by Ctrl+[ (the editor's way back to the library, not
// a quit), keeps its edits as the reel's recovery copy, and the next start offers them when the
// reel is opened again; recovering writes them into the reel.

#include <gtest/gtest.h>

#include <QImage>

#include <csignal>

#include "core/common/atomic_file.h"
#include "core/model/project.h"
#include "desk.h"
#include "e2e/common/on_screen.h"
#include "support/media_tools.h"
#include "support/temp_dir.h"
#include "x11/x11_test_support.h"

namespace lumivid::e2e {
namespace {

namespace fs = std::filesystem;

// The reel's card in the library: a small green picture; its preview in the editor: a large one.
constexpr int kLargestCardWidth = 500;

QRect waitForGreen(const std::function<bool(const QRect&)>& enough) {
    QRect found;
    waitUntil([&] {
        found = greenArea(test::grabScreen());
        return enough(found);
    });
    return found;
}

bool clickAt(Desk& desk, const QRect& area) {
    const QImage screen = test::grabScreen();
    return desk.click(double(area.center().x()) / screen.width(), double(area.center().y()) / screen.height())
        .has_value();
}

// The speed changes the S key made: the one edit this test makes.
std::size_t speedsIn(const fs::path& projectFile) {
    const auto bytes = readWholeFile(projectFile);
    if (!bytes) return 0;
    const auto info = ProjectInfo::decodeFile(*bytes);
    return info ? info->settings.speeds.size() : 0;
}

TEST(UnsavedEdits, AReadOnlyReelLeftByCtrlBracketIsOfferedBackAtTheNextOpen) {
    test::TempDir scratch;
    SmallDisk disk(scratch / "disk", SmallDisk::Options{QStringLiteral("64m"), false});
    if (!disk.mounted()) GTEST_SKIP() << "no small disk to make read-only: " << disk.whyNot().toStdString();
    Desk desk;
    ASSERT_TRUE(desk.ready()) << "Xvfb and openbox";
    desk.useLibrary(scratch / "disk" / "Library", &disk);

    // A short green reel on the disk.
    const fs::path reel = desk.seenLibrary() / "Short";
    fs::create_directories(reel);
    const std::string source = std::string("color=c=") + kReelGreen + ":s=1280x800:r=30:d=4";
    ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", source, "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt",
                                 "yuv420p", (reel / "raw.mov").string()}));
    Project::Registration registration;
    registration.name = "Short";
    ASSERT_TRUE(Project::registerReel(reel, registration).ok());
    ASSERT_EQ(speedsIn(reel / "project.json"), 0u);

    QProcess app;
    desk.startApp(app);
    ASSERT_TRUE(waitUntil([&] { return desk.mainWindowShows(); })) << desk.lastLog();
    const QRect card = waitForGreen([](const QRect& green) { return green.width() > 40; });
    ASSERT_GT(card.width(), 40) << "no card with the reel's picture\n" << desk.lastLog();
    ASSERT_LT(card.width(), kLargestCardWidth);
    ASSERT_TRUE(clickAt(desk, card));
    ASSERT_GT(waitForGreen([](const QRect& green) { return green.width() > kLargestCardWidth; }).width(),
              kLargestCardWidth)
        << "the editor's preview never showed the reel\n"
        << desk.lastLog();

    // The disk turns read-only under the open reel; the edit that follows cannot be saved.
    ASSERT_TRUE(disk.shell(QStringLiteral("mount -o remount,ro \"$1\""),
                           {QString::fromStdString((scratch / "disk").string())}));
    pressKeys(QStringLiteral("s"));
    ASSERT_TRUE(waitUntil([&] { return desk.lastLog().find("Saving the edits of") != std::string::npos; }))
        << "the edit was never saved, or its failure never said\n"
        << desk.lastLog();
    pressKeys(QStringLiteral("ctrl+bracketleft"));
    ASSERT_TRUE(waitUntil([&] { return desk.lastLog().find("are kept in") != std::string::npos; }))
        << "leaving the editor kept no recovery copy\n"
        << desk.lastLog();
    // The library is back.
    ASSERT_LT(waitForGreen([](const QRect& green) { return green.width() > 0 && green.width() < kLargestCardWidth; })
                  .width(),
              kLargestCardWidth);
    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(60000)) << desk.lastLog();
    EXPECT_EQ(speedsIn(reel / "project.json"), 0u) << "a read-only disk took a write";

    // Writable again; the next start offers the edits as the reel opens, and Recover writes them.
    ASSERT_TRUE(disk.shell(QStringLiteral("mount -o remount,rw \"$1\""),
                           {QString::fromStdString((scratch / "disk").string())}));
    QProcess again;
    desk.startApp(again);
    ASSERT_TRUE(waitUntil([&] { return desk.mainWindowShows(); })) << desk.lastLog();
    const QRect cardAgain = waitForGreen([](const QRect& green) { return green.width() > 40; });
    ASSERT_GT(cardAgain.width(), 40) << desk.lastLog();
    ASSERT_TRUE(clickAt(desk, cardAgain));
    int presses = 0;
    EXPECT_TRUE(waitUntil([&] {
        if (speedsIn(reel / "project.json") > 0) return true;
        // Return answers the question's default, Recover; again now and then, as a sheet still
        // fading in may let a key pass.
        if (presses++ % 20 == 0) pressKeys(QStringLiteral("Return"));
        return false;
    })) << "the kept edits were not offered, or not written when recovered\n"
        << desk.lastLog();
    ::kill(static_cast<pid_t>(again.processId()), SIGTERM);
    EXPECT_TRUE(again.waitForFinished(60000)) << desk.lastLog();
}

// A small disk of the test's own holds the library, the cache and the runtime folder, and it
// fills while a reel is open: an edit can be kept nowhere. Ctrl+[ asks (Try Again or Discard
// Edits) and the editor stays; Try Again while the disk is still full asks again, saying so;
// Try Again once there is room writes the edit into the reel and lets it go.
TEST(UnsavedEdits, AFullDiskLeftByCtrlBracketAsksAndKeepsTheEditorUntilASaveWorks) {
    test::TempDir scratch;
    const fs::path point = scratch / "disk";
    SmallDisk disk(point, SmallDisk::Options{QStringLiteral("48m"), false});
    if (!disk.mounted()) GTEST_SKIP() << "no small disk to fill: " << disk.whyNot().toStdString();
    Desk desk;
    ASSERT_TRUE(desk.ready()) << "Xvfb and openbox";
    desk.useLibrary(point / "Library", &disk);
    fs::create_directories(disk.seen(point / "cache"));
    fs::create_directories(disk.seen(point / "runtime"));
    fs::permissions(disk.seen(point / "runtime"), fs::perms::owner_all, fs::perm_options::replace);
    desk.setEnvironment(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString((point / "cache").string()));
    desk.setEnvironment(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString((point / "runtime").string()));

    const fs::path reel = desk.seenLibrary() / "Short";
    fs::create_directories(reel);
    const std::string source = std::string("color=c=") + kReelGreen + ":s=1280x800:r=30:d=4";
    ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", source, "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt",
                                 "yuv420p", (reel / "raw.mov").string()}));
    Project::Registration registration;
    registration.name = "Short";
    ASSERT_TRUE(Project::registerReel(reel, registration).ok());

    QProcess app;
    desk.startApp(app);
    ASSERT_TRUE(waitUntil([&] { return desk.mainWindowShows(); })) << desk.lastLog();
    const QRect card = waitForGreen([](const QRect& green) { return green.width() > 40; });
    ASSERT_GT(card.width(), 40) << "no card with the reel's picture\n" << desk.lastLog();
    ASSERT_TRUE(clickAt(desk, card));
    ASSERT_GT(waitForGreen([](const QRect& green) { return green.width() > kLargestCardWidth; }).width(),
              kLargestCardWidth)
        << "the editor's preview never showed the reel\n"
        << desk.lastLog();

    // Every byte of the disk taken; the edit that follows can be kept nowhere.
    ASSERT_TRUE(disk.shell(QStringLiteral("cat /dev/zero > \"$1/filler\" 2>/dev/null; exit 0"),
                           {QString::fromStdString(point.string())}));
    pressKeys(QStringLiteral("s"));
    ASSERT_TRUE(waitUntil([&] { return desk.lastLog().find("Saving the edits of") != std::string::npos; }))
        << "the edit was never saved, or its failure never said\n"
        << desk.lastLog();
    pressKeys(QStringLiteral("ctrl+bracketleft"));
    ASSERT_TRUE(waitUntil([&] {
        return desk.lastLog().find("Asked whether to try again or discard the unsaved edits") != std::string::npos;
    })) << "leaving asked nothing\n"
        << desk.lastLog();
    EXPECT_EQ(speedsIn(reel / "project.json"), 0u);
    // Try Again, the question's default, with the disk still full: asked again.
    int presses = 0;
    EXPECT_TRUE(waitUntil([&] {
        if (desk.lastLog().find("Asked again whether to try again") != std::string::npos) return true;
        if (presses++ % 20 == 0) pressKeys(QStringLiteral("Return"));
        return false;
    })) << "Try Again on a full disk did not ask again\n"
        << desk.lastLog();
    EXPECT_EQ(desk.lastLog().find("are lost"), std::string::npos) << desk.lastLog();

    // Room again: Try Again writes the edit and the library comes back.
    ASSERT_TRUE(disk.shell(QStringLiteral("rm -f \"$1/filler\""), {QString::fromStdString(point.string())}));
    presses = 0;
    EXPECT_TRUE(waitUntil([&] {
        if (speedsIn(reel / "project.json") > 0) return true;
        if (presses++ % 20 == 0) pressKeys(QStringLiteral("Return"));
        return false;
    })) << "the edit was not written once there was room\n"
        << desk.lastLog();
    EXPECT_LT(
        waitForGreen([](const QRect& green) { return green.width() > 0 && green.width() < kLargestCardWidth; }).width(),
        kLargestCardWidth)
        << "the library did not come back\n"
        << desk.lastLog();
    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    EXPECT_TRUE(app.waitForFinished(60000)) << desk.lastLog();
}

}  // namespace
}  // namespace lumivid::e2e
