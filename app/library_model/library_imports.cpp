#include "app/library_model/library_imports.h"

#include "app/library_model/import_job.h"

namespace lumivid {

LibraryImports::LibraryImports(BackgroundQueue& queue, LibraryFolders& folders, ReelSaves& saves, QObject* parent)
    : QObject(parent), queue_(queue), folders_(folders), saves_(saves) {}

LibraryImports::~LibraryImports() = default;

ImportJob* LibraryImports::importVideo(const std::filesystem::path& file) {
    auto* job = new ImportJob(queue_, folders_, saves_, file, this);
    // The job lives until its end is told, then goes with the next pass of the event loop.
    connect(job, &ImportJob::finished, job, &QObject::deleteLater);
    job->start();
    return job;
}

void LibraryImports::cancelAll() {
    for (ImportJob* job : findChildren<ImportJob*>(Qt::FindDirectChildrenOnly)) {
        job->cancel();
    }
}

}  // namespace lumivid
