#pragma once

#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/editor/editor_services.h"
#include "app/editor/playback_clock.h"
#include "app/editor/reel_edit.h"
#include "app/polish/clock.h"
#include "core/composition/reel_composition.h"
#include "core/composition/time_map.h"
#include "core/model/project.h"
#include "core/model/recording_events.h"
#include "core/playback/player.h"
#include "core/render/frame_renderer.h"
#include "core/render/layer_cache.h"

namespace lumivid {

// The live preview of the reel being edited: the player and the composition it plays, the
// playhead, the 60 Hz frame pull and the look swaps. It reads the settings from the reel's edit
// and is told by its owner when they changed (followTimeline / followLook); it never writes
// them. It also reads, with its first build and off the main thread, what the reel opens with:
// the pointer log, the desktop picture and whether the camera movie is there. Main thread only.
class PreviewSession : public QObject {
    Q_OBJECT

public:
    // The preview's canvas has this many pixels on its longer side, whatever the recording's.
    static constexpr double kPreviewLongSide = 1600;

    // `project` and `edit` outlive the session (both are its owner's).
    PreviewSession(const Project& project, const ReelEdit& edit, const EditorServices& services,
                   QObject* parent = nullptr);
    ~PreviewSession() override;
    PreviewSession(const PreviewSession&) = delete;
    PreviewSession& operator=(const PreviewSession&) = delete;

    PlaybackClock& clock() { return clock_; }
    const PlaybackClock& clock() const { return clock_; }
    // Why the reel cannot be played; none while it can.
    const std::optional<QString>& loadError() const { return loadError_; }
    // The recording's pointer log: empty until eventsLoaded(), which comes with the first build.
    const RecordingEvents& events() const { return *events_; }
    const std::shared_ptr<const RecordingEvents>& sharedEvents() const { return events_; }
    bool eventsLoaded() const { return eventsLoaded_; }
    // Why the reel's pointer log was left out ("events.json is larger than 128 MB"); empty while
    // it was read, or the reel has none (see Project::readEvents).
    const std::string& eventsNotUsed() const { return eventsNotUsed_; }
    const std::optional<QImage>& wallpaper() const { return wallpaper_; }
    // Whether the camera movie was on disk when the reel opened, looked for with the first
    // build; true until then.
    bool cameraMovieThere() const { return cameraMovieThere_; }
    // Source to output time: the composition's own map once one is built, the edit's before.
    const TimeMap& map() const { return map_; }
    // The drawn layers every renderer of this reel shares (preview, Look previews, framing).
    const std::shared_ptr<LayerCache>& layers() const { return layers_; }
    // The preview's canvas in pixels.
    QSize previewSize() const;
    // The renderer the player draws with: one per look, shared by whatever else frames with
    // the reel's look. None before the first composition. Renderers are made off the main
    // thread (a new one smooths the pointer's whole path again); a new look reaches this a
    // moment after the settings, and rendererChanged() tells.
    const std::shared_ptr<const FrameRenderer>& renderer() const { return renderer_; }

    // While paused, the decoded moment behind the frame on screen (see Player::shownSource()):
    // none while playing, or while a seek or a new timeline has not shown its frame yet.
    std::optional<ShownSource> shownSource() const { return player_->shownSource(); }

    // Moves the playhead to source time `seconds`, held to the recording (not a number: 0).
    void seek(double seconds);
    // Plays from the playhead, from the start when it stands at the end; or pauses.
    void togglePlay();
    // The frame-pull timer's work: hands a new frame to the preview and moves the playhead
    // while playing.
    void pullFrame();
    // The settings changed: a new timeline to build, or only a new look for the one playing.
    void followTimeline();
    void followLook();
    // Stops playback, the frame pull and the work still running. Once only.
    void close();

signals:
    void loadErrorChanged();
    // A new composition is in the player: what shows the timeline draws again.
    void compositionChanged();
    // The pointer log and the desktop picture are read, and the camera movie looked for (once,
    // soon after the session starts).
    void eventsChanged();
    // The playhead was moved by hand (a seek), not by playback.
    void sought();
    // The player draws with another renderer (a new look, or the first composition).
    void rendererChanged();
    // A new preview frame for the screen that shows it.
    void frameReady(std::shared_ptr<const QImage> frame);

private:
    const ProjectSettings& settings() const { return edit_.settings(); }
    void setLoadError(std::optional<QString> error);
    void cancelTimer(std::optional<Clock::TimerId>& timer);
    Clock& timers() const { return *services_.clock; }

    void rebuild();
    // What the first build reads besides the movies.
    struct Opening {
        std::shared_ptr<const RecordingEvents> events;
        std::string eventsNotUsed;
        std::optional<QImage> wallpaper;
        bool cameraMovieThere = true;
    };
    void takeOpening(Opening opening);
    void startBuild(std::uint64_t serial);
    void compositionBuilt(std::uint64_t serial, Result<ReelComposition> built,
                          Result<std::shared_ptr<OpenedMovies>> movies, std::shared_ptr<const FrameRenderer> made);
    // Makes the renderer of the settings as they are, off the main thread, one at a time.
    void startLook();
    void lookMade(std::uint64_t serial, std::shared_ptr<const FrameRenderer> made);
    void takeRenderer(std::shared_ptr<const FrameRenderer> made);
    bool isFresh(const std::shared_ptr<const FrameRenderer>& made) const;
    // What a renderer job needs, copied: it runs while the settings change on.
    std::function<std::shared_ptr<const FrameRenderer>(const std::shared_ptr<const RecordingEvents>&,
                                                       const std::optional<QImage>&)>
    rendererMaker() const;
    void schedulePull();

    const Project& project_;
    const ReelEdit& edit_;
    EditorServices services_;

    PlaybackClock clock_;
    std::optional<QString> loadError_;
    std::shared_ptr<const RecordingEvents> events_;
    std::string eventsNotUsed_;
    std::optional<QImage> wallpaper_;
    bool cameraMovieThere_ = true;
    bool eventsLoaded_ = false;
    TimeMap map_;
    std::unique_ptr<Player> player_;
    std::shared_ptr<const ReelComposition> composition_;
    std::shared_ptr<LayerCache> layers_ = std::make_shared<LayerCache>();
    std::shared_ptr<const FrameRenderer> renderer_;
    // Numbers the look requests: a renderer made for an older one is dropped for the newest.
    std::uint64_t lookSerial_ = 0;
    bool lookRunning_ = false;

    std::optional<Clock::TimerId> pullTimer_;
    double nextPullMs_ = 0;
    // A new look for the player, waiting for the end of this turn of the event loop.
    std::optional<Clock::TimerId> swapTimer_;
    // Numbers the composition builds: a build whose number is no longer the newest is dropped.
    std::uint64_t rebuildSerial_ = 0;
    // A build is on its way; a newer request waits for it (see rebuild()).
    bool buildRunning_ = false;
    // The newest build's number, for builds running off the main thread to see they are late.
    std::shared_ptr<std::atomic<std::uint64_t>> latestBuild_ = std::make_shared<std::atomic<std::uint64_t>>(0);
    bool closed_ = false;
};

}  // namespace lumivid
