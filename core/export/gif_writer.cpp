#include "core/export/gif_writer.h"

#include <algorithm>
#include <cmath>

#include "core/composition/composition_frame_source.h"
#include "core/composition/reel_compositor.h"
#include "core/export/gif_file.h"
#include "core/export/gif_quantizer.h"
#include "core/media/movie_limits.h"

namespace lumivid {

namespace {

struct GifFrame {
    CompositionPictures pictures;
    QImage drawn;
    QImage preview;
    IndexedPicture indexed;
};

// Screen recordings hold still most of the time: a frame only needs what changed since the
// frame before. Marks the pixels whose drawn colour is the same as in `previous` with the
// palette's free index (they stay as shown) and gives the rectangle around those that
// changed; a frame without change still needs one pixel. `previous` then becomes `drawn`.
QRect markUnchanged(const QImage& drawn, QImage& previous, IndexedPicture& indexed) {
    const int width = drawn.width();
    const int height = drawn.height();
    if (previous.size() != drawn.size() || previous.format() != drawn.format()) {
        previous = drawn.copy();
        return QRect(0, 0, width, height);
    }
    int left = width;
    int right = -1;
    int top = height;
    int bottom = -1;
    for (int y = 0; y < height; ++y) {
        const auto* now = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        auto* before = reinterpret_cast<QRgb*>(previous.scanLine(y));
        std::uint8_t* indices = indexed.pixels.data() + static_cast<std::ptrdiff_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            if (now[x] == before[x]) {
                indices[x] = GifQuantizer::kUnchangedIndex;
            } else {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                before[x] = now[x];
            }
        }
    }
    if (right < 0) return QRect(0, 0, 1, 1);
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

std::int64_t centisecondsAt(std::int64_t frames, int fps) {
    return std::llround(static_cast<double>(frames) * 100.0 / fps);
}

}  // namespace

int GifWriter::delayCentiseconds(int index, int fps) {
    return static_cast<int>(centisecondsAt(index + 1, fps) - centisecondsAt(index, fps));
}

Status GifWriter::write(const ExportJob& job) {
    auto source = CompositionFrameSource::open(job.composition, job.renderer->sourceSize());
    // The recording was readable enough to build the composition but cannot be decoded.
    if (!source) {
        // A movie refused for its size says so; any other reason reads as the recording's.
        if (isMovieTooLarge(source.error())) return source.error();
        return Exporter::Failure::make(Exporter::Failure::kCouldNotRead, source.error());
    }
    auto file = GifFile::create(job.path, job.canvas);
    if (!file) return file.error();
    const FrameRenderer& renderer = *job.renderer;
    QImage previous;  // the last frame as drawn, which the screen shows under the next one

    Status piped = FramePipeline<GifFrame>::run(
        job.total, job.limits, job.cancel,
        [&](int index, GifFrame& frame) -> Status {
            auto pictures = source->picturesAt(job.frameSeconds(index));
            if (!pictures) return pictures.error();
            job.watch.observe(job.frameSeconds(index), 1.0 / job.fps, *pictures);
            frame.pictures = std::move(*pictures);
            return success();
        },
        [&](int index, GifFrame& frame) -> Status {
            if (frame.drawn.size() != job.canvas) {
                frame.drawn = QImage(job.canvas, QImage::Format_ARGB32_Premultiplied);
            }
            ReelCompositor::draw(renderer, frame.pictures, frame.drawn);
            frame.pictures = CompositionPictures{};
            frame.preview = job.onFrame && sendsPreview(index) ? Exporter::previewImage(frame.drawn) : QImage();
            return GifQuantizer::quantize(frame.drawn, frame.indexed);
        },
        [&](int index, GifFrame& frame) -> Status {
            const bool first = previous.isNull();
            const QRect area = markUnchanged(frame.drawn, previous, frame.indexed);
            const auto keep = first ? std::nullopt : std::optional<int>(GifQuantizer::kUnchangedIndex);
            if (auto added = file->addFrame(frame.indexed, area, keep, delayCentiseconds(index, job.fps)); !added) {
                return added;
            }
            const int written = index + 1;
            if (job.onFrame && !frame.preview.isNull()) {
                job.onFrame(ExportFrame{frame.preview, written, job.total});
                frame.preview = QImage();
            }
            job.progress(std::min(static_cast<double>(written) / job.total, 0.99));
            return success();
        });
    if (!piped) return piped;
    // A GIF without a single frame is no animation at all; it must not pass as a success.
    if (file->framesWritten() == 0) {
        return Exporter::Failure::make(Exporter::Failure::kCouldNotFinishGif);
    }
    return file->finish();
}

}  // namespace lumivid
