#include "core/render/backdrop.h"

#include <algorithm>
#include <cmath>

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include "core/common/ci_color.h"
#include "core/render/gaussian_blur.h"
#include "core/render/presets.h"

namespace lumivid {

namespace {

// Beyond three sigmas a Gaussian has no visible weight; further out the picture's own pixels
// need not be drawn, the blur's edge clamp stands in for them.
constexpr int kMaxBlurMargin = 512;

QImage gradient(const ProjectSettings& settings, QSize size) {
    const auto& table = Presets::gradients();
    const int last = static_cast<int>(table.size()) - 1;
    const auto& preset = table[static_cast<std::size_t>(std::clamp(settings.gradientIndex, 0, last))];
    const double w = size.width();
    const double h = size.height();

    QImage image(size, QImage::Format_ARGB32_Premultiplied);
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

QImage solid(const ProjectSettings& settings, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(ciColor(settings.solidHex, 1));
    return image;
}

QImage desktop(const ProjectSettings& settings, const QImage& picture, QSize size) {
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

    QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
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

    QImage image = layer.copy(QRect(-area.x(), -area.y(), size.width(), size.height()));
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(0, 0, 0, 31));  // 0.12 opacity: slightly darker
    return image;
}

}  // namespace

QImage Backdrop::draw(const ProjectSettings& settings, const std::optional<QImage>& wallpaper, QSize size) {
    if (size.isEmpty()) return {};
    switch (settings.background) {
        case BackgroundKind::solid: return solid(settings, size);
        case BackgroundKind::wallpaper:
            if (wallpaper && !wallpaper->isNull()) return desktop(settings, *wallpaper, size);
            break;
        case BackgroundKind::gradient: break;
    }
    return gradient(settings, size);
}

}  // namespace lumivid
