#include "app/editor/editor_model.h"

#include <algorithm>

// The model's creation, playback as the views ask for it, and closing. Editing and saving are
// in editor_editing.cpp, the shot commands in editor_commands.cpp; the live preview is the
// PreviewSession's, the pictures the EditorPictureSet'.

namespace lumivid {

EditorServices EditorModel::withDefaults(EditorServices services) {
    if (services.clock == nullptr) services.clock = &Clock::system();
    if (!services.work) services.work = EditorWork::pool();
    if (!services.buildComposition) {
        services.buildComposition = [once = std::make_shared<ReelSourcesOnce>()](
                                        const Project& reel, const ProjectSettings& settings) -> Result<ReelComposition> {
            const Result<ReelSources> sources = once->get(reel);
            if (!sources) return sources.error();
            return ReelComposition::lay(*sources, settings);
        };
    }
    return services;
}

EditorModel::EditorModel(Project project, EditorServices services, QObject* parent)
    : QObject(parent),
      services_(withDefaults(std::move(services))),
      project_(std::move(project)),
      edit_(project_.info().settings, project_.info().duration),
      session_(project_, edit_, services_),
      pictures_(project_, edit_, session_, services_),
      saver_(project_, edit_, services_) {
    connect(&saver_, &ReelSaver::outsideChange, this, [this](EditOutcome::Kind kind) {
        EditOutcome outcome;
        outcome.kind = kind;
        // A change taken in is a step of its own, undone like any other.
        if (kind == EditOutcome::Kind::outsideChangeTaken) outcome.step = edit_.newestStep();
        emit commandDone(outcome);
    });
    connect(&saver_, &ReelSaver::folderMoved, this, [this](const std::filesystem::path& from) {
        // The movies are where the folder is now: the next build reads them there.
        session_.followTimeline();
        if (services_.moved) services_.moved(from, project_);
        emit folderMoved(from);
    });
    connect(&edit_, &ReelEdit::changed, this, &EditorModel::followSettings);
}

EditorModel::~EditorModel() {
    // The owner closes the model first; one dropped without it still writes its edits.
    close();
}

double EditorModel::canvasAspect() const { return ratio(settings().aspect, project_.sourceSize()); }

void EditorModel::setShowExport(bool show) {
    if (show == showExport_) return;
    showExport_ = show;
    emit showExportChanged();
}

void EditorModel::cancelTimer(std::optional<Clock::TimerId>& timer) {
    if (timer) timers().cancel(*timer);
    timer.reset();
}

void EditorModel::seek(double seconds) {
    if (!closed_) session_.seek(seconds);
}

void EditorModel::select(const std::optional<Shot>& shot, bool seekToShot) {
    edit_.selectShot(shot);
    // Just inside the shot, so the frame shown is the shot's own.
    if (shot && seekToShot) seek(shot->start + std::min(shot->sourceDuration() * 0.25, 0.05));
}

void EditorModel::togglePlay() {
    if (!closed_) session_.togglePlay();
}

void EditorModel::close() {
    if (closed_) return;
    // The preview first: its stop asks for Look previews, which the pictures' close drops.
    session_.close();
    pictures_.close();
    saver_.close();
    closed_ = true;
}

std::optional<Error> EditorModel::closeIfKept() {
    if (closed_) return std::nullopt;
    // The save first: a model left open must still play and show its pictures.
    if (std::optional<Error> failed = saver_.closeIfKept()) return failed;
    session_.close();
    pictures_.close();
    closed_ = true;
    return std::nullopt;
}

void EditorModel::discardAndClose() {
    if (closed_) return;
    session_.close();
    pictures_.close();
    saver_.discardAndClose();
    closed_ = true;
}

}  // namespace lumivid
