#pragma once

namespace lumivid {

// Routes FFmpeg's own log into the lumivid.media category, once for the process: errors and
// worse as critical messages, warnings as warnings, information as info, verbose and debug
// lines as debug (FFmpeg's trace level is dropped). QT_LOGGING_RULES then decides what shows,
// as for our own lines: warnings and errors by default. The media layer calls this before its
// first use of FFmpeg; the application may call it earlier. Safe from any thread.
void installFfmpegLogging();

}  // namespace lumivid
