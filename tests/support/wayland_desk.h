#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace lumivid::test {

struct WaylandDeskOptions {
    // The first output, HEADLESS-1, in pixels, at the layout's origin.
    int width = 1280;
    int height = 720;
    // A second output, HEADLESS-2, of this size in pixels, right of the first; none without.
    std::optional<QSize> second;
    // XWayland for X11 clients, started on the first one's connection, where it is installed.
    bool xwayland = true;
    // How long each part may take to become ready before the desk gives up.
    double readySeconds = 20;
    // The wlroots backend is handed the DMA-BUF description it waits for before it casts
    // (tests/support/wayland_desk_preload). Without it, the stock backend 0.7 answers every
    // Start with a failure on this desk, drawn without a graphics processor.
    bool backendPreload = true;
};

// What the desktop's screen chooser answers when the portal shows it.
enum class ChooserAnswer {
    ShareTheDisplay,        // HEADLESS-1, as a user who picks the display
    ShareTheSecondDisplay,  // HEADLESS-2, on a desk that has it
    Close,                  // nothing, as a user who closes the chooser: the portal refuses the cast
};

// What swaymsg answered: `ok` when sway carried the command out.
struct SwayAnswer {
    bool ok = false;
    QString output;
};

// A real Wayland desktop with nobody in front of it, for the tests of capture through the
// desktop portal. Its parts, started in this order, each once the one before is ready:
//   a session bus of its own (dbus-daemon, nothing activated on demand);
//   sway on one headless output, HEADLESS-1 (and a second, HEADLESS-2, right of it, where the
//   options ask for it), drawn by pixman, XWayland on demand; as root, in a
//   user namespace of its own, since sway will not run as root;
//   a virtual mouse on sway's seat, so `seat - cursor …` moves a cursor that shows and clicks;
//   PipeWire and WirePlumber (no sound cards, cameras or Bluetooth);
//   xdg-desktop-portal-wlr, whose chooser picks HEADLESS-1 with nobody asked (answerChooser),
//   made to cast from shared memory where it would insist on DMA-BUF
//   (tests/support/wayland_desk_preload), unless the options leave it as it is packaged;
//   xdg-permission-store, for restore tokens;
//   xdg-desktop-portal, taking the wlroots backend (XDG_CURRENT_DESKTOP=sway).
// Each runs in a runtime folder (0700) and a home of the desk's own, so desks run side by side and
// leave nothing behind: the destructor ends the clients, then the parts in reverse order, then
// removes the folders.
//
// Nothing of the test's own process changes: a client of the desk runs with environment().
class WaylandDesk {
public:
    explicit WaylandDesk(WaylandDeskOptions options = {});
    ~WaylandDesk();
    WaylandDesk(const WaylandDesk&) = delete;
    WaylandDesk& operator=(const WaylandDesk&) = delete;

    // The programs the desk runs that this machine lacks; the desk cannot start without them.
    static QStringList missingTools();
    // The test client whose whole picture changes colour on a timer: `--interval-ms N` (100 by
    // default), `--title TEXT`; app id "lumivid-wayland-painter". It writes each change on its
    // standard output as "<index> <RRGGBB> <CLOCK_MONOTONIC seconds>". Empty in a build without
    // the Wayland client library. A program that uses the desk builds it through
    // lumivid_uses_wayland_desk (tests/CMakeLists.txt).
    static QString painterProgram();

    bool ready() const { return error_.isEmpty(); }
    // Which part failed and why, with the end of its log; empty when the desk is ready.
    const QString& error() const { return error_; }

    // The variables a client of this desktop needs: WAYLAND_DISPLAY, DISPLAY (XWayland's, when
    // there is one), XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS, XDG_CURRENT_DESKTOP,
    // XDG_SESSION_TYPE, PIPEWIRE_RUNTIME_DIR and SWAYSOCK. Only those.
    QProcessEnvironment clientEnvironment() const { return client_; }
    // This process's environment with the client's variables over it, and without those that
    // would send a client to another desktop (WAYLAND_SOCKET, a session's own bus and the like).
    QProcessEnvironment environment() const;

    const QString& busAddress() const { return busAddress_; }
    QString waylandDisplay() const { return client_.value("WAYLAND_DISPLAY"); }
    // ":N", or empty without XWayland.
    QString x11Display() const { return client_.value("DISPLAY"); }
    const std::filesystem::path& runtimeDir() const { return runtime_; }
    const std::filesystem::path& home() const { return home_; }
    int width() const { return options_.width; }
    int height() const { return options_.height; }

    // Runs one sway command through swaymsg, e.g. "seat - cursor set 200 100" or
    // "seat - cursor press button1".
    SwayAnswer sway(const QString& command) const;
    // swaymsg -t <type> (get_tree, get_outputs, get_seats…), as sway's JSON.
    QByteArray swayQuery(const QString& type) const;
    // Waits until a window of this Wayland app id (or X11 class) is on the screen.
    bool waitForWindow(const QString& appId, double seconds = 10) const;

    // Starts a client with environment(); the desk ends it before it ends itself. Its standard
    // output stays readable; its standard error goes to the desk's log of it.
    QProcess& startClient(const QString& program, const QStringList& arguments = {});

    // How the chooser answers from now on (it shares the display until told otherwise). A start
    // with a restore token the portal knows is not shown the chooser.
    void answerChooser(ChooserAnswer answer);

    // Ends every screen cast from the desktop's side, as a user who stops the sharing does: the
    // wlroots backend closes the portal's sessions and their PipeWire streams end. How many it
    // closed, or -1 when the backend could not be asked.
    int endScreenCasts() const;

    // The processes the desk started and that still run: its clients and its parts.
    QList<qint64> processIds() const;

    // What a part ("sway", "xdg-desktop-portal-wlr"…) or the n-th client (from 1) wrote so far,
    // its last `lines` lines, for a failing test to show.
    QString log(const QString& part, int lines = 40) const;
    QString clientLog(int n, int lines = 40) const;

    // How long the desk took to start, in seconds, and each part's share.
    double startSeconds() const { return startSeconds_; }
    const std::vector<std::pair<QString, double>>& partSeconds() const { return partSeconds_; }

private:
    struct Part {
        QString name;
        std::unique_ptr<QProcess> process;
        std::filesystem::path log;
    };

    bool start();
    bool startDbus();
    bool startSway();
    bool startPointer();
    bool startPipeWire();
    bool startWirePlumber();
    bool startPortalBackend();
    bool startPermissionStore();
    bool startPortal();
    Part& launch(const QString& name, const QString& program, const QStringList& arguments,
                 const QProcessEnvironment& environment);
    // Waits for `done` while the part runs; on failure sets error_ and says why.
    bool waitUntil(const Part& part, const std::function<bool()>& done, const QString& what);
    bool fail(const Part* part, const QString& why);
    bool busNameHasOwner(const QString& name) const;
    QProcessEnvironment partEnvironment() const;
    void writeConfigs();

    WaylandDeskOptions options_;
    TempDir dir_;
    std::filesystem::path runtime_;
    std::filesystem::path home_;
    std::vector<Part> parts_;
    std::vector<std::unique_ptr<QProcess>> clients_;
    QProcessEnvironment client_;
    QString busAddress_;
    QString error_;
    double startSeconds_ = 0;
    std::vector<std::pair<QString, double>> partSeconds_;
};

}  // namespace lumivid::test

// Skips the test on a machine that cannot run the desk at all: its programs are missing, or it
// refuses sway the user namespace it needs when the tests run as root.
#define LUMIVID_SKIP_WITHOUT_WAYLAND_DESK()                                                           \
    if (const QStringList missing = ::lumivid::test::WaylandDesk::missingTools(); !missing.isEmpty()) \
    GTEST_SKIP() << "this machine lacks " << missing.join(", ").toStdString()
