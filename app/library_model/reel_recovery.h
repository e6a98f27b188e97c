#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>

#include "core/model/project.h"
#include "core/model/recovery_copies.h"

namespace lumivid {

class BackgroundQueue;
class LibraryFolders;
class SettingsStore;

// The reels a scan found without a readable project file, rebuilt from what their folders hold
// (the movie, the recorder's journal), one after the other on the library's threads. A folder
// that holds nothing of a recording is removed; one that cannot be rebuilt is listed as damaged
// for the user to keep or delete. Main thread; tells its progress and what it rebuilt.
class ReelRecovery : public QObject {
    Q_OBJECT

public:
    using Folder = std::filesystem::path;

    // Why a reel had no readable project file: the file itself was damaged, or the recording
    // was cut short (a crash, a kill) before the normal stop wrote it.
    enum class Kind { damagedProject, interruptedRecording };
    Q_ENUM(Kind)

    // `settings`: where a rebuilt reel's zoom level is read; `rescan` shows the list again, with
    // the window's motion, and runs what it is handed once the list holds what was rebuilt.
    // `copies`: where the editor keeps edits it could not save; a rebuilt reel takes those of its
    // recording (RecoveryCopies::adopt). None: none are looked for.
    ReelRecovery(BackgroundQueue& queue, const LibraryFolders& folders, const SettingsStore* settings,
                 std::function<void(std::function<void()> then)> rescan,
                 std::optional<RecoveryCopies> copies = std::nullopt, QObject* parent = nullptr);
    ~ReelRecovery() override;

    // Damaged reels being rebuilt: how many are done of how many asked for; none while no
    // recovery runs. A recovery counts as running until the list shows what it rebuilt.
    struct Progress {
        int done = 0;
        int total = 0;
    };
    std::optional<Progress> progress() const;

    // What a scan's folders without a readable project file come to: the reels this run could
    // not rebuild, listed as damaged, and the folders to rebuild. A folder being written into (a
    // recording, an import) or being rebuilt already is neither.
    struct Found {
        std::vector<Project> unrebuilt;
        std::vector<Folder> toRecover;
    };
    Found sort(std::vector<Folder> damaged);
    // Rebuilds the folders on the library's threads, then shows the list again. `listed`: the
    // identities (RecoveryCopies::identityOf) of the reels listed now, whose copies are theirs.
    void recover(std::vector<Folder> folders, std::set<std::string> listed = {});

signals:
    // A scan found reels without a readable project file and rebuilt `count` of them, told
    // once for each kind of loss there were any of.
    void reelsRecovered(int count, lumivid::ReelRecovery::Kind kind);
    // A recovery began, rebuilt (or gave up on) one more reel, or ended.
    void progressed();

private:
    void ended();

    BackgroundQueue& queue_;
    const LibraryFolders& folders_;
    const SettingsStore* settings_ = nullptr;
    std::function<void(std::function<void()> then)> rescan_;
    std::optional<RecoveryCopies> copies_;
    std::set<Folder> recovering_;
    // Folders a recovery of this run could not rebuild (raw.mov does not read, or the disk
    // refused the project file), each as the damaged reel the list shows in its place so the
    // user can delete it. Tried again at the next start, as the movie may read by then.
    std::map<Folder, Project> unrebuilt_;
    int recoveriesRunning_ = 0;
    Progress recovery_;
};

}  // namespace lumivid
