#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QImage>

#include "core/common/error.h"
#include "core/export/export_cancel.h"
#include "core/export/export_frame.h"
#include "core/export/export_options.h"
#include "core/model/project.h"
#include "core/model/project_settings.h"
#include "core/model/rendered_movie.h"

namespace lumivid {

using ExportFrameCallback = std::function<void(const ExportFrame&)>;
using ExportProgressCallback = std::function<void(double fraction)>;

// Renders a reel into a finished MP4 or GIF file. Builds the same composition the editor
// plays and draws every frame with the same renderer, through a pipeline that keeps every core
// busy: one thread decodes in order, a pool of threads draws, and the encoder takes the frames
// in order on the calling thread.
class Exporter {
public:
    Exporter() = delete;

    // The failures a user may see, each the whole message.
    struct Failure {
        static constexpr std::string_view kNothingLeft =
            "Nothing is left to export — the whole recording is cut or trimmed away.";
        static constexpr std::string_view kTooFast =
            "Nothing is left to export — the speed changes play what is kept in less than a frame.";
        static constexpr std::string_view kCouldNotRead = "Couldn’t read the recording.";
        static constexpr std::string_view kCouldNotStartReading = "Couldn’t start reading.";
        static constexpr std::string_view kCouldNotStartWriting = "Couldn’t start writing.";
        static constexpr std::string_view kReadingFailed = "Reading failed.";
        static constexpr std::string_view kWritingFailed = "Writing failed.";
        static constexpr std::string_view kCouldNotCreateGif = "Couldn’t create the GIF file.";
        static constexpr std::string_view kCouldNotFinishGif = "Couldn’t finish the GIF.";
        // Not failures: what a finished MP4 says of the recording's sound it could not use.
        static constexpr std::string_view kSoundTrackEmpty =
            "The recording’s sound track holds no sound, so the movie has none.";
        static constexpr std::string_view kSoundUnreadable =
            "The recording’s sound couldn’t be read, so the movie has no sound.";

        static Error make(std::string_view message) { return Error{ErrorDomain::exporting, std::string(message)}; }
        // `message`, with the error underneath as its cause.
        static Error make(std::string_view message, const Error& underneath) {
            return make(message).because(underneath);
        }
        static bool is(const Error& error) { return error.domain == ErrorDomain::exporting; }
    };

    // Where a render that must not replace what it did not make puts its finished file: at
    // `to`, or, when that is taken by the time the file is complete, under the next free number
    // beside it (MovieNames::place). A movie of `ownMovies` is replaced while it is unchanged.
    struct Placing {
        std::vector<RenderedMovie> ownMovies;  // the reel's own, to replace
        std::filesystem::path reelFolder;      // the folder of the reel, which tells them
        std::filesystem::path placed;          // set by the export: where the file went
    };

    // Blocks until the file at `to` is complete, then reports progress 1.0 once and succeeds.
    // `settings` are the ones to draw (the editor's current ones, not necessarily the saved
    // ones); `options.aspect`, when set, overrides their canvas shape. `wallpaper` is the
    // desktop picture for a wallpaper backdrop. `onFrame` gets occasional previews (none are
    // made without it); `progress` gets the fraction done, rising, at most 0.99 until the file
    // is complete. Both are called on the export's threads, never hopping to a UI thread.
    //
    // The file is written beside `to` under a hidden name and takes the place of an older file
    // at `to` only once complete: a failure or a stop leaves no new file and the old one as it
    // was; with `placing` given, an older file takes its place only when it is one of the reel's
    // own (see Placing). A stop (cancel set) fails with cancellationError(). Missing folders are
    // created. A failure's message names `to`, never the hidden file.
    // A recording that stops giving pictures before its end, or whose damage loses more than
    // PictureWatch::kMostLostSeconds of them (frozen, or shown damaged), fails the render (no
    // file is left); a shorter loss finishes it, and `note`, when given, says where and for how
    // long the picture froze or was damaged (else it is left empty). A recording whose sound
    // track holds no sound, or whose sound cannot be read, makes an MP4 without (that) sound,
    // and the note says so too.
    // Refused before anything is read or written: a target that is one of the reel's own
    // files (by identity: a link or another name of the same file counts), and a reel whose
    // stated picture size is not a recording's. A camera the settings do not show is never
    // opened.
    static Status exportReel(const Project& project, const ProjectSettings& settings, const ExportOptions& options,
                             const std::filesystem::path& to, std::optional<QImage> wallpaper,
                             const ExportCancel& cancel, const ExportFrameCallback& onFrame,
                             const ExportProgressCallback& progress, std::string* note = nullptr,
                             Placing* placing = nullptr);

    // What exportReel refuses first: `to` is one of the reel's own files, by identity. A render
    // that looks for a free name beside a taken one asks this of the name it was given, so that
    // such a target is refused, never turned into a movie beside the reel's file.
    static Status targetApart(const Project& project, const std::filesystem::path& to);

    // The preview of an output frame: scaled down (never up) to at most 640 pixels on its
    // longer side.
    static QImage previewImage(const QImage& frame);

    // Frames a file of `durationSeconds` holds at `fps`: every started frame, at least one.
    static int frameTotal(double durationSeconds, int fps);

private:
    // exportReel's work; exportReel adds the log line of a failure.
    static Status exportSteps(const Project& project, const ProjectSettings& settings, const ExportOptions& options,
                              const std::filesystem::path& to, std::optional<QImage> wallpaper,
                              const ExportCancel& cancel, const ExportFrameCallback& onFrame,
                              const ExportProgressCallback& progress, std::string* note, Placing* placing);
};

}  // namespace lumivid
