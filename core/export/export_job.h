#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <QSize>

#include "core/composition/reel_composition.h"
#include "core/export/exporter.h"
#include "core/export/picture_watch.h"
#include "core/pipeline/frame_pipeline.h"
#include "core/render/frame_renderer.h"

namespace lumivid {

// Everything a file writer needs for one render, prepared by Exporter::exportReel.
struct ExportJob {
    const ReelComposition& composition;
    std::shared_ptr<const FrameRenderer> renderer;
    QSize canvas;
    int fps = 0;
    int total = 0;               // output frames
    std::filesystem::path path;  // where to write (the hidden partial file)
    const ExportCancel& cancel;
    const ExportFrameCallback& onFrame;  // may be empty
    const ExportProgressCallback& progress;
    PipelineLimits limits;
    // Takes every frame's recording picture as it is decoded, in order.
    PictureWatch& watch;
    // Set by a writer whose movie leaves out sound the recording has (it could not be read):
    // what the user should know of it, in their words. The movie is made all the same.
    std::string& soundNote;

    double frameSeconds(int index) const { return static_cast<double>(index) / fps; }
};

}  // namespace lumivid
