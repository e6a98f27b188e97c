/*
 * Tests that LinuxSettingsProgram picks a desktop settings program and starts it to open the
 * screen recording page. FakeMachine stands in for the system: its launcher resolves a program
 * name to an installed path and records each start with its arguments, answering with whether the
 * start works. The cases check that the program of the session's desktop is preferred, else an
 * installed one, and that a failure gives the user a plain message while its cause names the
 * programs or paths involved.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "platform/desktop/linux_settings_program.h"

namespace lumivid {
namespace {

// A machine with the given settings programs installed, which starts them or refuses to.
struct FakeMachine {
    // A lookup of a name that is not in the map yields an empty QString, which the launcher treats
    // as not installed.
    std::map<QString, QString> installed;  // program name → path
    bool starts = true;
    std::vector<QStringList> started;

    // Both lambdas capture `this`, so the machine must outlive any program built from its
    // launcher. The second lambda records the path followed by the arguments, then answers with
    // `starts`.
    LinuxSettingsProgram::Launcher launcher() {
        return {[this](const QString& name) { return installed.count(name) ? installed.at(name) : QString(); },
                [this](const QString& path, const QStringList& arguments) {
                    started.push_back(QStringList{path} + arguments);
                    return starts;
                }};
    }
};

const QString gnome = QStringLiteral("gnome-control-center");
const QString kde = QStringLiteral("systemsettings");
const QString xfce = QStringLiteral("xfce4-settings-manager");

// The cases show the fallback order when the desktop has no program of its own: GNOME's, then
// KDE's, then XFCE's. They also show that "ubuntu:GNOME" counts as GNOME.
TEST(LinuxSettingsProgram, OpensTheSessionsOwnDesktopsProgramElseTheFirstInstalled) {
    const struct {
        const char* desktop;
        std::vector<QString> installed;
        // The whole expected command line, with the path first. Only the GNOME program is given
        // the "privacy" argument.
        std::optional<QStringList> started;  // none: nothing to start
    } cases[] = {
        {"GNOME", {gnome, kde, xfce}, QStringList{"/usr/bin/gnome-control-center", "privacy"}},
        {"ubuntu:GNOME", {gnome}, QStringList{"/usr/bin/gnome-control-center", "privacy"}},
        {"KDE", {gnome, kde}, QStringList{"/usr/bin/systemsettings"}},
        {"XFCE", {gnome, xfce}, QStringList{"/usr/bin/xfce4-settings-manager"}},
        {"X-Cinnamon", {kde, xfce}, QStringList{"/usr/bin/systemsettings"}},
        {"", {xfce}, QStringList{"/usr/bin/xfce4-settings-manager"}},
        {"KDE", {gnome}, QStringList{"/usr/bin/gnome-control-center", "privacy"}},
        {"GNOME", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.desktop) + " with " + std::to_string(c.installed.size()) + " installed");
        FakeMachine machine;
        // Each installed program resolves to /usr/bin/ followed by its name.
        for (const QString& name : c.installed) machine.installed[name] = QStringLiteral("/usr/bin/") + name;
        LinuxSettingsProgram program(QString::fromLatin1(c.desktop), machine.launcher());
        const Status opened = program.openScreenRecordingPage();
        // The open succeeds exactly when some program was due to start.
        EXPECT_EQ(opened.ok(), c.started.has_value());
        if (c.started) {
            EXPECT_EQ(machine.started, std::vector<QStringList>{*c.started});
        } else {
            EXPECT_TRUE(machine.started.empty());
            // Plain words for the user, the programs looked for in the log.
            EXPECT_FALSE(opened.error().message.empty());
            // The message must not name the programs, while the cause must list
            // gnome-control-center among those looked for.
            EXPECT_EQ(opened.error().message.find("gnome-control-center"), std::string::npos) << opened.error().message;
            EXPECT_NE(opened.error().cause.find("gnome-control-center"), std::string::npos) << opened.error().cause;
        }
    }
}

// The program is installed but refuses to start. The failure hides its path from the message and
// names it in the cause.
TEST(LinuxSettingsProgram, AProgramThatWillNotStartIsAFailureNamingIt) {
    FakeMachine machine;
    machine.installed[kde] = QStringLiteral("/usr/bin/systemsettings");
    machine.starts = false;
    LinuxSettingsProgram program(QStringLiteral("KDE"), machine.launcher());
    const Status opened = program.openScreenRecordingPage();
    ASSERT_FALSE(opened.ok());
    EXPECT_FALSE(opened.error().message.empty());
    EXPECT_EQ(opened.error().message.find("/usr/bin"), std::string::npos) << opened.error().message;
    EXPECT_NE(opened.error().cause.find("/usr/bin/systemsettings"), std::string::npos) << opened.error().cause;
}

}  // namespace
}  // namespace lumivid
