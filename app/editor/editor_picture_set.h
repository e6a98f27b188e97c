#pragma once

#include <QImage>
#include <QObject>
#include <QRectF>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/editor/editor_services.h"
#include "app/editor/preview_session.h"
#include "app/editor/reel_edit.h"
#include "app/polish/clock.h"
#include "core/model/project.h"
#include "core/shots/shot.h"

namespace lumivid {

// The pictures the editor shows besides the preview: the storyboard's thumbnails, the Look
// previews of the paused playhead and the part of the recording each zoom shot frames. They
// are made off the main thread from what the reel's edit and the preview session hold; this
// keeps them and says when new ones arrive. Main thread only.
class EditorPictureSet : public QObject {
    Q_OBJECT

public:
    // `project`, `edit` and `session` outlive the pictures (all are their owner's).
    EditorPictureSet(const Project& project, const ReelEdit& edit, const PreviewSession& session,
                 const EditorServices& services, QObject* parent = nullptr);
    ~EditorPictureSet() override;
    EditorPictureSet(const EditorPictureSet&) = delete;
    EditorPictureSet& operator=(const EditorPictureSet&) = delete;

    // Storyboard thumbnails by quarter second of source time (key k is k × 0.25 s).
    const std::map<int, QImage>& thumbs() const { return thumbs_; }
    // The thumbnail for source time `seconds`: its own key's, else the nearest key's; a null
    // picture while there is none.
    QImage thumb(double seconds) const;
    // Look previews by Look name.
    const std::map<std::string, QImage>& lookThumbs() const { return lookThumbs_; }
    // The part of the recording a zoom shot shows, in fractions of the recorded frame from its
    // top-left corner; none for a shot that does not zoom.
    std::optional<QRectF> framing(const Shot& shot) const;

    // The shot list is another: the new shots' thumbnails are asked for.
    void followShots();
    // Asks for the Look previews of the playhead after `delaySeconds`, in place of any request
    // still waiting. Nothing while playing: the pause that ends it asks again.
    void refreshLooks(double delaySeconds);
    // Stops the work still running and drops what it would bring. Once only.
    void close();

signals:
    void thumbsChanged();
    void lookThumbsChanged();

private:
    void pumpThumbs();
    void receiveThumbs(std::map<int, QImage> made);
    // `waited`: the request waited for the preview's picture once already (see below).
    void renderLooks(std::uint64_t serial, const EditorPictures::LookPreviewRequest& request, bool waited = false);
    void renderLooksWaiting();
    void receiveLooks(std::uint64_t serial, std::map<std::string, QImage> previews);
    Clock& timers() const { return *services_.clock; }

    const Project& project_;
    const ReelEdit& edit_;
    const PreviewSession& session_;
    EditorServices services_;

    std::map<int, QImage> thumbs_;
    std::map<std::string, QImage> lookThumbs_;

    std::vector<int> thumbQueue_;
    std::set<int> thumbsInFlight_;
    bool thumbLoading_ = false;
    // Tells a running thumbnail batch, or Look previews being drawn, that nobody wants them any
    // more.
    std::shared_ptr<std::atomic<bool>> stopPictures_ = std::make_shared<std::atomic<bool>>(false);

    // Numbers the Look-preview requests: a request made since supersedes an earlier one.
    std::uint64_t lookSerial_ = 0;
    std::optional<Clock::TimerId> lookTimer_;
    // A giant recording's Look previews wait for the preview's picture of their moment rather
    // than decode a full-size picture of their own beside the preview's decoder (hundreds of
    // megabytes); the request waits here until the preview shows a frame, fails to open, or
    // keeps showing nothing too long.
    std::optional<std::pair<std::uint64_t, EditorPictures::LookPreviewRequest>> looksWaiting_;
    std::optional<Clock::TimerId> looksWaitTimer_;
    bool closed_ = false;
};

}  // namespace lumivid
