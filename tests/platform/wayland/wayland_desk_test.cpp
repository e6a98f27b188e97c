/*
 * Checks WaylandDesk itself. It must start its parts with a private runtime directory, its sockets
 * and XWayland, and leave neither that directory nor any process behind when destroyed. Clients
 * must reach its Wayland and X11 displays, the output must take the size asked, and sway must
 * report whether a command worked. withDescendants walks /proc to find every process below the
 * desk's own. processRuns tells whether one still exists after the desk is gone.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "support/wayland_desk.h"

namespace lumivid::test {
namespace {

// Signal 0 only checks that the process exists. Any error except ESRCH, such as a permission
// refusal, still means it does.
bool processRuns(qint64 pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

// Every process below `roots` now, them included: XWayland and the like are sway's children.
std::set<qint64> withDescendants(const QList<qint64>& roots) {
    // Passes repeat until one adds nothing, since a child may be listed before its parent is
    // found. Sway, then XWayland, then XWayland's child each join in a later pass.
    std::set<qint64> found(roots.begin(), roots.end());
    for (bool grew = true; grew;) {
        grew = false;
        for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
            bool isPid = false;
            const qint64 pid = entry.toLongLong(&isPid);
            if (!isPid || found.count(pid)) continue;
            // A process that ends between the listing and this read gives an empty line, which
            // fails the search below and is skipped.
            std::ifstream stat("/proc/" + entry.toStdString() + "/stat");
            std::string line;
            std::getline(stat, line);
            // "pid (name) state ppid …", where the name may hold spaces and parentheses.
            const auto close = line.rfind(')');
            if (close == std::string::npos) continue;
            char state = 0;
            qint64 parent = 0;
            // After the closing parenthesis come the state letter and then the parent's pid.
            if (std::sscanf(line.c_str() + close + 1, " %c %lld", &state, &parent) == 2 && found.count(parent)) {
                found.insert(pid);
                grew = true;
            }
        }
    }
    return found;
}

// The desk lives only inside the inner scope, so the checks after it run once it has been
// destroyed.
TEST(WaylandDeskTest, StartsEveryPartAndLeavesNothingBehind) {
    LUMIVID_SKIP_WITHOUT_WAYLAND_DESK();
    std::filesystem::path runtime;
    std::set<qint64> processes;
    {
        WaylandDesk desk;
        ASSERT_TRUE(desk.ready()) << desk.error().toStdString();
        runtime = desk.runtimeDir();
        // The runtime directory must be the owner's alone: read, write and search for the owner
        // and nothing for anyone else.
        EXPECT_EQ(std::filesystem::status(runtime).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
        // The Wayland display, the desk's bus and PipeWire each have a socket in the runtime
        // directory.
        for (const std::string& socket :
             {desk.waylandDisplay().toStdString(), std::string("bus"), std::string("pipewire-0")})
            EXPECT_TRUE(std::filesystem::exists(runtime / socket)) << socket;
        // XWayland starts with its first client; it must end with the desk too.
        if (!desk.x11Display().isEmpty()) {
            xcb_connection_t* x11 = xcb_connect(desk.x11Display().toLatin1().constData(), nullptr);
            EXPECT_EQ(xcb_connection_has_error(x11), 0);
            xcb_disconnect(x11);
        }
        desk.startClient(WaylandDesk::painterProgram());
        ASSERT_TRUE(desk.waitForWindow("lumivid-wayland-painter"));
        // Taken while everything runs, children included, so that the checks after the scope cover
        // them all.
        processes = withDescendants(desk.processIds());
        for (const qint64 pid : processes) EXPECT_TRUE(processRuns(pid)) << pid;
    }
    // The runtime directory's parent goes too, not just the directory.
    EXPECT_FALSE(std::filesystem::exists(runtime.parent_path()));
    for (const qint64 pid : processes) EXPECT_FALSE(processRuns(pid)) << pid << " still runs";
}

TEST(WaylandDeskTest, ClientsReachItsWaylandAndX11Displays) {
    LUMIVID_SKIP_WITHOUT_WAYLAND_DESK();
    WaylandDesk desk;
    ASSERT_TRUE(desk.ready()) << desk.error().toStdString();
    QProcess& painter = desk.startClient(WaylandDesk::painterProgram(), {"--title", "Desk test"});
    EXPECT_TRUE(desk.waitForWindow("lumivid-wayland-painter")) << desk.clientLog(1).toStdString();
    EXPECT_EQ(painter.state(), QProcess::Running);

    if (desk.x11Display().isEmpty()) GTEST_SKIP() << "no XWayland on this machine";
    xcb_connection_t* x11 = xcb_connect(desk.x11Display().toLatin1().constData(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(x11), 0);
    // XWayland's first screen must have the desk's output size.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x11)).data;
    EXPECT_EQ(screen->width_in_pixels, desk.width());
    EXPECT_EQ(screen->height_in_pixels, desk.height());
    xcb_disconnect(x11);
}

TEST(WaylandDeskTest, OutputHasTheSizeAsked) {
    LUMIVID_SKIP_WITHOUT_WAYLAND_DESK();
    WaylandDeskOptions options;
    options.width = 800;
    options.height = 600;
    // Without XWayland no X11 display is offered, which the test checks too.
    options.xwayland = false;
    WaylandDesk desk(options);
    ASSERT_TRUE(desk.ready()) << desk.error().toStdString();
    EXPECT_TRUE(desk.x11Display().isEmpty());
    // sway's get_outputs answer is a JSON array with one object per output.
    const QJsonArray outputs = QJsonDocument::fromJson(desk.swayQuery("get_outputs")).array();
    ASSERT_EQ(outputs.size(), 1);
    const QJsonObject mode = outputs[0].toObject().value("current_mode").toObject();
    EXPECT_EQ(mode.value("width").toInt(), 800);
    EXPECT_EQ(mode.value("height").toInt(), 600);
}

TEST(WaylandDeskTest, SwayAnswersWhetherACommandWorked) {
    LUMIVID_SKIP_WITHOUT_WAYLAND_DESK();
    WaylandDesk desk;
    ASSERT_TRUE(desk.ready()) << desk.error().toStdString();
    struct Case {
        const char* command;
        bool ok;
    };
    // Cursor commands that sway accepts, and one it cannot parse.
    const Case cases[] = {
        {"seat - cursor set 200 100", true},
        {"seat - cursor press button1", true},
        {"seat - cursor release button1", true},
        {"no such command", false},
    };
    for (const Case& c : cases) EXPECT_EQ(desk.sway(c.command).ok, c.ok) << c.command;
}

}  // namespace
}  // namespace lumivid::test
