/*
 * Runs a launcher entry's command through GIO with extra environment variables and returns that
 * command's exit status. launchEntry loads the entry, puts each variable into a launch context,
 * and asks GIO to spawn the command without reaping it. The keepProcessId callback captures the
 * child's pid, and launchEntry then waits on that pid itself.
 */
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "desktop_launch.h"

#include <sys/wait.h>

#include <cerrno>
#include <memory>

namespace pivora::test {

namespace {

// Deleter for unique_ptr, so the entry and the context are unreferenced on every return path.
struct LaunchObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

// GIO calls this for each spawned process and passes the launcher's GPid as user data, so the last
// spawn's pid is what is kept.
void keepProcessId(GDesktopAppInfo*, GPid pid, gpointer kept) { *static_cast<GPid*>(kept) = pid; }

}  // namespace

int launchEntry(const std::string& desktopFile, const std::vector<std::string>& environment) {
    const std::unique_ptr<GDesktopAppInfo, LaunchObjectUnref> entry(
        g_desktop_app_info_new_from_filename(desktopFile.c_str()));
    if (!entry) return -1;
    const std::unique_ptr<GAppLaunchContext, LaunchObjectUnref> context(g_app_launch_context_new());
    for (const std::string& variable : environment) {
        // Without '=', find gives npos, and npos + 1 wraps to 0: "FOO" sets FOO to "FOO".
        const auto equals = variable.find('=');
        g_app_launch_context_setenv(context.get(), variable.substr(0, equals).c_str(),
                                    variable.substr(equals + 1).c_str());
    }
    // Not reaped by GLib, so that the command's end can be waited for here.
    GPid pid = 0;
    GError* error = nullptr;
    const gboolean launched = g_desktop_app_info_launch_uris_as_manager(
        entry.get(), nullptr, context.get(), G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, keepProcessId, &pid, &error);
    // The error text is dropped; only the result and the pid decide.
    if (error) g_error_free(error);
    // pid stays 0 when the callback never ran.
    if (!launched || pid <= 0) return -1;
    int status = 0;
    // Retries when a signal interrupts the wait.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    // A command ended by a signal gives -1, like a failed start.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace pivora::test
