#include "app_run.h"

#include <cstdlib>
#include <iomanip>
#include <locale>
#include <sstream>

#include <QProcess>
#include <QProcessEnvironment>

#include "support/media_tools.h"

namespace lumivid::e2e {

namespace {

std::string required(const char* variable) {
    const char* value = std::getenv(variable);
    return value ? value : "";
}

}  // namespace

std::filesystem::path workFolder() { return required("LUMIVID_E2E_WORK"); }

std::filesystem::path selfTestFolder() { return workFolder() / "self-test"; }

AppRun runApp(const std::map<std::string, std::string>& variables) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The caller's own hook variables must not choose what this run does.
    for (const QString& key : environment.keys()) {
        if (key.startsWith(QLatin1String("LUMIVID_")) && key != QLatin1String("LUMIVID_E2E_APP")) {
            environment.remove(key);
        }
    }
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const auto& [name, value] : variables) {
        environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    }

    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QString::fromStdString(required("LUMIVID_E2E_APP")), {});
    AppRun run;
    if (!process.waitForStarted(60000)) {
        run.errors = "lumivid did not start: " + process.errorString().toStdString();
        return run;
    }
    process.waitForFinished(-1);
    run.finished = process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    std::istringstream out(process.readAllStandardOutput().toStdString());
    for (std::string line; std::getline(out, line);) run.lines.push_back(line);
    run.errors = process.readAllStandardError().toStdString();
    return run;
}

std::map<std::string, std::string> probeVideo(const std::filesystem::path& file) {
    std::istringstream lines(test::runFfprobe({"-select_streams", "v:0", "-show_entries",
                                               "stream=codec_name,width,height,r_frame_rate,nb_frames:format=duration",
                                               "-of", "default=noprint_wrappers=1", file.string()}));
    std::map<std::string, std::string> facts;
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) facts[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return facts;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}

std::string fixed(double value, int digits) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(digits) << value;
    return out.str();
}

}  // namespace lumivid::e2e
