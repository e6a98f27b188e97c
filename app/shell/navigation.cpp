/*
 * Holds where the shell stands and signals only real changes: each setter returns early when the
 * new value equals the held one, so a signal always means the state moved. The two follow
 * overloads wire this object to outside sources. The library's reel list and trash keep the open
 * reel current or close it. A welcome tour and this object write each other's page, and should the
 * tour write back the page it was shown, the equal-value check in setWelcomeStep ends the round.
 */
#include "app/shell/navigation.h"

#include <utility>

#include "app/library_model/library.h"
#include "app/library_model/reel_list.h"
#include "app/welcome/reel_welcome_view.h"

namespace lumivid {

Navigation::Navigation(QObject* parent) : QObject(parent) {}

Navigation::~Navigation() = default;

void Navigation::setOpenProject(std::optional<Project> project) {
    // Compared by record as well as folder: a saved change of the open reel is news too.
    const bool same = openProject_.has_value() == project.has_value() &&
                      (!project || (*openProject_ == *project && openProject_->info() == project->info()));
    // Both empty counts as the same and one empty differs; with both present, `!project` is false,
    // so folder and record together decide.
    if (same) {
        return;
    }
    openProject_ = std::move(project);
    emit openProjectChanged();
}

void Navigation::setShowPermissionSheet(bool show) {
    if (showPermissionSheet_ == show) {
        return;
    }
    showPermissionSheet_ = show;
    emit showPermissionSheetChanged(show);
}

void Navigation::setShowWelcome(bool show) {
    if (showWelcome_ == show) {
        return;
    }
    showWelcome_ = show;
    emit showWelcomeChanged(show);
}

void Navigation::setWelcomeStep(int step) {
    if (welcomeStep_ == step) {
        return;
    }
    welcomeStep_ = step;
    emit welcomeStepChanged(step);
}

void Navigation::openWelcomeTour() {
    // The page is set before the tour is shown, so listeners to showWelcomeChanged already read
    // page 0.
    setWelcomeStep(0);
    setShowWelcome(true);
}

void Navigation::follow(Library& library) {
    const ReelList& reels = library.reels();
    connect(&reels, &ReelList::reelChanged, this, [this, &reels](const std::filesystem::path& folder) {
        // Only a change to the open reel's folder is taken in; if the list no longer finds that
        // folder, the open reel stays as it was.
        if (openProject_ && openProject_->folder() == folder) {
            if (const Project* saved = reels.find(openProject_->folder())) {
                setOpenProject(*saved);
            }
        }
    });
    connect(&library.trash(), &ReelTrash::reelTrashed, this, [this](const std::filesystem::path& folder) {
        // Trashing the open reel clears it, which brings the library back.
        if (openProject_ && openProject_->folder() == folder) {
            setOpenProject(std::nullopt);
        }
    });
}

void Navigation::follow(ReelWelcomeView& tour) {
    connect(&tour, &ReelWelcomeView::stepWritten, this, &Navigation::setWelcomeStep);
    connect(this, &Navigation::welcomeStepChanged, &tour, &ReelWelcomeView::showStep);
    connect(&tour, &ReelWelcomeView::finished, this, [this] { setShowWelcome(false); });
}

}  // namespace lumivid
