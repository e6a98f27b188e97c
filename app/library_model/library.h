#pragma once

#include <functional>
#include <memory>

#include <QObject>

// The parts whose operations callers reach through the face.
#include "app/library_model/library_folders.h"
#include "app/library_model/library_imports.h"
#include "app/library_model/library_scans.h"
#include "app/library_model/library_services.h"
#include "app/library_model/reel_recovery.h"
#include "app/library_model/reel_saves.h"
#include "app/library_model/reel_trash.h"

class QThreadPool;

namespace lumivid {

class BackgroundQueue;
class ReelList;
class ReelPictures;
class RecorderKey;
class RecordingDesk;
class ScreenAccessModel;

// The reel library: the parts it is made of, each with one role, over one queue of background
// work. Where reels live and the names of new ones (folders()), the scans and the list they show
// (scans(), reels()), their pictures (pictures()), what is written into reels (saves()), the
// Trash (trash()), imports (imports()), the recovery of damaged reels (recovery()), whether the
// screen may be recorded (screenAccess()), the recorder's key (recorderKey()) and what a recording
// does on this desktop (recordingDesk()). The operations
// return what became of them; telling the user is the screens' part. One shared instance for the
// process; everything runs on the main thread, background work reports back there (but the
// naming of a new reel's folder, folders().chooseProjectFolder(), which any thread may call).
class Library : public QObject {
    Q_OBJECT

public:
    // Created on first use with the platform's services, never released.
    static Library& shared();

    // A library of its own, for tests and tools; `services` replaces the platform's.
    explicit Library(LibraryServices services, QObject* parent = nullptr);
    ~Library() override;

    LibraryFolders& folders() { return *folders_; }
    LibraryScans& scans() { return *scans_; }
    ReelList& reels() { return *reels_; }
    const ReelList& reels() const { return *reels_; }
    ReelPictures& pictures() { return *pictures_; }
    ReelSaves& saves() { return *saves_; }
    ReelTrash& trash() { return *trash_; }
    LibraryImports& imports() { return *imports_; }
    ReelRecovery& recovery() { return *recovery_; }
    const ReelRecovery& recovery() const { return *recovery_; }
    ScreenAccessModel& screenAccess() { return *screenAccess_; }
    // The key bound to start and stop a recording, as everything that names it shows it.
    RecorderKey& recorderKey() { return *recorderKey_; }
    // What a recording does on this desktop, as the first-run steps say it.
    RecordingDesk& recordingDesk() { return *recordingDesk_; }
    const LibraryServices& services() const { return services_; }

    // Before the application ends: imports still copying are cancelled (their folders removed),
    // pictures not started yet dropped, skimming frames under way stopped, and `done` runs on the
    // main thread once the library's other work has run, a registration under way written (a
    // picture still being made is not waited for: see ProcessEnd).
    void finishBeforeQuit(std::function<void()> done);
    // Blocks until the work other than pictures started so far has run. At the very end.
    void waitForWritesBeforeQuit();
    // The threads of the library's work, which the end of the process looks at.
    QThreadPool& threads();
    // Blocks until the background work started so far has finished; its results are then
    // waiting in the event queue. For tools and tests.
    void waitForBackgroundWork();

private:
    LibraryServices services_;
    std::unique_ptr<BackgroundQueue> queue_;
    std::unique_ptr<LibraryFolders> folders_;
    std::unique_ptr<ReelList> reels_;
    std::unique_ptr<ScreenAccessModel> screenAccess_;
    std::unique_ptr<RecorderKey> recorderKey_;
    std::unique_ptr<RecordingDesk> recordingDesk_;
    std::unique_ptr<ReelPictures> pictures_;
    std::unique_ptr<ReelRecovery> recovery_;
    std::unique_ptr<LibraryScans> scans_;
    std::unique_ptr<ReelSaves> saves_;
    std::unique_ptr<ReelTrash> trash_;
    std::unique_ptr<LibraryImports> imports_;
};

}  // namespace lumivid
