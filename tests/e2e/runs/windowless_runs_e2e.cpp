// The runs that never show a window (the headless render, the export self-test) touch none of
// the desktop's recording services, on a Wayland session too: no screen-cast portal asked over
// the session bus, no capture opened. A session bus of the test's own stands in for the
// desktop's: a run that asks the portal anything connects to it.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "app_run.h"
#include "support/temp_dir.h"

namespace lumivid::e2e {
namespace {

namespace fs = std::filesystem;

// A session bus that answers nobody: it counts who connects and hangs up on them at once, so a
// run that asks a portal fails fast instead of waiting for an answer.
class CountingBus {
public:
    explicit CountingBus(const fs::path& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        listening_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
                     ::listen(fd_, 16) == 0;
        if (listening_) {
            thread_ = std::thread([this] {
                for (;;) {
                    const int peer = ::accept(fd_, nullptr, nullptr);
                    if (peer < 0) return;
                    ++connections_;
                    ::close(peer);
                }
            });
        }
    }
    ~CountingBus() {
        if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    bool listening() const { return listening_; }
    int connections() const { return connections_; }

private:
    int fd_ = -1;
    bool listening_ = false;
    std::atomic<int> connections_ = 0;
    std::thread thread_;
};

TEST(WindowlessRuns, AskTheDesktopsPortalsNothing) {
    const struct {
        const char* what;
        std::map<std::string, std::string> variables;
    } cases[] = {
        {"a headless render", {{"LUMIVID_RENDER", "/nonexistent/reel"}}},
        {"an export self-test", {{"LUMIVID_EXPORT_TEST", "/proc/cannot-be-made"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path busPath = dir / "bus";
        CountingBus bus(busPath);
        ASSERT_TRUE(bus.listening());
        std::map<std::string, std::string> variables = c.variables;
        variables["XDG_SESSION_TYPE"] = "wayland";
        variables["WAYLAND_DISPLAY"] = "wayland-lumivid-test-none";
        variables["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + busPath.string();
        variables["XDG_RUNTIME_DIR"] = (dir / "runtime").string();
        fs::create_directories(dir / "runtime");
        fs::permissions(dir / "runtime", fs::perms::owner_all);
        const AppRun run = runApp(variables);
        ASSERT_TRUE(run.finished) << run.errors;
        EXPECT_EQ(bus.connections(), 0) << "the run went to the session bus\n" << run.errors;
    }
}

}  // namespace
}  // namespace lumivid::e2e
