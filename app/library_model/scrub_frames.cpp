#include "app/library_model/scrub_frames.h"

#include "core/media/movie_reader.h"

namespace lumivid {

std::vector<ScrubFrame> grabScrubFrames(const std::filesystem::path& movie, const std::vector<double>& times,
                                        int maxSide, double tolerance, const std::function<bool()>& stopped) {
    std::vector<ScrubFrame> frames;
    const auto stopAsked = [&stopped] { return stopped && stopped(); };
    // One decoding thread: each frame thread holds a full-size picture of its own (96 MB for an
    // 8192 x 8192 movie) though only small pictures come out, and the library runs several such
    // jobs beside the editor's. A giant movie skims through its key frames alone.
    auto reader = MovieReader::open(movie, MovieReaderOptions{.maxSide = maxSide,
                                                              .oneThread = true,
                                                              .stopped = stopAsked,
                                                              .nearness = Nearness::keyFrameWhenGiant});
    if (!reader) {
        return frames;
    }
    // Times rise, so one reader decodes forward through the movie and seeks only over long
    // stretches.
    for (const double time : times) {
        if (stopAsked()) {
            break;
        }
        auto frame = reader->frameAt(reader->firstFrameSeconds() + time, tolerance);
        if (frame && !frame->image.isNull()) {
            frames.push_back({std::move(frame->image), frame->timeSeconds});
        }
    }
    return frames;
}

}  // namespace lumivid
