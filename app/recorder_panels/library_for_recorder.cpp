/*
 * Adapts a Library to the RecorderLibrary interface that the recorder uses. Each method forwards
 * to one part of the library (its folders, saves, recorder key or screen-access model) or to a
 * static LibraryFolders function, and the adapter keeps no state beyond the reference. The
 * constructor relays the recorder key's changed signal as recorderKeyChanged, so listeners on the
 * recorder side need no link to the library itself.
 */
#include "app/recorder_panels/library_for_recorder.h"

#include <utility>

#include "app/library_model/library.h"
#include "app/library_model/library_folders.h"
#include "app/library_model/recorder_key.h"
#include "app/library_model/reel_saves.h"
#include "app/library_model/screen_access_model.h"

namespace lumivid {

LibraryForRecorder::LibraryForRecorder(Library& library, QObject* parent) : RecorderLibrary(parent), library_(library) {
    // This is a signal-to-signal connection with `this` as the context, so Qt drops it when the
    // adapter is destroyed.
    connect(&library_.recorderKey(), &RecorderKey::changed, this, &RecorderLibrary::recorderKeyChanged);
}

RecorderLibrary::Folder LibraryForRecorder::root() const { return LibraryFolders::root(); }

RecorderLibrary::Folder LibraryForRecorder::chooseProjectFolder(const QDateTime& date) {
    // On the recording start's worker: the library's folders may be asked from any thread.
    return library_.folders().chooseProjectFolder(date);
}

// Returns the static LibraryFolders::makeProjectFolder itself rather than calling it, so the
// caller decides when a folder is made.
RecorderLibrary::FolderMaker LibraryForRecorder::folderMaker() const { return LibraryFolders::makeProjectFolder; }

// Counterpart to chooseProjectFolder: the folder goes back to the same folders object that handed
// it out.
void LibraryForRecorder::releaseProjectFolder(const Folder& folder) { library_.folders().releaseProjectFolder(folder); }

void LibraryForRecorder::registerRecording(const Folder& folder, const QString& name, bool hasCamera,
                                           double cameraOffset, bool hasAudio, bool cameraNotFound, Registered done) {
    // `done` is moved on, not copied; when it runs is left to the saves object.
    library_.saves().registerRecording(folder, name, hasCamera, cameraOffset, hasAudio, cameraNotFound,
                                       std::move(done));
}

void LibraryForRecorder::waitForBackgroundWork() { library_.waitForBackgroundWork(); }

QString LibraryForRecorder::recorderKeyText() const { return library_.recorderKey().text(); }

bool LibraryForRecorder::recorderKeyBound() const { return library_.recorderKey().bound(); }

bool LibraryForRecorder::hasScreenAccess() const { return library_.screenAccess().hasScreenAccess(); }

void LibraryForRecorder::refreshScreenAccess() { library_.screenAccess().refreshScreenAccess(); }

}  // namespace lumivid
