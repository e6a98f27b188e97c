#pragma once

#include <optional>
#include <string>

#include <QSize>
#include <QSizeF>

#include "core/export/export_format.h"
#include "core/model/choices.h"
#include "core/model/project_settings.h"
#include "core/render/frame_renderer.h"

namespace lumivid {

// What one render produces. The fields of the format not chosen are carried along unchanged
// (the render sheet keeps both sets while the user switches) and ignored by the export.
struct ExportOptions {
    ExportFormat format = ExportFormat::mp4;
    int shortSide = 1080;               // MP4: pixels of the canvas's shorter side
    int fps = 60;                       // MP4: frames per second
    int gifWidth = 640;                 // GIF: pixels of the canvas's longer side (the height of a tall one)
    int gifFPS = 15;                    // GIF: frames per second
    std::optional<AspectRatio> aspect;  // this render's canvas shape; none keeps the reel's
    FillMode fill = FillMode::fit;

    bool operator==(const ExportOptions&) const = default;

    // Shown while rendering: "1080p · 60 fps", "4K · 30 fps", "640 px · 15 fps".
    std::string label() const;
    // fps for an MP4, gifFPS for a GIF.
    int frameRate() const;
    // The canvas of the file in pixels for a recording of `source` pixels.
    QSize outputSize(const ProjectSettings& settings, QSizeF source) const;
};

}  // namespace lumivid
