#pragma once

#include "core/common/error.h"
#include "core/export/export_job.h"
#include "core/media/movie_writer.h"

namespace lumivid {

// Writes a render as an MPEG-4 file: H.264 High at the canvas size and frame rate, an average
// bit rate of width x height x fps x 0.11 (at least 4 Mbit/s), a key frame at least every two
// seconds, BT.709 colour tags; AAC stereo at 48 kHz and 160 kbit/s when the reel has sound.
class Mp4Writer {
public:
    Mp4Writer() = delete;

    // The encoder settings for a canvas, frame rate and sound.
    static MovieWriterSettings settingsFor(QSize canvas, int fps, SoundTrack sound);

    // Previews every max(fps / 6, 1) frames: about six a second.
    static int previewInterval(int fps);

    static Status write(const ExportJob& job);
};

}  // namespace lumivid
