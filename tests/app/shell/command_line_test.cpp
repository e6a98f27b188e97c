/*
 * Checks that CommandLine::parse turns the application's own options (one or two dashes) into a
 * request, and that Qt's options, a path or no option at all give a plain start. It also checks
 * that unknown or extra words give a mistake, and that the help text names the toggle option.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "app/shell/command_line.h"

namespace lumivid {
namespace {

using Request = CommandLine::Request;

TEST(CommandLine, OnlyOurOwnOptionsAreRequestsAndQtsPassThroughToAStart) {
    // Each argument list starts with the program name, as a real argv does.
    const struct {
        QStringList arguments;
        Request request;
    } cases[] = {
        {{"lumivid"}, Request::start},
        {{"lumivid", "--toggle-recording"}, Request::toggleRecording},
        {{"lumivid", "-toggle-recording"}, Request::toggleRecording},
        {{"lumivid", "--help"}, Request::help},
        {{"lumivid", "-h"}, Request::help},
        {{"lumivid", "--version"}, Request::version},
        // Qt's own options and anything else the application object has always been left.
        {{"lumivid", "-platform", "xcb"}, Request::start},
        {{"lumivid", "-style", "fusion", "--help"}, Request::start},
        {{"lumivid", "/home/ann/Videos"}, Request::start},
        // The command goes nowhere with something it does not know.
        {{"lumivid", "--toggle-recording", "--bogus"}, Request::mistake},
        {{"lumivid", "--bogus", "--toggle-recording"}, Request::mistake},
        {{"lumivid", "--toggle-recording", "now"}, Request::mistake},
    };
    for (const auto& c : cases) {
        const CommandLine parsed = CommandLine::parse(c.arguments);
        // Joining the arguments into the failure message shows which case failed.
        EXPECT_EQ(parsed.request, c.request) << c.arguments.join(' ').toStdString();
        // A mistake message must be present exactly when the request is a mistake, and empty for
        // every other request.
        EXPECT_EQ(parsed.mistake.isEmpty(), c.request != Request::mistake) << parsed.mistake.toStdString();
    }
}

TEST(CommandLine, TheHelpNamesTheToggleCommand) {
    EXPECT_TRUE(CommandLine::helpText().contains("--toggle-recording"));
}

}  // namespace
}  // namespace lumivid
