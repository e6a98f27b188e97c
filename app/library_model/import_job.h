#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include "core/common/error.h"
#include "core/model/project.h"

namespace lumivid {

class BackgroundQueue;
class LibraryFolders;
class ReelSaves;

// One movie being imported: its reel folder named and made and its size read, then the movie
// copied into the folder (its progress told as it goes), given an empty pointer log, checked, and
// registered. All of it that touches the disk runs on the library's threads, so a sleeping or
// hung disk never holds the window's thread. Cancelling while it copies stops the copy and
// removes the half-made folder; nothing is registered. Its end is the reel, or why not
// (copyFailed, pointerLogFailed, movieRefused with the reason in the user's words, notAMovie, or
// a cancellation). Made by
// LibraryImports::importVideo, which owns it; it goes with the pass of the event loop after
// finished().
class ImportJob : public QObject {
    Q_OBJECT

public:
    enum class Stage { copying, registering, finished };

    // The size of the pieces copied between two looks at a cancel.
    static constexpr std::size_t copyChunkBytes = 1024 * 1024;

    // Copies on `queue`, in a folder named by `folders`, and registers the reel through `saves`;
    // nothing happens before start().
    ImportJob(BackgroundQueue& queue, LibraryFolders& folders, ReelSaves& saves, std::filesystem::path file,
              QObject* parent = nullptr);
    ~ImportJob() override;

    void start();

    const std::filesystem::path& file() const { return file_; }
    // The new reel's folder while the job runs; empty until begun().
    const std::filesystem::path& folder() const { return folder_; }
    // The movie's size as the import began (0 when it could not be read, and until begun()).
    std::uintmax_t totalBytes() const { return total_; }
    std::uintmax_t copiedBytes() const { return copied_; }
    Stage stage() const { return stage_; }
    // Stops the import while it copies; false (and nothing changes) once it registers.
    bool cancel();
    // Set once finished() was sent.
    const std::optional<Result<Project>>& result() const { return result_; }
    // How far the movie's sound runs on past its last picture, when the user should hear of it
    // (see MovieCheck): the reel ends with the picture. Known once the copy is checked.
    const std::optional<double>& soundPastPicture() const { return soundPastPicture_; }

signals:
    // The library's threads named and made the new reel's folder (folder()) and read the
    // movie's size (totalBytes()); told once, before any progress, unless the job was cancelled
    // before it began.
    void begun();
    void progressed();
    void stageChanged();
    void finished();

private:
    struct Copied;

    void begin(const std::filesystem::path& folder, std::uintmax_t total);
    void copied(Copied copied);
    // Removes what the import left of its folder on the library's threads, then ends with
    // `result`.
    void removeFolderAndFinish(Result<Project> result);
    void finish(Result<Project> result);

    BackgroundQueue& queue_;
    LibraryFolders& folders_;
    ReelSaves& saves_;
    std::filesystem::path file_;
    std::filesystem::path folder_;
    std::uintmax_t total_ = 0;
    std::uintmax_t copied_ = 0;
    Stage stage_ = Stage::copying;
    std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
    std::optional<Result<Project>> result_;
    std::optional<double> soundPastPicture_;
};

}  // namespace lumivid
