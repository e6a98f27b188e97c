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

#include "small_disk.h"
#include "support/temp_dir.h"
#include "x11/x11_test_support.h"
#include "x_server.h"

namespace lumivid::e2e {

// A press of the left button made with XTest, where and when it was made.
struct MadeClick {
    double hostTime = 0;  // the host clock (CLOCK_MONOTONIC) once the server had it
    double x = 0;         // fractions of the screen
    double y = 0;
};

// One user's desktop for the real application: an X server of its own with openbox, a home
// with its own settings, runtime, data and cache folders, and a library folder, so each case
// starts from nothing and leaves nothing behind it.
class Desk {
public:
    Desk();
    ~Desk();
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    // The server and the window manager run.
    bool ready() const;
    const std::filesystem::path& home() const { return home_; }
    std::filesystem::path runtime() const { return home_ / "runtime"; }

    // Where the library is, and the small disk the application runs on when there is one.
    void useLibrary(const std::filesystem::path& folder, const SmallDisk* disk = nullptr);
    const std::filesystem::path& library() const { return library_; }
    // The library as this process reads it.
    std::filesystem::path seenLibrary() const { return disk_ ? disk_->seen(library_) : library_; }

    // Starts `lumivid`; its standard output and error go to a log of this run.
    void startApp(QProcess& app);
    // What the last run wrote so far.
    std::string lastLog() const;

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

    lumivid::test::TempDir dir_;
    std::filesystem::path home_;
    std::filesystem::path library_;
    const SmallDisk* disk_ = nullptr;
    std::unique_ptr<XServer> server_;
    std::unique_ptr<lumivid::test::WindowManager> windowManager_;
    int runs_ = 0;
};

// Waits for `done` with a generous deadline (the sanitizers make the application slow).
bool waitFor(const std::function<bool()>& done, double seconds = 60);
// Sleeps until the host clock reads `hostTime`.
void sleepUntil(double hostTime);

}  // namespace lumivid::e2e
