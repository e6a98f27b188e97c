#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/common/app_home.h"
#include "e2e/common/waiting.h"
#include "small_disk.h"
#include "x11/x11_test_support.h"
#include "x_server.h"

namespace lumivid::e2e {

// A press of the left button made with XTest, where and when it was made.
struct MadeClick {
    double hostTime = 0;  // the host clock (CLOCK_MONOTONIC) once the server had it
    double x = 0;         // fractions of the screen
    double y = 0;
};

// One user's desktop for the real application: an X server of its own with openbox and a home
// of its own (AppHome), so each case starts from nothing and leaves nothing behind it.
class Desk {
public:
    Desk();
    ~Desk();
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    // The server and the window manager run.
    bool ready() const;
    const std::filesystem::path& home() const { return home_.home(); }
    std::filesystem::path runtime() const { return home_.runtime(); }

    // Where the library is, and the small disk the application runs on when there is one.
    void useLibrary(const std::filesystem::path& folder, const SmallDisk* disk = nullptr);
    const std::filesystem::path& library() const { return home_.library(); }
    // The library as this process reads it.
    std::filesystem::path seenLibrary() const { return disk_ ? disk_->seen(library()) : library(); }

    // Sets `name` to `value` for the application's runs from now on, over what the home gives
    // (a cache or runtime folder on a small disk).
    void setEnvironment(const QString& name, const QString& value) { overrides_.insert(name, value); }

    // Starts `lumivid`; its standard output and error go to a log of this run.
    void startApp(QProcess& app);
    // What the last run wrote so far.
    std::string lastLog() const { return home_.lastLog(); }

    // The main window is on screen.
    bool mainWindowShows() const;
    bool barShows() const;
    // Ctrl+Alt+R then Return on the recording bar, with the main window out of the way, until
    // `answered` holds (the bar takes Return once it has its sources).
    bool askToRecord(const std::function<bool()>& answered);
    // A left click by XTest at a fraction of the screen.
    std::optional<MadeClick> click(double x, double y);

    // Kills the X server as a crash would, then starts a new one for the next run.
    void killXServer();
    bool restartXServer();

private:
    bool startXServer();

    AppHome home_;
    const SmallDisk* disk_ = nullptr;
    QProcessEnvironment overrides_;
    std::unique_ptr<XServer> server_;
    std::unique_ptr<lumivid::test::WindowManager> windowManager_;
};

}  // namespace lumivid::e2e
