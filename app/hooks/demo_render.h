#pragma once

#include <functional>
#include <string>

#include "app/hooks/launch_hooks.h"
#include "core/export/export_cancel.h"

namespace lumivid {

// The LUMIVID_RENDER hook: renders one existing reel to an MP4 without any window, in a fixed
// presentation style (a gradient backdrop, a tighter frame, a slightly smaller pointer, zoom
// shots derived afresh from the clicks, no camera bubble), records the movie in the reel's
// project file once it is made (its entry among the reel's movies and nothing else, into the
// file as it is then: the style is the movie's alone, and whatever the editor or another
// program saved in the reel meanwhile stays; a failed render leaves the reel as it was), prints
// one result line and ends the process with status 0 or 1 — so scripts can use it; 2 with a
// "✗" line when the movie is made but the picture freezes or is damaged briefly where the
// recording is, or the clicks were not used (the pointer log too large, unreadable or
// damaged), or the reel could not record the movie. The reel's folder is held for the whole
// render (HeldReel): a movie meant for it, and the record, go there even when it is renamed
// meanwhile, and the record goes only into the file read. A write that fails
// says so in the Render sheet's words (WriteFailure), naming the output and its folder. A file
// at the output that another reel rendered stays: the movie goes beside it under the next free
// number, and the line names it; SIGINT, SIGTERM or SIGHUP stop it as the Stop button would,
// with the signal's status (128 + its number). The environment it reads is RenderRequest's.
class DemoRender {
public:
    DemoRender() = delete;

    // Runs the render away from the main thread, then ends the application with its status.
    // `folder` is the variable's bytes as they are: a folder name need not be valid UTF-8.
    static void run(std::string folder);

    // The render itself: blocks until the file is written or the render failed, prints the
    // result line and gives the exit status. Never touches an interface object.
    static int render(const std::string& folder, const EnvironmentLookup& environment);
    // The same, stopped through `cancel`; `stopSignal` tells the signal that asked for the
    // stop (0 for none), which decides the line and the status of a stopped render.
    static int render(const std::string& folder, const EnvironmentLookup& environment, const ExportCancel& cancel,
                      const std::function<int()>& stopSignal);
};

}  // namespace lumivid
