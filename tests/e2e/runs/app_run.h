#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

namespace lumivid::e2e {

// What one run of the application did.
struct AppRun {
    bool finished = false;  // ended by itself (not crashed, not timed out)
    int exitCode = -1;
    std::vector<std::string> lines;  // standard output, one entry a line
    std::string errors;              // standard error, for failure messages
};

// Runs the built `lumivid` with the caller's environment minus every LUMIVID_ variable, plus
// `variables`, on the offscreen platform. Waits as long as the run takes.
AppRun runApp(const std::map<std::string, std::string>& variables);

// The program and arguments that start a program where the test wants it (inside a mount
// namespace of its own, say), from the program and arguments themselves.
using AppLauncher =
    std::function<std::pair<QString, QStringList>(const QString& program, const QStringList& arguments)>;
// runApp, started through `launch`.
AppRun runAppThrough(const AppLauncher& launch, const std::map<std::string, std::string>& variables);

// Runs it as runApp does, but sends `signal` to it as soon as `ready()` holds (looked at every
// few milliseconds while the run goes on); a run that ends before that is not signalled.
AppRun runAppAndSignal(const std::map<std::string, std::string>& variables, const std::function<bool()>& ready,
                       int signal);

// Runs it as runApp does once for each set of variables, every run started before any is waited
// for, so they go side by side.
std::vector<AppRun> runAppsTogether(const std::vector<std::map<std::string, std::string>>& runs);

// Runs it as runApp does, calling `step` every few milliseconds while the run goes on, until it
// answers true once.
AppRun runAppWatching(const std::map<std::string, std::string>& variables, const std::function<bool()>& step);

// The folder the end-to-end runs share (the ctest fixture's output lives there).
std::filesystem::path workFolder();
// The export self-test's output folder, made by the fixture run and read by the others.
std::filesystem::path selfTestFolder();

// ffprobe's key=value lines for the first video stream and the container.
std::map<std::string, std::string> probeVideo(const std::filesystem::path& file);

// The lines of a text file split at line feeds (a trailing one would give an empty last line).
std::vector<std::string> splitLines(const std::string& text);

// A number with `digits` decimals, as the reports write them, whatever the locale.
std::string fixed(double value, int digits);

}  // namespace lumivid::e2e
