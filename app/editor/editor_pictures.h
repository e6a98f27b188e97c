#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "core/model/project.h"
#include "core/model/project_settings.h"
#include "core/model/recording_events.h"
#include "core/playback/shown_source.h"
#include "core/render/layer_cache.h"
#include "core/shots/shot.h"

// The pictures the editor makes off the main thread: the storyboard's thumbnails (plain frames
// of the recording) and the Look previews (the frame under the playhead finished with every
// Look). Each function runs on any thread and takes copies of all it reads.
namespace lumivid::EditorPictures {

// Thumbnails are kept under quarter seconds of source time: key k stands for k × 0.25 s.
int thumbKey(double seconds);
// The key of a shot's thumbnail: its middle, but at least 0.8 s into it and at most 0.05 s
// before its end (the end wins for short shots).
int shotThumbKey(const Shot& shot);
// Keys spread evenly over the recording for the first look at the storyboard: twelve, or one
// for each started second of a shorter recording.
std::vector<int> gridKeys(double duration);

// One batch of thumbnails to make.
struct ThumbnailBatch {
    Project project;
    std::vector<int> keys;
    double duration = 0;
    // Set when nobody wants the batch any more: it stops at the next key.
    std::shared_ptr<const std::atomic<bool>> stop;
};

// The longest side of a storyboard thumbnail.
inline constexpr int kThumbnailMaxSide = 400;

// Opens the recording once and reads the keys in ascending order, each at most 400 × 400; a
// key whose picture cannot be read is left out. A stop is heard between any two packets read.
std::map<int, QImage> makeThumbnails(const ThumbnailBatch& batch);

// The Look previews of one moment.
struct LookPreviewRequest {
    Project project;
    ProjectSettings settings;
    std::shared_ptr<const RecordingEvents> events;
    double time = 0;  // source seconds
    std::optional<QImage> wallpaper;
    // Shared by the Looks' renderers, so the layers they have in common are drawn once.
    std::shared_ptr<LayerCache> layers;
    // Set when nobody wants the previews any more: no further Look is drawn, and a moment still
    // being decoded stops before its next packet.
    std::shared_ptr<const std::atomic<bool>> stop = nullptr;
    // The decoded moment behind the paused preview's frame at `time`, when the player has it:
    // the previews are drawn from it instead of decoding the moment again.
    std::optional<ShownSource> shown = std::nullopt;
};

// The longest side of the frame decoded for the previews, and of each preview.
inline constexpr int kLookFrameMaxSide = 900;
inline constexpr int kLookPreviewLongSide = 420;

// Decodes the moment once (or takes the shown one) and draws it with each built-in Look over the
// reel's own aspect, pointer, camera and zooms, keyed by the Look's name. Empty when the moment
// cannot be read; a Look that cannot be drawn is left out.
std::map<std::string, QImage> renderLookPreviews(const LookPreviewRequest& request);

}  // namespace lumivid::EditorPictures
