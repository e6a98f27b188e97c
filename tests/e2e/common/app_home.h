#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace lumivid::e2e {

// One user's home for the real application: settings, runtime, data and cache folders and a
// library folder of its own, so each case starts from nothing and leaves nothing behind it. The
// settings skip the welcome sheet and the countdown, so a recording begins at once and the
// test's clock is the movie's. Each run's standard output and error go to a log of that run.
class AppHome {
public:
    AppHome();

    const std::filesystem::path& home() const { return home_; }
    std::filesystem::path runtime() const { return home_ / "runtime"; }
    const std::filesystem::path& library() const { return library_; }
    void setLibrary(const std::filesystem::path& folder) { library_ = folder; }

    // `base` with this home's folders, the library, an in-memory GSettings, PulseAudio's folder
    // and the recorder's and the library's log lines over it. The runtime folder and the
    // session bus are the desktop's to give.
    QProcessEnvironment environment(QProcessEnvironment base) const;

    // Starts `program` with `environment`; its output goes to the log of a new run.
    void start(QProcess& app, const QProcessEnvironment& environment, const QString& program,
               const QStringList& arguments = {});
    // What the last run wrote so far.
    std::string lastLog() const;

private:
    lumivid::test::TempDir dir_;
    std::filesystem::path home_;
    std::filesystem::path library_;
    int runs_ = 0;
};

}  // namespace lumivid::e2e
