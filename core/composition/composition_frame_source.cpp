#include "core/composition/composition_frame_source.h"

#include <algorithm>
#include <cmath>

namespace lumivid {

namespace {

// The decoder hands out premultiplied pictures even for opaque video; the renderer copies an
// opaque picture straight onto the canvas but blends one that may be transparent. This view
// says "opaque" over the same pixels, without a copy, and keeps the decoded picture alive
// (and out of the decoder's recycling pool) for as long as the view lives.
QImage opaqueView(QImage picture) {
    auto* kept = new QImage(std::move(picture));
    return QImage(
        kept->constBits(), kept->width(), kept->height(), kept->bytesPerLine(), QImage::Format_RGB32,
        [](void* info) { delete static_cast<QImage*>(info); }, kept);
}

}  // namespace

struct CompositionFrameSource::State {
    ReelComposition composition;
    MovieReader screen;
    std::optional<MovieReader> camera;
    // The stand-in for times the screen has no picture, made at the first such time and shared
    // by every frame that needs it after: most reels never need it, and at the largest pictures
    // it is 59 MB.
    QSize blackSize;
    QImage black;

    const QImage& blackPicture() {
        if (black.isNull()) {
            black = QImage(blackSize, QImage::Format_RGB32);
            black.fill(Qt::black);
        }
        return black;
    }
};

Result<CompositionFrameSource> CompositionFrameSource::open(const ReelComposition& composition, QSizeF sourceSize,
                                                            int pictureMaxSide, Threads threads,
                                                            const std::function<bool()>& stopped) {
    const MovieReaderOptions planes{.maxSide = std::max(pictureMaxSide, 0),
                                    .keepPlanes = true,
                                    .oneThread = threads == Threads::one,
                                    .stopped = stopped};
    auto screen = MovieReader::open(composition.screenURL, planes);
    if (!screen) return screen.error();
    std::optional<MovieReader> camera;
    if (composition.cameraURL && !composition.camera.empty()) {
        auto opened = MovieReader::open(*composition.cameraURL, planes);
        if (opened) camera.emplace(std::move(*opened));
    }
    QSizeF bounded = sourceSize;
    const double longer = std::max(sourceSize.width(), sourceSize.height());
    if (pictureMaxSide > 0 && longer > pictureMaxSide) bounded *= pictureMaxSide / longer;
    const QSize size(std::max(1, static_cast<int>(std::lround(bounded.width()))),
                     std::max(1, static_cast<int>(std::lround(bounded.height()))));
    auto state = std::unique_ptr<State>(new State{composition, std::move(*screen), std::move(camera), size, {}});
    return CompositionFrameSource(std::move(state));
}

CompositionFrameSource::CompositionFrameSource(std::unique_ptr<State> state) : state_(std::move(state)) {}
CompositionFrameSource::CompositionFrameSource(CompositionFrameSource&&) noexcept = default;
CompositionFrameSource& CompositionFrameSource::operator=(CompositionFrameSource&&) noexcept = default;
CompositionFrameSource::~CompositionFrameSource() = default;

const ReelComposition& CompositionFrameSource::composition() const { return state_->composition; }

bool CompositionFrameSource::sameMovies(const ReelComposition& opened, const ReelComposition& other) {
    const auto showsCamera = [](const ReelComposition& c) { return c.cameraURL && !c.camera.empty(); };
    return other.screenURL == opened.screenURL && other.screenHasAlpha == opened.screenHasAlpha &&
           (!showsCamera(other) || (showsCamera(opened) && other.cameraURL == opened.cameraURL));
}

void CompositionFrameSource::recompose(const ReelComposition& composition) { state_->composition = composition; }

void CompositionFrameSource::setStopCheck(const std::function<bool()>& stopped) {
    state_->screen.setStopCheck(stopped);
    if (state_->camera) state_->camera->setStopCheck(stopped);
}

Result<CompositionPictures> CompositionFrameSource::picturesAt(double outputSeconds) {
    State& s = *state_;
    CompositionPictures pictures;
    const ShownFrame shown = s.composition.shownAt(outputSeconds);
    pictures.sourceSeconds = shown.sourceSeconds;
    if (shown.screenSeconds) {
        auto frame = s.screen.frameAt(*shown.screenSeconds);
        if (!frame) return frame.error();
        pictures.screenRead = CompositionPictures::ScreenRead{*shown.screenSeconds, frame->timeSeconds,
                                                              s.screen.decodeErrors(), s.screen.reachedEnd(),
                                                              frame->damaged};
        if (!frame->planes.isNull())
            pictures.screen = std::move(frame->planes);
        else
            pictures.screen =
                s.composition.screenHasAlpha ? std::move(frame->image) : opaqueView(std::move(frame->image));
    } else {
        pictures.screen = s.blackPicture();
    }
    if (s.camera) {
        if (shown.cameraSeconds) {
            auto frame = s.camera->frameAt(*shown.cameraSeconds);
            if (frame) {
                if (!frame->planes.isNull())
                    pictures.camera = DecodedPicture(std::move(frame->planes));
                else
                    pictures.camera = DecodedPicture(std::move(frame->image));
            }
        }
    }
    return pictures;
}

}  // namespace lumivid
