#pragma once

#include <filesystem>

#include <QObject>

namespace lumivid {

class BackgroundQueue;
class ImportJob;
class LibraryFolders;
class ReelSaves;

// The movies being imported into the library, each an ImportJob it owns until the job's end.
// Main thread.
class LibraryImports : public QObject {
    Q_OBJECT

public:
    LibraryImports(BackgroundQueue& queue, LibraryFolders& folders, ReelSaves& saves, QObject* parent = nullptr);
    ~LibraryImports() override;

    // Copies the movie into a new reel on the library's threads and registers it; the job
    // tells its progress and its end, and can be cancelled while it copies. The job belongs
    // to the imports and goes once it has finished.
    ImportJob* importVideo(const std::filesystem::path& file);
    // Before the application ends: imports still copying are cancelled (their folders removed).
    void cancelAll();

private:
    BackgroundQueue& queue_;
    LibraryFolders& folders_;
    ReelSaves& saves_;
};

}  // namespace lumivid
