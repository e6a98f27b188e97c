#include "core/render/backdrop.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include "core/common/ci_color.h"
#include "core/render/gaussian_blur.h"
#include "core/render/picture_pool.h"
#include "core/render/presets.h"

namespace lumivid {

namespace {

// Beyond three sigmas a Gaussian has no visible weight; further out the picture's own pixels
// need not be drawn, the blur's edge clamp stands in for them.
constexpr int kMaxBlurMargin = 512;

QImage newPicture(QSize size, PicturePool* pictures) {
    return pictures != nullptr ? pictures->image(size) : QImage(size, QImage::Format_ARGB32_Premultiplied);
}

QImage gradient(const ProjectSettings& settings, QSize size, PicturePool* pictures) {
    const auto& table = Presets::gradients();
    const int last = static_cast<int>(table.size()) - 1;
    const auto& preset = table[static_cast<std::size_t>(std::clamp(settings.gradientIndex, 0, last))];
    const double w = size.width();
    const double h = size.height();

    QImage image = newPicture(size, pictures);
    QPainter painter(&image);
    QLinearGradient linear(QPointF(0, 0), QPointF(w, h));  // top-left to bottom-right
    linear.setColorAt(0, ciColor(preset.a, 1));
    linear.setColorAt(1, ciColor(preset.b, 1));
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(image.rect(), linear);

    // A white glow 22 % in from the left and 12 % down from the top.
    QRadialGradient glow(QPointF(0.22 * w, 0.12 * h), 0.75 * std::max(w, h));
    glow.setColorAt(0, QColor(255, 255, 255, 51));  // 0.2 opacity
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(image.rect(), glow);
    return image;
}

QImage solid(const ProjectSettings& settings, QSize size, PicturePool* pictures) {
    QImage image = newPicture(size, pictures);
    image.fill(ciColor(settings.solidHex, 1));
    return image;
}

QImage desktop(const ProjectSettings& settings, const QImage& picture, QSize size, PicturePool* pictures) {
    const double w = size.width();
    const double h = size.height();
    const double ew = picture.width();
    const double eh = picture.height();
    // Aspect fill: the picture covers the canvas, centred; what overhangs is cut off.
    const double s = std::max(w / ew, h / eh);
    const QRectF placed((w - s * ew) / 2, (h - s * eh) / 2, s * ew, s * eh);
    // The blur's reach scales with the canvas height, not with the shorter side.
    const double sigma = std::max(settings.wallpaperBlur, 0.0) * h / 1080.0;

    // Blur a margin of the overhanging picture too, so the edges see the picture's own pixels
    // where it has them; past the picture the edge pixels repeat.
    const int margin = static_cast<int>(std::min(std::ceil(3 * sigma), static_cast<double>(kMaxBlurMargin)));
    const QRect pictureArea(
        QPoint(static_cast<int>(std::ceil(placed.left())), static_cast<int>(std::ceil(placed.top()))),
        QPoint(static_cast<int>(std::floor(placed.right())) - 1, static_cast<int>(std::floor(placed.bottom())) - 1));
    const QRect canvas(QPoint(0, 0), size);
    const QRect area = canvas.adjusted(-margin, -margin, margin, margin).intersected(pictureArea).united(canvas);

    QImage layer = newPicture(area.size(), pictures);
    layer.fill(Qt::black);
    {
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(-area.x(), -area.y());
        const QImage source = s < 0.5 ? picture.scaled(std::max(1, static_cast<int>(std::ceil(s * ew))),
                                                       std::max(1, static_cast<int>(std::ceil(s * eh))),
                                                       Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                      : picture;
        painter.drawImage(placed, source, QRectF(source.rect()));
    }
    gaussianBlur(layer, sigma, BlurEdge::clamp);

    QImage image = newPicture(size, pictures);
    const auto rowBytes = static_cast<std::size_t>(size.width()) * 4;
    for (int y = 0; y < size.height(); ++y) {
        std::memcpy(image.scanLine(y), layer.constScanLine(y - area.y()) + static_cast<std::ptrdiff_t>(-area.x()) * 4,
                    rowBytes);
    }
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(0, 0, 0, 31));  // 0.12 opacity: slightly darker
    return image;
}

}  // namespace

QImage Backdrop::draw(const ProjectSettings& settings, const std::optional<QImage>& wallpaper, QSize size,
                      PicturePool* pictures) {
    if (size.isEmpty()) return {};
    switch (settings.background) {
        case BackgroundKind::solid: return solid(settings, size, pictures);
        case BackgroundKind::wallpaper:
            if (wallpaper && !wallpaper->isNull()) return desktop(settings, *wallpaper, size, pictures);
            break;
        case BackgroundKind::gradient: break;
    }
    return gradient(settings, size, pictures);
}

}  // namespace lumivid
