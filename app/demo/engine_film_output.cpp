/*
 * Adapts the engine's movie writer and atomic file writing to the kit's demo film output. The
 * openMovie callback removes any old file at the path, sets up a MovieWriter whose settings scale
 * with the frame size, and wraps it in an EngineFrameSink; the files member is an EngineReelWriter
 * for the event log and other files. A sink takes frames until finish or cancel. Either of these
 * drops its writer, and after that write and finish return an error. A sink dropped without
 * finishing deletes its partial movie.
 */
#include "app/demo/engine_film_output.h"

#include <cstdint>
#include <optional>
#include <system_error>
#include <utility>

#include "core/common/atomic_file.h"
#include "core/common/json_helpers.h"
#include "core/media/movie_writer.h"
#include "core/model/recording_events.h"

namespace lumivid {

namespace {

// Carries both the engine error's message and its cause over into the kit's error type.
pivora::KitError kitErrorOf(const Error& error) {
    return pivora::KitError(QString::fromStdString(error.message), QString::fromStdString(error.cause));
}

class EngineFrameSink : public pivora::DemoFrameSink {
public:
    EngineFrameSink(MovieWriter writer, std::filesystem::path file) : writer_(std::move(writer)), file_(std::move(file)) {}
    // After finish the writer is already gone, so only a sink dropped before finishing removes its
    // file.
    ~EngineFrameSink() override { cancel(); }

    pivora::Status write(const QImage& frame, double seconds) override {
        if (!writer_) return pivora::KitError(QStringLiteral("The film's movie is already closed."));
        auto written = writer_->writeVideo(frame, seconds);
        if (!written) return kitErrorOf(written.error());
        return pivora::success();
    }

    pivora::Status finish() override {
        if (!writer_) return pivora::KitError(QStringLiteral("The film's movie is already closed."));
        auto done = writer_->finish();
        // The writer is dropped even when finishing fails, so a later write or finish is refused,
        // and the destructor's cancel leaves the file where it is.
        writer_.reset();
        if (!done) return kitErrorOf(done.error());
        return pivora::success();
    }

    void cancel() override {
        if (!writer_) return;
        writer_.reset();
        std::error_code ignored;
        // Removes the half-written movie; the error code keeps a missing file from throwing.
        std::filesystem::remove(file_, ignored);
    }

private:
    std::optional<MovieWriter> writer_;
    std::filesystem::path file_;
};

class EngineReelWriter : public pivora::DemoReelWriter {
public:
    pivora::Status writeEvents(const std::filesystem::path& file, double durationSeconds, const std::vector<Row>& cursor,
                               const std::vector<Row>& clicks) override {
        const RecordingEvents events(durationSeconds, rows(cursor), rows(clicks));
        // Indented, as the reel's other files, so a person can read the film's log.
        auto bytes = writeJson(events.toJson(), JsonLayout::pretty);
        if (!bytes) return kitErrorOf(bytes.error());
        return writeFile(file, *bytes);
    }

    pivora::Status writeFile(const std::filesystem::path& file, const std::string& bytes) override {
        auto written = writeFileAtomically(file, bytes);
        if (!written) return kitErrorOf(written.error());
        return pivora::success();
    }

private:
    // Copies the first three entries of each row into the events' own row type, in order; an empty
    // list gives an empty list.
    static std::vector<RecordingEvents::Row> rows(const std::vector<Row>& from) {
        std::vector<RecordingEvents::Row> out;
        out.reserve(from.size());
        for (const auto& row : from) out.push_back({row[0], row[1], row[2]});
        return out;
    }
};

}  // namespace

pivora::DemoFilmOutput engineFilmOutput() {
    pivora::DemoFilmOutput output;
    output.openMovie = [](const std::filesystem::path& file, QSize pixels,
                          int fps) -> pivora::Result<std::unique_ptr<pivora::DemoFrameSink>> {
        MovieWriterSettings settings;
        settings.width = pixels.width();
        settings.height = pixels.height();
        settings.fps = fps;
        // Eight bits a second per pixel, so a 1600 x 1000 frame gets 12,800,000 bits a second.
        settings.bitRate = static_cast<std::int64_t>(settings.width) * settings.height * 8;
        // One key frame every fps frames, which is one a second.
        settings.maxKeyFrameInterval = fps;
        // Frames leave the encoder as they are coded, and it keeps up in real time beside the app.
        settings.maxBFrames = 0;
        settings.encoderPreset = "veryfast";
        settings.index = MovieIndex::atEnd;
        std::error_code ignored;
        std::filesystem::remove(file, ignored);  // the writer replaces it anyway
        auto writer = MovieWriter::create(file, settings);
        if (!writer) return kitErrorOf(writer.error());
        return std::unique_ptr<pivora::DemoFrameSink>(std::make_unique<EngineFrameSink>(std::move(*writer), file));
    };
    output.files = std::make_shared<EngineReelWriter>();
    return output;
}

}  // namespace lumivid
