/*
 * Tests DesktopHandlers, which decides whether the desktop has a program to open an MP4, a GIF or
 * a folder. It asks a Probe of four functions, which look up PATH, xdg-mime's default, a file
 * manager on the bus and environment variables. Desk builds such a probe from plain data, so each
 * case reads as a description of a desktop. One test checks the rule over many desktops, and the
 * other checks that an answer is worked out once, told to every asker, and overridden by
 * learnNone.
 */
#include <gtest/gtest.h>
#include <QObject>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/desktop/desktop_handlers.h"
#include "support/wait_until.h"

namespace lumivid {
namespace {

using HandlerKind = DesktopHandlers::Kind;

// A desktop made of what the probe finds on it.
struct Desk {
    using Defaults = std::map<QString, std::optional<QString>>;
    // Every argument has a default, so a case gives only the leading fields it needs.
    Desk(std::set<QString> onPath = {}, Defaults named = {}, bool bus = false, QString browser = {})
        : programs(std::move(onPath)), defaults(std::move(named)), fileManagerOnBus(bus), browserVariable(browser) {}

    std::set<QString> programs;  // on PATH
    // A nullopt value stands for xdg-mime failing to answer, which is not the same as an empty
    // answer.
    Defaults defaults;           // xdg-mime's answer per type; missing: ""
    bool fileManagerOnBus = false;
    QString browserVariable;

    // Each lambda captures a copy of its field, so the probe does not change if the Desk changes
    // later. findProgram gives /usr/bin/<name> for a listed program and an empty string otherwise;
    // variable answers only for BROWSER.
    DesktopHandlers::Probe probe() const {
        DesktopHandlers::Probe probe;
        probe.findProgram = [programs = programs](const QString& program) {
            return programs.count(program) != 0 ? QStringLiteral("/usr/bin/") + program : QString();
        };
        probe.defaultFor = [defaults = defaults](const QString& type) -> std::optional<QString> {
            const auto found = defaults.find(type);
            // A type not listed answers an empty string, not nullopt, so only an explicit nullopt
            // models a failed query.
            return found != defaults.end() ? found->second : std::optional<QString>(QString());
        };
        probe.fileManagerOnBus = [bus = fileManagerOnBus] { return bus; };
        probe.variable = [browser = browserVariable](const char* name) {
            return std::string(name) == "BROWSER" ? browser : QString();
        };
        return probe;
    }
};

// A kind of file counts as without a program only where nothing xdg-open would use is there.
TEST(DesktopHandlers, AProgramIsThereUnlessNothingXdgOpenUsesIs) {
    const QString xdgOpen = QStringLiteral("xdg-open");
    // Cases spell out the rule: a named player counts only with xdg-open present, and it covers
    // only its own type. A browser on PATH or in $BROWSER counts with xdg-open. A failed xdg-mime
    // query counts as a program being there. A file manager on the bus counts only for folders. A
    // blank answer counts as none.
    const struct {
        const char* desk;
        Desk desktop;
        HandlerKind kind;
        bool hasProgram;
    } cases[] = {
        {"nothing at all", {}, HandlerKind::mp4, false},
        {"nothing at all, a folder", {}, HandlerKind::folder, false},
        {"xdg-open and a player for MP4", {{xdgOpen}, {{"video/mp4", "mpv.desktop\n"}}}, HandlerKind::mp4, true},
        {"a player for MP4, a GIF asked", {{xdgOpen}, {{"video/mp4", "mpv.desktop\n"}}}, HandlerKind::gif, false},
        {"a player named, but no xdg-open", {{}, {{"video/mp4", "mpv.desktop\n"}}}, HandlerKind::mp4, false},
        {"xdg-open and a browser to fall back on", {{xdgOpen, "firefox"}}, HandlerKind::gif, true},
        {"xdg-open and $BROWSER", {{xdgOpen}, {}, false, "surf"}, HandlerKind::mp4, true},
        {"xdg-mime could not be asked", {{xdgOpen}, {{"inode/directory", std::nullopt}}}, HandlerKind::folder, true},
        {"a file manager on the bus", {{}, {}, true}, HandlerKind::folder, true},
        {"a file manager on the bus, a movie asked", {{}, {}, true}, HandlerKind::mp4, false},
        {"a folder program named", {{xdgOpen}, {{"inode/directory", "pcmanfm.desktop\n"}}}, HandlerKind::folder, true},
        {"a blank answer", {{xdgOpen}, {{"inode/directory", "  \n"}}}, HandlerKind::folder, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopHandlers::hasProgram(c.kind, c.desktop.probe()), c.hasProgram) << c.desk;
    }
}

// The answer is worked out once off the main thread and told on it; a failure learnt later
// stands over it, and is told to those who asked.
TEST(DesktopHandlers, AnswersOnceAndLearnsAFailure) {
    Desk desk{{QStringLiteral("xdg-open")}, {{"video/mp4", "mpv.desktop"}}};
    int probes = 0;
    DesktopHandlers::Probe probe = desk.probe();
    const auto findProgram = probe.findProgram;
    // Counts lookups of xdg-open, which shows how many times the answer was worked out.
    probe.findProgram = [&probes, findProgram](const QString& program) {
        if (program == QStringLiteral("xdg-open")) ++probes;
        return findProgram(program);
    };
    DesktopHandlers handlers(probe);
    EXPECT_FALSE(handlers.known(HandlerKind::mp4).has_value());
    QObject context;
    std::vector<bool> told;
    handlers.ask(HandlerKind::mp4, &context, [&](bool has) { told.push_back(has); });
    handlers.ask(HandlerKind::mp4, &context, [&](bool has) { told.push_back(has); });
    // The answers are delivered through the event loop, so waitUntil must run it before told can
    // fill.
    ASSERT_TRUE(test::waitUntil([&] { return told.size() >= 2; }));
    ASSERT_EQ(told, (std::vector<bool>{true, true}));
    EXPECT_EQ(probes, 1) << "worked out once for both";
    EXPECT_EQ(handlers.known(HandlerKind::mp4), std::optional<bool>(true));
    told.clear();
    // The override takes effect at once and is told to both earlier callbacks before it returns,
    // since told is checked with no waiting.
    handlers.learnNone(HandlerKind::mp4);
    EXPECT_EQ(handlers.known(HandlerKind::mp4), std::optional<bool>(false));
    EXPECT_EQ(told, (std::vector<bool>{false, false}));
    EXPECT_FALSE(handlers.known(HandlerKind::folder).has_value()) << "each kind apart";
}

}  // namespace
}  // namespace lumivid
