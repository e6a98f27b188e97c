#pragma once

#include "core/common/error.h"
#include "core/export/export_job.h"

namespace lumivid {

// Writes a render as a looping animated GIF without sound. Frames are drawn and quantised on
// the pipeline's workers and written one by one in order, so only the frames in flight are
// held however long the reel.
class GifWriter {
public:
    GifWriter() = delete;

    // GIF delays are whole centiseconds: frame `index` gets the rounding remainder of the ones
    // before it carried over, so every stretch of frames lasts as long as it should (at 15
    // frames a second: 7, 6, 7, 7, 6, 7 ... and 150 frames make exactly 10 s).
    static int delayCentiseconds(int index, int fps);

    // Every third frame (the 1st, 4th, 7th ...) sends a preview.
    static bool sendsPreview(int index) { return index % 3 == 0; }

    static Status write(const ExportJob& job);
};

}  // namespace lumivid
