#include "core/synthetic/synthetic.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>
#include <utility>

#include <QGuiApplication>

#include "core/model/auto_zoom.h"
#include "core/model/project_info.h"

namespace lumivid::Synthetic {

namespace {

namespace fs = std::filesystem;

constexpr double kAutoZoomLevel = 2.0;
constexpr double kCursorRowSeconds = 1.0 / 60.0;

Error fileError(const std::string& what, const fs::path& path, const std::string& reason) {
    return Error{SyntheticCode::writeFailed, what + " " + path.string() + ".", reason};
}

// Compact JSON as the recorder writes it; a plain write is enough for a fixture nobody else
// reads while it is being made.
Status writeEvents(const RecordingEvents& log, const fs::path& path) {
    const auto bytes = log.encodeFile();
    if (!bytes) return Error{SyntheticCode::encodeFailed, "The pointer log could not be encoded."};
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return fileError("Could not create", path, std::strerror(errno));
    out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    out.close();
    if (!out) return fileError("Could not write", path, std::strerror(errno));
    return success();
}

}  // namespace

const std::array<Key, 15>& script() {
    static const std::array<Key, 15> keys{{
        {0.0, 720, 520, false},    // rests mid-screen
        {1.6, 1302, 112, false},   // onto "+  New task"
        {2.0, 1302, 112, true},    // clicks it
        {3.1, 650, 392, false},    // onto the dialog's name field
        {3.4, 650, 392, true},     // clicks into the field
        {4.9, 820, 586, false},    // onto "Save task"
        {5.3, 820, 586, true},     // clicks it
        {6.6, 980, 700, false},    // drifts down
        {8.0, 128, 216, false},    // onto the sidebar's "Projects" row
        {8.4, 128, 216, true},     // clicks it
        {9.8, 760, 520, false},    // onto the fourth card
        {10.2, 760, 520, true},    // ticks it
        {10.9, 900, 520, true},    // a click that changes nothing on screen
        {12.5, 1100, 760, false},  // drifts away
        {14.0, 1180, 780, false},  // comes to rest
    }};
    return keys;
}

QPointF cursor(double t) {
    const auto& keys = script();
    const Key& last = keys.back();
    if (last.t <= t) return {last.x, last.y};
    // The last key at or before t, looking back from the second-to-last one.
    int index = static_cast<int>(keys.size()) - 2;
    while (index >= 0 && keys[static_cast<std::size_t>(index)].t > t) --index;
    // Before the first key (or a time that is not a number) the pointer has not moved yet.
    if (index < 0) return {keys.front().x, keys.front().y};
    const Key& a = keys[static_cast<std::size_t>(index)];
    const Key& b = keys[static_cast<std::size_t>(index) + 1];
    const double p = (t - a.t) / (b.t - a.t);
    const double eased = p < 0.5 ? 4 * p * p * p : 1 - std::pow(2 - 2 * p, 3) / 2;
    // A hand never holds perfectly still; the tremor keeps resting stretches alive.
    const double tremor = 3 * std::sin(7.3 * t) + 2 * std::sin(3.1 * t);
    return {a.x + (b.x - a.x) * eased + tremor, a.y + (b.y - a.y) * eased + 0.6 * tremor};
}

RecordingEvents events() {
    std::vector<RecordingEvents::Row> rows;
    rows.reserve(840);
    // A running sum, as a sampler clock would add its ticks: it passes 14.0 by a hair at the
    // 840th step, so the log ends just before the movie's last moment.
    for (double t = 0.0; t <= duration; t += kCursorRowSeconds) {
        const QPointF p = cursor(t);
        rows.push_back({t, p.x() / W, p.y() / H});
    }
    std::vector<RecordingEvents::Row> clicks;
    for (const Key& key : script()) {
        if (key.click) clicks.push_back({key.t, key.x / W, key.y / H});
    }
    return RecordingEvents(duration, std::move(rows), std::move(clicks));
}

Result<Project> makeProject(const std::filesystem::path& folder, const std::string& name, Camera camera,
                            std::chrono::system_clock::time_point created,
                            const std::optional<ProjectSettings>& settings) {
    // Without an application object the texts would be missing from every frame: a reel that
    // looks made but is not the one described.
    if (qGuiApp == nullptr) {
        return Error{SyntheticCode::needsGui, "The synthetic recording draws text and needs a QGuiApplication."};
    }
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return fileError("Could not create the folder", folder, error.message());

    Project project(folder, ProjectInfo{});
    if (auto made = writeMovie(project.rawURL(), W, H, duration, fps, drawApp); !made) {
        return made.error();
    }
    if (camera == Camera::with) {
        if (auto made = writeMovie(project.cameraURL(), camW, camH, duration, fps, drawCam); !made) {
            return made.error();
        }
    }
    const RecordingEvents log = events();
    if (auto written = writeEvents(log, project.eventsURL()); !written) return written.error();

    ProjectInfo& info = project.info();
    info.name = name;
    info.created = created;
    info.duration = duration;
    info.width = W;
    info.height = H;
    info.hasCamera = camera == Camera::with;
    info.cameraOffset = 0.0;
    info.hasAudio = false;
    if (settings) {
        info.settings = *settings;
    } else {
        info.settings = ProjectSettings{};
        info.settings.zooms = AutoZoom::segments(log.clicks, duration, kAutoZoomLevel);
    }
    // A reel without its project file is not a reel the library can open: the caller must hear.
    if (!project.save()) {
        return fileError("Could not write the project file", project.infoURL(), "encoding or writing failed");
    }
    return project;
}

}  // namespace lumivid::Synthetic
