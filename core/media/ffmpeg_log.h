#pragma once

namespace lumivid {

// Routes FFmpeg's own log into the lumivid.media category, once for the process: errors and
// worse as critical messages, warnings as warnings, information as info, verbose and debug
// lines as debug (FFmpeg's trace level is dropped). QT_LOGGING_RULES then decides what shows,
// as for our own lines: warnings and errors by default. The media layer calls this before its
// first use of FFmpeg; the application may call it earlier. Safe from any thread.
void installFfmpegLogging();

// While one lives, FFmpeg's complaint that it could not find a stream's parameters is not
// logged from this thread: for a reading of the stream information that leaves the pixel format
// to the decoder on purpose (see openMovieInput).
class FfmpegMissingParametersHush {
public:
    FfmpegMissingParametersHush();
    ~FfmpegMissingParametersHush();
    FfmpegMissingParametersHush(const FfmpegMissingParametersHush&) = delete;
    FfmpegMissingParametersHush& operator=(const FfmpegMissingParametersHush&) = delete;
};

}  // namespace lumivid
