#include "app/library/library.h"

#include <algorithm>
#include <utility>

#include <QThread>

#include "app/library/library_pictures.h"

namespace lumivid {

QString Library::key(const Folder& folder) { return QString::fromStdString(folder.string()); }

Library::Library(LibraryServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)), pictures_(std::make_unique<Pictures>()) {
    hasScreenAccess_ = services_.screenAccess && services_.screenAccess->preflight();
    // Leave a core for the interface and the other helpers' work.
    pictures_->pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
    // Zero interval: one turn per pass of the event loop, between the window's frames.
    pictures_->announcer.setInterval(0);
    connect(&pictures_->announcer, &QTimer::timeout, this, &Library::announceThumbnails);
}

Library::~Library() {
    // Background work reports through a guard; waiting here keeps it from outliving its inputs.
    pictures_->pool.clear();
    pictures_->pool.waitForDone();
}

void Library::setProjects(std::vector<Project> projects) {
    projects_ = std::move(projects);
    // Thumbnail requests still going through the list start over: positions have moved.
    requestCursor_ = 0;
    emit projectsChanged();
}

void Library::setQuery(const QString& query) {
    if (query_ == query) {
        return;
    }
    query_ = query;
    emit queryChanged(query_);
}

void Library::setOpenProject(std::optional<Project> project) {
    // Compared by record as well as folder: a saved change of the open reel is news too.
    const bool same = openProject_.has_value() == project.has_value() &&
                      (!project || (*openProject_ == *project && openProject_->info() == project->info()));
    if (same) {
        return;
    }
    openProject_ = std::move(project);
    emit openProjectChanged();
}

void Library::setHasScreenAccess(bool allowed) {
    if (hasScreenAccess_ == allowed) {
        return;
    }
    hasScreenAccess_ = allowed;
    emit hasScreenAccessChanged(allowed);
}

void Library::refreshScreenAccess() {
    if (services_.screenAccess) {
        setHasScreenAccess(services_.screenAccess->preflight());
    }
}

void Library::setShowPermissionSheet(bool show) {
    if (showPermissionSheet_ == show) {
        return;
    }
    showPermissionSheet_ = show;
    emit showPermissionSheetChanged(show);
}

void Library::setShowWelcome(bool show) {
    if (showWelcome_ == show) {
        return;
    }
    showWelcome_ = show;
    emit showWelcomeChanged(show);
}

void Library::setWelcomeStep(int step) {
    if (welcomeStep_ == step) {
        return;
    }
    welcomeStep_ = step;
    emit welcomeStepChanged(step);
}

}  // namespace lumivid
