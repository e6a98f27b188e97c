#pragma once

#include <filesystem>
#include <mutex>
#include <set>

#include <QDateTime>
#include <QString>

#include "core/common/error.h"

namespace lumivid {

class SettingsStore;

// Where the library's reels live on disk, and the names of new reel folders: a name handed out
// counts as being written into until it is registered or released, so no later choice takes it
// and no recovery touches the folder meanwhile. The names are chosen on any thread (a recording
// names its folder on the thread that opens its devices); the rest reads no state.
class LibraryFolders {
public:
    using Folder = std::filesystem::path;

    // LUMIVID_LIBRARY_DIR when set and not empty, else the Videos folder + "Lumivid". Read
    // afresh on every call; nothing is created.
    static std::filesystem::path root();
    // The "exportFolder" setting of `settings` when not empty (read by exportFolderNamed),
    // else root() / "Exports".
    static std::filesystem::path exportFolder(const SettingsStore& settings);
    // The folder a stored "exportFolder" text names: "~" and "~/…" start at the home folder, as
    // a person editing the settings file means them; a full path is itself. Anything else
    // (a relative path, "~someone") is kept as written, relative, and ExportFolderCheck refuses
    // it: guessing a working folder would put movies where nobody looks.
    static std::filesystem::path exportFolderNamed(const QString& setting);

    // Creates root()/yyyy-MM-dd/HH.mm.ss (with "-2", "-3"… on a clash) and returns it; the
    // folder counts as being written into until it is registered or released.
    std::filesystem::path newProjectFolder(const QDateTime& date = QDateTime::currentDateTime());
    // newProjectFolder in its two halves, for a folder made off the main thread: the name,
    // chosen on any thread and counted as being written into from now on (a later choice never
    // takes it), then the folder itself, made on any thread.
    std::filesystem::path chooseProjectFolder(const QDateTime& date = QDateTime::currentDateTime());
    static Status makeProjectFolder(const Folder& folder);
    // A folder from chooseProjectFolder or newProjectFolder is no longer being written into (its
    // recording, import or registration ended or gave up): recovery may look at it again.
    void releaseProjectFolder(const Folder& folder);
    bool isBeingWritten(const Folder& folder) const;

private:
    // Names are chosen on the recorder's worker and read by the main thread's scans.
    mutable std::mutex mutex_;
    std::set<Folder> beingWritten_;
};

}  // namespace lumivid
