#include "core/export/mp4_writer.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/common/log.h"
#include "core/composition/composition_frame_source.h"
#include "core/composition/composition_sound.h"
#include "core/composition/reel_compositor.h"
#include "core/media/movie_limits.h"
#include "core/model/time_format.h"

namespace lumivid {

namespace {

// The x264 speed preset of exports. See bench/README.md for what it costs against quality.
constexpr const char* kEncoderPreset = "medium";
constexpr int kSoundBitRate = 160000;

struct MovieFrame {
    CompositionPictures pictures;
    QImage drawn;
    QImage preview;  // made only for the frames that send one
};

}  // namespace

MovieWriterSettings Mp4Writer::settingsFor(QSize canvas, int fps, SoundTrack sound) {
    MovieWriterSettings settings;
    settings.width = canvas.width();
    settings.height = canvas.height();
    settings.fps = fps;
    settings.bitRate = MovieWriterSettings::exportBitRate(canvas.width(), canvas.height(), fps);
    settings.maxKeyFrameInterval = 2 * fps;
    settings.codec = VideoCodec::h264;
    settings.profile = H264Profile::high;
    settings.encoderPreset = kEncoderPreset;
    settings.sound = sound;
    settings.soundBitRate = kSoundBitRate;
    settings.index = MovieIndex::atFront;
    return settings;
}

int Mp4Writer::previewInterval(int fps) { return std::max(fps / 6, 1); }

Status Mp4Writer::write(const ExportJob& job) {
    const ReelComposition& composition = job.composition;
    auto source = CompositionFrameSource::open(composition, job.renderer->sourceSize());
    // The recording was readable enough to build the composition but cannot be decoded.
    if (!source) {
        // A movie refused for its size says so; any other reason reads as the recording's.
        if (isMovieTooLarge(source.error())) return source.error();
        return Exporter::Failure::make(Exporter::Failure::kCouldNotRead, source.error());
    }
    std::optional<CompositionSound> sound;
    if (composition.hasAudio) {
        // Sound that cannot be read costs the movie its sound, never the movie.
        auto opened = CompositionSound::open(composition);
        if (opened) {
            sound.emplace(std::move(*opened));
        } else {
            logError(lcExport(), "Opening the sound of " + composition.screenURL.string(), opened.error());
            job.soundNote = opened.error().is(LumividCode::soundTrackEmpty) ? Exporter::Failure::kSoundTrackEmpty
                                                                            : Exporter::Failure::kSoundUnreadable;
        }
    }
    auto writer =
        MovieWriter::create(job.path, settingsFor(job.canvas, job.fps, sound ? SoundTrack::aac : SoundTrack::none));
    if (!writer) return writer.error();

    const int interval = previewInterval(job.fps);
    const double duration = composition.duration();
    const FrameRenderer& renderer = *job.renderer;

    // Sound goes in beside the pictures, up to the end of each frame, so the file's streams
    // interleave as they are written and nothing piles up in the muxer.
    // Sound that stops reading part way goes on as silence, so the pictures keep their place.
    bool soundFailed = false;
    auto writeSoundUntil = [&](std::int64_t sample) -> Status {
        if (!sound) return success();
        const std::int64_t end = std::min(sample, sound->totalFrames());
        if (end <= sound->position()) return success();
        const std::int64_t count = end - sound->position();
        if (!soundFailed) {
            auto pcm = sound->read(count);
            if (pcm) return writer->writeAudio(*pcm);
            soundFailed = true;
            const double at = static_cast<double>(sound->position()) / CompositionSound::kSampleRate;
            logError(lcExport(), "Reading the sound of " + composition.screenURL.string(), pcm.error());
            job.soundNote = "The recording’s sound couldn’t be read from " + formatTime(at) +
                            " on, so the movie is silent from there.";
        }
        const std::vector<float> silence(static_cast<std::size_t>(count) * 2, 0.0f);
        sound->seek(static_cast<double>(end) / CompositionSound::kSampleRate);
        return writer->writeAudio(silence);
    };

    Status piped = FramePipeline<MovieFrame>::run(
        job.total, job.limits, job.cancel,
        [&](int index, MovieFrame& frame) -> Status {
            auto pictures = source->picturesAt(job.frameSeconds(index));
            if (!pictures) return pictures.error();
            job.watch.observe(job.frameSeconds(index), 1.0 / job.fps, *pictures);
            frame.pictures = std::move(*pictures);
            return success();
        },
        [&](int index, MovieFrame& frame) -> Status {
            if (frame.drawn.size() != job.canvas) {
                frame.drawn = QImage(job.canvas, QImage::Format_ARGB32_Premultiplied);
            }
            ReelCompositor::draw(renderer, frame.pictures, frame.drawn);
            // The source pictures go back to the decoder's pool as soon as they are drawn.
            frame.pictures = CompositionPictures{};
            frame.preview = job.onFrame && index % interval == 0 ? Exporter::previewImage(frame.drawn) : QImage();
            return success();
        },
        [&](int index, MovieFrame& frame) -> Status {
            const double t = job.frameSeconds(index);
            if (auto written = writeSoundUntil(CompositionSound::sampleAt(job.frameSeconds(index + 1))); !written) {
                return written;
            }
            if (auto written = writer->writeVideo(frame.drawn, t); !written) return written;
            if (job.onFrame && !frame.preview.isNull()) {
                job.onFrame(ExportFrame{frame.preview, index + 1, job.total});
                frame.preview = QImage();
            }
            if (duration > 0) job.progress(std::min(t / duration, 0.99));
            return success();
        });
    if (!piped) return piped;
    if (sound) {
        if (auto written = writeSoundUntil(sound->totalFrames()); !written) return written;
    }
    return writer->finish();
}

}  // namespace lumivid
