/*
 * Declares the recorder-facing adapter over a Library: every override forwards to the library, and
 * the only state is the reference in library_.
 */
#pragma once

#include "app/recorder/recorder_library.h"

namespace lumivid {

class Library;

// The reel library as the recorder asks for it. `library` outlives this.
class LibraryForRecorder : public RecorderLibrary {
    Q_OBJECT

public:
    explicit LibraryForRecorder(Library& library, QObject* parent = nullptr);

    Folder root() const override;
    Folder chooseProjectFolder(const QDateTime& date) override;
    FolderMaker folderMaker() const override;
    void releaseProjectFolder(const Folder& folder) override;
    void registerRecording(const Folder& folder, const QString& name, bool hasCamera, double cameraOffset,
                           bool hasAudio, bool cameraNotFound, Registered done) override;
    void waitForBackgroundWork() override;
    QString recorderKeyText() const override;
    bool recorderKeyBound() const override;
    bool hasScreenAccess() const override;
    void refreshScreenAccess() override;

private:
    // Bound once in the constructor; each override reads through it at call time, so answers
    // follow the library's current state.
    Library& library_;
};

}  // namespace lumivid
