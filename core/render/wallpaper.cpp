// The desktop picture for the desktop backdrop. The engine knows no desktop: the platform layer
// hands the picture in through a provider.
#include <algorithm>
#include <cmath>

#include "core/render/frame_renderer.h"

namespace lumivid {

namespace {

// The backdrop blurs the picture heavily; more pixels than this only cost time.
constexpr double kMaxWallpaperSide = 1600;

}  // namespace

std::optional<QImage> FrameRenderer::loadWallpaper(const WallpaperProvider& provider) {
    if (!provider) return std::nullopt;
    QImage picture = provider();
    if (picture.isNull()) return std::nullopt;
    const double s = std::min(kMaxWallpaperSide / std::max(picture.width(), picture.height()), 1.0);
    if (s < 1) {
        picture = picture.scaled(std::max(1, static_cast<int>(std::round(picture.width() * s))),
                                 std::max(1, static_cast<int>(std::round(picture.height() * s))), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
    }
    return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage FrameRenderer::noDesktopPicture() { return {}; }

}  // namespace lumivid
