#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/hooks/launch_hooks.h"
#include "core/common/error.h"
#include "core/export/export_format.h"
#include "core/model/choices.h"
#include "core/model/project_settings.h"
#include "core/model/segments.h"
#include "core/render/frame_renderer.h"

namespace lumivid {

// What the headless render is asked to do, read once from the environment:
//   LUMIVID_RENDER_OUT       the output file, used as given (default: the reel's rendered.mp4)
//   LUMIVID_RENDER_GRADIENT  backdrop gradient index, a whole number with an optional sign,
//                            held inside the table of gradients
//   LUMIVID_RENDER_ASPECT    "square"/"1:1", "vertical"/"tall"/"9:16", anything else wide
//   LUMIVID_RENDER_ZOOM      zoom level of the derived zoom shots, a number of at least 1,
//                            held at the editor's strongest zoom
// Unusable values fall back to the defaults instead of failing: a script that gets one detail
// wrong still gets its movie.
struct RenderRequest {
    static constexpr double kDefaultZoomLevel = 1.6;
    // The strongest zoom the editor's framing slider offers.
    static constexpr double kMostZoomLevel = 3.5;

    std::string folder;                 // the reel folder, as passed
    std::optional<std::string> output;  // LUMIVID_RENDER_OUT when present, even empty
    int gradientIndex = 0;
    AspectRatio aspect = AspectRatio::wide;
    FillMode fill = FillMode::fit;
    double zoomLevel = kDefaultZoomLevel;

    static RenderRequest read(std::string folder, const EnvironmentLookup& environment);

    // The file to write: the output text unchanged, else the reel folder's "rendered.mp4".
    std::filesystem::path outputPath() const;
    // A looping GIF for an output named ".gif" (in any case), else an MP4: a file named as a
    // GIF that held an MP4 would open nowhere that expects a GIF.
    ExportFormat format() const;
    // Refuses an empty folder text: it would render whatever reel the shell stands in.
    Status checkFolder() const;
    // The settings the movie is drawn with: the reel's, in the fixed presentation style (a
    // gradient backdrop, a tighter frame, a slightly smaller pointer with click ripples, no
    // camera bubble) on the canvas asked for, with `zooms` as its zoom shots. Its trims, cuts
    // and speeds stay the reel's.
    ProjectSettings presentation(ProjectSettings reel, std::vector<ZoomSegment> zooms) const;
    // Refuses an output that could not be the movie: an empty text, a path that names a folder,
    // or anything already there that is not a regular file (the render replaces what it finds
    // at its target, and must never replace a folder, a link or a device). The message says why.
    Status checkOutput() const;
};

// A whole decimal number with an optional leading "+" or "-", nothing else around it; none
// otherwise. Numbers beyond int's range are held at its ends (the renderer clamps the index
// into its table of gradients anyway).
std::optional<int> parseWholeNumber(std::string_view text);
// A decimal (or "0x" hexadecimal) floating-point number with an optional sign, the whole text;
// "inf" and "nan" parse too. No white space is allowed anywhere.
std::optional<double> parseDecimal(std::string_view text);

// The canvas of a shape word, compared lower-cased: square and tall fill the canvas with the
// recording, the wide default frames it on the backdrop.
struct CanvasShape {
    AspectRatio aspect = AspectRatio::wide;
    FillMode fill = FillMode::fit;

    bool operator==(const CanvasShape&) const = default;
};
CanvasShape canvasShapeFromWord(const std::optional<std::string>& word);

// The zoom level from its text: a finite number of at least 1, else 1.6; held at 3.5 at most.
double zoomLevelFromText(const std::optional<std::string>& text);
// The gradient index from its text (0 when unusable), held inside the table of gradients.
int gradientIndexFromText(const std::optional<std::string>& text);

}  // namespace lumivid
