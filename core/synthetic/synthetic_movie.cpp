#include <system_error>

#include <QImage>
#include <QPainter>

#include "core/media/movie_writer.h"
#include "core/synthetic/synthetic.h"

namespace lumivid::Synthetic {

namespace {

namespace fs = std::filesystem;

// An unfinished movie is unreadable; leaving it would make the folder look like a reel.
void removeRegularFile(const fs::path& path) {
    std::error_code ignored;
    if (fs::is_regular_file(fs::symlink_status(path, ignored))) fs::remove(path, ignored);
}

}  // namespace

Status writeMovie(const std::filesystem::path& path, int w, int h, double durationSeconds, int framesPerSecond,
                  const FramePainter& draw) {
    if (w <= 0 || h <= 0 || framesPerSecond <= 0 || !(durationSeconds >= 0) || !draw) {
        return Error{SyntheticCode::badRequest, "A movie needs a size, a frame rate and a painter."};
    }
    removeRegularFile(path);

    MovieWriterSettings settings;
    settings.width = w;
    settings.height = h;
    settings.fps = framesPerSecond;
    // Six bits a pixel a second keeps the drawn edges and small texts crisp at a fixture's size.
    settings.bitRate = static_cast<std::int64_t>(w) * h * 6;
    settings.codec = VideoCodec::h264;
    // A recording is written once and read locally; the index at the end saves a rewrite.
    settings.index = MovieIndex::atEnd;
    auto writer = MovieWriter::create(path, settings);
    if (!writer) return writer.error();

    QImage frame(w, h, QImage::Format_ARGB32_Premultiplied);
    if (frame.isNull()) {
        removeRegularFile(path);
        return Error{SyntheticCode::badRequest, "No memory for a frame of the synthetic movie."};
    }
    const int frames = static_cast<int>(framesPerSecond * durationSeconds);
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / framesPerSecond;
        // The painters cover the whole picture, but a frame must never carry the last one's
        // pixels where one does not.
        frame.fill(Qt::black);
        {
            QPainter painter(&frame);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            draw(painter, t);
        }
        if (auto written = writer->writeVideo(frame, t); !written) {
            removeRegularFile(path);
            return written.error();
        }
    }
    if (auto finished = writer->finish(); !finished) {
        removeRegularFile(path);
        return finished.error();
    }
    return success();
}

}  // namespace lumivid::Synthetic
