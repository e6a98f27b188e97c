#include "e2e/common/app_home.h"

#include <QFile>
#include <QSettings>

namespace lumivid::e2e {

namespace fs = std::filesystem;

namespace {

QString pathText(const fs::path& path) { return QString::fromStdString(path.string()); }

}  // namespace

AppHome::AppHome() : home_(dir_.path()), library_(dir_.path() / "library") {
    fs::create_directories(runtime());
    fs::permissions(runtime(), fs::perms::owner_all, fs::perm_options::replace);
    QSettings settings(pathText(home_ / "config/Lumivid/Lumivid.conf"), QSettings::IniFormat);
    settings.setValue("welcomeDone", true);
    settings.setValue("countdown", false);
    settings.sync();
}

QProcessEnvironment AppHome::environment(QProcessEnvironment base) const {
    base.insert("HOME", pathText(home_));
    base.insert("XDG_CONFIG_HOME", pathText(home_ / "config"));
    base.insert("XDG_DATA_HOME", pathText(home_ / "data"));
    base.insert("XDG_CACHE_HOME", pathText(home_ / "cache"));
    base.insert("LUMIVID_LIBRARY_DIR", pathText(library_));
    base.insert("GSETTINGS_BACKEND", "memory");
    // The finished reel opens in the editor, whose player looks for a sound server; PulseAudio's
    // client keeps its own folder, which is not Lumivid's to clean up, away from the runtime
    // folder the tests check.
    base.insert("PULSE_RUNTIME_PATH", pathText(home_ / "pulse"));
    // What the recorder and the library say about the run, for the failure messages.
    base.insert("QT_LOGGING_RULES", "lumivid.*.info=true");
    return base;
}

void AppHome::start(QProcess& app, const QProcessEnvironment& environment, const QString& program,
                    const QStringList& arguments) {
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.setStandardOutputFile(pathText(home_ / ("run-" + std::to_string(++runs_) + ".log")));
    app.start(program, arguments);
    app.waitForStarted(30000);
}

std::string AppHome::lastLog() const {
    QFile log(pathText(home_ / ("run-" + std::to_string(runs_) + ".log")));
    if (!log.open(QIODevice::ReadOnly)) return {};
    return log.readAll().toStdString();
}

}  // namespace lumivid::e2e
