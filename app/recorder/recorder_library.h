#pragma once

#include <filesystem>
#include <functional>

#include <QDateTime>
#include <QObject>
#include <QString>

#include "core/common/error.h"
#include "core/model/project.h"

namespace lumivid {

// What the recorder asks of the library its reels go to: a new reel's folder, the finished
// reel's registration, the key that starts and stops a recording and whether the screen may be
// recorded. The recorder's model names no library: the application hands in the reel library
// behind this (LibraryForRecorder, made with the application's recorder above the model), tests a
// library of their own. Everything but chooseProjectFolder() and folderMaker()'s maker runs on the main thread;
// those two run on the recording start's worker.
class RecorderLibrary : public QObject {
    Q_OBJECT

public:
    using Folder = std::filesystem::path;
    using FolderMaker = std::function<Status(const Folder& folder)>;
    // The listed reel, or why not, on the main thread.
    using Registered = std::function<void(Result<Project>)>;

    using QObject::QObject;

    // Where the reels are kept: the disk a recording needs room on.
    virtual Folder root() const = 0;
    // A new reel's folder, only named here and counted as being written into until it is
    // registered or released; the maker makes it on any thread, touching no library.
    virtual Folder chooseProjectFolder(const QDateTime& date) = 0;
    virtual FolderMaker folderMaker() const = 0;
    // The recorder gave up on a folder it chose.
    virtual void releaseProjectFolder(const Folder& folder) = 0;
    // Registers a folder holding raw.mov and events.json; `done` hears once the list holds the
    // reel. `cameraNotFound`: the camera was switched on, but none could be used.
    virtual void registerRecording(const Folder& folder, const QString& name, bool hasCamera, double cameraOffset,
                                   bool hasAudio, bool cameraNotFound, Registered done) = 0;
    // Blocks until the library's background work (a registration's project file) has finished.
    virtual void waitForBackgroundWork() = 0;

    // The key bound to start and stop a recording, as the desktop names it; empty without one.
    virtual QString recorderKeyText() const = 0;
    // A key is bound, whether or not the desktop said which.
    virtual bool recorderKeyBound() const = 0;

    // Whether the screen may be recorded, as last asked.
    virtual bool hasScreenAccess() const = 0;
    // Asks the platform again.
    virtual void refreshScreenAccess() = 0;

signals:
    // The key was bound, or bound to another, or let go.
    void recorderKeyChanged();
};

}  // namespace lumivid
