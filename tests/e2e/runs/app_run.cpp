/*
 * Starts the built application as a child process for the end-to-end tests and gathers what it did
 * into an AppRun. Each runner builds the child's environment through appEnvironment, starts the
 * program named by LUMIVID_E2E_APP, and returns an error-only AppRun if it has not started within
 * a minute. finish then waits without limit and reads the exit status, exit code, standard output
 * as lines and standard error. The other helpers read ffprobe's facts about a video, split text at
 * line feeds and format numbers the same way in any locale.
 */
#include "app_run.h"

#include <csignal>
#include <cstdlib>
#include <iomanip>
#include <locale>
#include <memory>
#include <sstream>

#include <QProcess>
#include <QProcessEnvironment>
#include <QUtf8StringView>

#include "support/media_tools.h"

namespace lumivid::e2e {

namespace {

// An unset variable gives an empty string, so the app path or work folder is then empty rather
// than failing here.
std::string required(const char* variable) {
    const char* value = std::getenv(variable);
    return value ? value : "";
}

}  // namespace

std::filesystem::path workFolder() { return required("LUMIVID_E2E_WORK"); }

std::filesystem::path selfTestFolder() { return workFolder() / "self-test"; }

namespace {

bool isUtf8(const std::string& text) { return QUtf8StringView(text).isValidUtf8(); }

QProcessEnvironment appEnvironment(const std::map<std::string, std::string>& variables) {
    // A value that is not UTF-8 (a folder name of raw bytes) cannot pass through a QString; it
    // goes through this process's own environment, which QProcessEnvironment takes as bytes.
    for (const auto& [name, value] : variables) {
        // These values are set only while systemEnvironment copies this process's environment,
        // then unset at 439, so they reach the snapshot as raw bytes.
        if (!isUtf8(value)) ::setenv(name.c_str(), value.c_str(), 1);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : variables) {
        if (!isUtf8(value)) ::unsetenv(name.c_str());
    }
    // The caller's own hook variables must not choose what this run does.
    for (const QString& key : environment.keys()) {
        // A variable named in `variables` survives even under the LUMIVID_ prefix, which keeps a
        // non-UTF-8 one placed at 435.
        const bool asked = variables.contains(key.toStdString());
        if (key.startsWith(QLatin1String("LUMIVID_")) && key != QLatin1String("LUMIVID_E2E_APP") && !asked) {
            environment.remove(key);
        }
    }
    // Offscreen unless a person running the test by hand asks for a display (LUMIVID_E2E_PLATFORM=xcb
    // under xvfb-run), to see a hook behave as it does on a desktop.
    const QString platform = qEnvironmentVariable("LUMIVID_E2E_PLATFORM", QStringLiteral("offscreen"));
    // Inserted before the run's own variables, so a run that names QT_QPA_PLATFORM replaces this
    // value.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    for (const auto& [name, value] : variables) {
        if (isUtf8(value)) environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
    return environment;
}

AppRun finish(QProcess& process) {
    // -1 waits with no time limit, so an application that never ends holds the test here.
    process.waitForFinished(-1);
    AppRun run;
    // A crash gives CrashExit, leaving finished false.
    run.finished = process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    std::istringstream out(process.readAllStandardOutput().toStdString());
    // getline drops each line feed, and a trailing one adds no empty entry, unlike splitLines.
    for (std::string line; std::getline(out, line);) run.lines.push_back(line);
    run.errors = process.readAllStandardError().toStdString();
    return run;
}

}  // namespace

AppRun runApp(const std::map<std::string, std::string>& variables) {
    // A signal of 0 skips runAppAndSignal's watch loop, leaving a plain start and wait.
    return runAppAndSignal(
        variables, [] { return false; }, 0);
}

AppRun runAppThrough(const AppLauncher& launch, const std::map<std::string, std::string>& variables) {
    QProcess process;
    process.setProcessEnvironment(appEnvironment(variables));
    // The launcher gets the app path with no arguments and answers what to start instead.
    const auto [program, arguments] = launch(QString::fromStdString(required("LUMIVID_E2E_APP")), {});
    process.start(program, arguments);
    if (!process.waitForStarted(60000)) {
        AppRun run;
        run.errors = "lumivid did not start: " + process.errorString().toStdString();
        return run;
    }
    return finish(process);
}

AppRun runAppAndSignal(const std::map<std::string, std::string>& variables, const std::function<bool()>& ready,
                       int signal) {
    QProcess process;
    process.setProcessEnvironment(appEnvironment(variables));
    process.start(QString::fromStdString(required("LUMIVID_E2E_APP")), {});
    if (!process.waitForStarted(60000)) {
        AppRun run;
        run.errors = "lumivid did not start: " + process.errorString().toStdString();
        return run;
    }
    if (signal != 0) {
        // Polls every 5 ms. ready is asked each round and the signal goes once, the first time it
        // holds; if the application ends first, the loop stops unsignalled.
        while (!process.waitForFinished(5)) {
            if (!ready()) continue;
            ::kill(static_cast<pid_t>(process.processId()), signal);
            break;
        }
    }
    return finish(process);
}

std::vector<AppRun> runAppsTogether(const std::vector<std::map<std::string, std::string>>& runs) {
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const auto& variables : runs) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->setProcessEnvironment(appEnvironment(variables));
        processes.back()->start(QString::fromStdString(required("LUMIVID_E2E_APP")), {});
    }
    std::vector<AppRun> ended;
    // Every process already started at 514, so waiting in order only delays reading. Results keep
    // the order of `runs`.
    for (auto& process : processes) {
        if (!process->waitForStarted(60000)) {
            AppRun run;
            run.errors = "lumivid did not start: " + process->errorString().toStdString();
            ended.push_back(std::move(run));
            continue;
        }
        ended.push_back(finish(*process));
    }
    return ended;
}

AppRun runAppWatching(const std::map<std::string, std::string>& variables, const std::function<bool()>& step) {
    QProcess process;
    process.setProcessEnvironment(appEnvironment(variables));
    process.start(QString::fromStdString(required("LUMIVID_E2E_APP")), {});
    if (!process.waitForStarted(60000)) {
        AppRun run;
        run.errors = "lumivid did not start: " + process.errorString().toStdString();
        return run;
    }
    // Stops when the application ends or step answers true; after that, finish still waits for it
    // to end by itself.
    while (!process.waitForFinished(5)) {
        if (step()) break;
    }
    return finish(process);
}

std::map<std::string, std::string> probeVideo(const std::filesystem::path& file) {
    // With wrappers off, each fact is a plain line such as "width=1440", stored as facts["width"]
    // = "1440".
    std::istringstream lines(test::runFfprobe({"-select_streams", "v:0", "-show_entries",
                                               "stream=codec_name,width,height,r_frame_rate,nb_frames:format=duration",
                                               "-of", "default=noprint_wrappers=1", file.string()}));
    std::map<std::string, std::string> facts;
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        // Lines without '=' are skipped; a repeated key keeps its last value.
        if (eq != std::string::npos) facts[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return facts;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find('\n', start);
        // With no line feed left, end is npos and substr takes the rest. "a\nb\n" gives "a", "b",
        // "", and "" gives one empty entry.
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}

std::string fixed(double value, int digits) {
    std::ostringstream out;
    // The classic locale keeps a dot as the decimal mark: fixed(2.5, 2) gives "2.50".
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(digits) << value;
    return out.str();
}

}  // namespace lumivid::e2e
