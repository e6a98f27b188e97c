#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <QPointF>

#include "core/common/error.h"
#include "core/model/project.h"
#include "core/model/project_settings.h"
#include "core/model/recording_events.h"

class QPainter;

namespace lumivid::Synthetic {

// A made-up reel of a fictional task app, "Orbit Tasks": a scripted pointer opens the "New task"
// dialog, types a name, saves it, switches the sidebar to "Projects" and ticks off a task. The
// automation hooks build their fixture reels with it, so it needs no screen, camera or user.
// Every picture and every pointer row is a pure function of time: two reels differ only in
// their creation date and the encoder's bit stream.

inline constexpr int W = 1440;  // frame width in pixels
inline constexpr int H = 900;   // frame height in pixels
inline constexpr int fps = 30;
inline constexpr double duration = 14.0;  // seconds

inline constexpr int camW = 480;  // the presenter's camera picture
inline constexpr int camH = 360;

// One key of the pointer script: where the pointer is at `t` (pixels of the W x H frame, origin
// at the top left) and whether it clicks there.
struct Key {
    double t = 0;
    double x = 0;
    double y = 0;
    bool click = false;

    bool operator==(const Key&) const = default;
};

// The 15 keys in time order; six of them click.
const std::array<Key, 15>& script();

// The pointer at `t` seconds: eased from key to key, with a small hand tremor; still before the
// first key and from the last one on.
QPointF cursor(double t);

// The pointer log of the script: a row every 1/60 s and the six clicks at the keys' own places.
RecordingEvents events();

// Paints the app at `t` seconds on a W x H picture, top-left origin. Texts need a
// QGuiApplication; without one they are left out (the shapes are still drawn).
void drawApp(QPainter& painter, double t);
// Paints the presenter's camera picture at `t` seconds on a camW x camH picture.
void drawCam(QPainter& painter, double t);

using FramePainter = std::function<void(QPainter& painter, double timeSeconds)>;

// A silent H.264 movie of w x h pixels, `durationSeconds` long at `framesPerSecond`, each frame
// painted by `draw` at its own time (frame i at i / fps). Replaces a file at `path`. Blocks until
// the file is complete; on failure the unfinished file is removed.
Status writeMovie(const std::filesystem::path& path, int w, int h, double durationSeconds, int framesPerSecond,
                  const FramePainter& draw);

enum class Camera { without, with };

// Writes a complete reel into `folder` (created with its parents when missing): raw.mov,
// camera.mov when asked for, events.json and project.json. `settings` are stored unchanged when
// given; otherwise the defaults with automatic zooms at level 2.0 over the six clicks.
// Blocks while the movies encode (several seconds): call it away from the UI thread.
// Any failure, the project file included, is returned; files already written stay.
Result<Project> makeProject(const std::filesystem::path& folder, const std::string& name, Camera camera,
                            std::chrono::system_clock::time_point created,
                            const std::optional<ProjectSettings>& settings = std::nullopt);

}  // namespace lumivid::Synthetic
