#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

#include "core/common/error.h"
#include "core/model/project.h"

namespace lumivid {

class BackgroundQueue;
class LibraryFolders;
class LibraryScans;
class ReelList;
class SettingsStore;

// What the library writes into reels' project files: a recording registered as a new reel, a
// reel renamed, a changed reel saved. The files are written on the library's threads (or by the
// caller's, for a save), and the list shows what they hold. Main thread.
class ReelSaves : public QObject {
    Q_OBJECT

public:
    using Folder = std::filesystem::path;
    // Writes a reel's new name into its project file and reads the reel back, on the library's
    // threads.
    using NameWriter = std::function<Result<Project>(const Project& reel, const std::string& name)>;

    // `settings`: where a new reel's zoom level and canvas are read, at every registration;
    // without one, their defaults. `writeName`: without one, ReelSaves::writeName.
    ReelSaves(BackgroundQueue& queue, LibraryFolders& folders, LibraryScans& scans, ReelList& reels,
              const SettingsStore* settings, NameWriter writeName, QObject* parent = nullptr);
    ~ReelSaves() override;

    // What registering a recording hands back, on the main thread: the listed reel, or why not.
    using Registered = std::function<void(Result<Project>)>;
    // What becomes of a folder whose registration fails: kept (a recording, which the recovery
    // tries again), or removed on the library's threads before anything lists it (an import's
    // copy).
    enum class IfRefused { keepFolder, removeFolder };
    // Registers a folder holding raw.mov and events.json, then rescans; `done` hears once the
    // list holds the reel. A movie that does not decode fails with notAMovie. `cameraNotFound`:
    // the camera was switched on for the recording, but none could be used.
    void registerRecording(const Folder& folder, const QString& name, bool hasCamera, double cameraOffset,
                           bool hasAudio, bool cameraNotFound, Registered done = {},
                           IfRefused ifRefused = IfRefused::keepFolder);
    // What a rename hands back, on the main thread: the renamed reel, none when the name is
    // blank or unchanged, or saveFailed (the list then keeps what is on disk).
    using Renamed = std::function<void(Result<std::optional<Project>>)>;
    // Saves the reel under the trimmed name on the library's threads (the project file is read,
    // written and read back there); the list shows the renamed reel as `done` hears of it. A
    // blank or unchanged name is answered at once.
    void rename(const Project& project, const QString& name, Renamed done = {});
    // The file work of a rename, on any thread: only the name changes in the reel's file; the
    // reel as its file now reads, or why it could not be written. Touches no library.
    static Result<Project> writeName(const Project& project, const std::string& name);
    // A save of a changed reel, in two halves, for a save written off the main thread (the
    // editor's): writeReel() writes the reel's file on any thread and touches no library;
    // takeSaved() then puts the saved reel in the list, on the main thread.
    static Status writeReel(const Project& project);
    // The same, with `bytes` the project's info().encodeFile() already made.
    // `expected`: only while the file still holds what it accepts, checked as it is replaced
    // (Project::saveEncoded); the error then keeps its code (projectChanged, projectBusy).
    static Status writeReel(const Project& project, const std::string& bytes, const Project::Expected& expected = {});
    void takeSaved(const Project& project);

private:
    BackgroundQueue& queue_;
    LibraryFolders& folders_;
    LibraryScans& scans_;
    ReelList& reels_;
    const SettingsStore* settings_ = nullptr;
    NameWriter writeName_;
};

}  // namespace lumivid
