#include "app/polish/soft_shadow.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumivid {

namespace {

// One pass of a running-sum box blur over the alpha channel along rows (or columns).
void boxBlur(QImage& image, int radius, Qt::Orientation orientation) {
    if (radius <= 0) {
        return;
    }
    const int width = image.width();
    const int height = image.height();
    const int lines = orientation == Qt::Horizontal ? height : width;
    const int length = orientation == Qt::Horizontal ? width : height;
    std::vector<int> source(std::size_t(length), 0);
    const int window = 2 * radius + 1;
    for (int line = 0; line < lines; ++line) {
        const auto pixel = [&](int i) -> QRgb& {
            return orientation == Qt::Horizontal ? reinterpret_cast<QRgb*>(image.scanLine(line))[i]
                                                 : reinterpret_cast<QRgb*>(image.scanLine(i))[line];
        };
        for (int i = 0; i < length; ++i) {
            source[std::size_t(i)] = qAlpha(pixel(i));
        }
        int sum = 0;
        for (int i = -radius; i <= radius; ++i) {
            sum += (i >= 0 && i < length) ? source[std::size_t(i)] : 0;
        }
        for (int i = 0; i < length; ++i) {
            pixel(i) = qRgba(0, 0, 0, (sum + window / 2) / window);
            const int leaving = i - radius;
            const int entering = i + radius + 1;
            sum -= (leaving >= 0) ? source[std::size_t(leaving)] : 0;
            sum += (entering < length) ? source[std::size_t(entering)] : 0;
        }
    }
}

}  // namespace

SoftShadow::SoftShadow(const QSizeF& shape, qreal cornerRadius, qreal blurRadius, const QColor& color)
    : shape_(shape), cornerRadius_(cornerRadius), blurRadius_(blurRadius), color_(color) {
    // The blur radius is read as twice the Gaussian's deviation; three box passes of the
    // matching width come within a few per cent of the Gaussian.
    const qreal sigma = std::max<qreal>(blurRadius / 2.0, 0.0);
    // Three passes of a box of width w add up to a variance of 3 (w² − 1) / 12.
    const int boxRadius = int(std::lround((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0));
    margin_ = std::ceil(3.0 * sigma) + 1.0;
    const QSize size(int(std::ceil(shape.width() + 2 * margin_)), int(std::ceil(shape.height() + 2 * margin_)));
    if (size.isEmpty()) {
        return;
    }
    image_ = QImage(size, QImage::Format_ARGB32);
    image_.fill(Qt::transparent);
    {
        QPainter painter(&image_);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(margin_, margin_), shape), cornerRadius, cornerRadius);
        painter.fillPath(path, Qt::black);
    }
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(image_, boxRadius, Qt::Horizontal);
        boxBlur(image_, boxRadius, Qt::Vertical);
    }
    // Tint: keep the blurred coverage as alpha and paint the colour through it.
    QImage tinted(image_.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    {
        QPainter painter(&tinted);
        painter.drawImage(0, 0, image_);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(tinted.rect(), color);
    }
    image_ = tinted;
}

bool SoftShadow::matches(const QSizeF& shape, qreal cornerRadius, qreal blurRadius, const QColor& color) const {
    return shape == shape_ && cornerRadius == cornerRadius_ && blurRadius == blurRadius_ && color == color_;
}

}  // namespace lumivid
