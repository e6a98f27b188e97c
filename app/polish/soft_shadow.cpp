#include "app/polish/soft_shadow.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumivid {

namespace {

// One pass of a running-sum box blur along `length` values `stride` apart, for each of `lines`
// lines `step` apart. Outside the line counts as zero; each value becomes its window's rounded
// mean.
void boxBlur(std::vector<int>& values, std::vector<int>& line, int lines, int step, int length, int stride,
             int radius) {
    const int window = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        int* const first = values.data() + std::ptrdiff_t(l) * step;
        for (int i = 0; i < length; ++i) {
            line[std::size_t(i)] = first[std::ptrdiff_t(i) * stride];
        }
        int sum = 0;
        for (int i = 0; i <= radius && i < length; ++i) {
            sum += line[std::size_t(i)];
        }
        for (int i = 0; i < length; ++i) {
            first[std::ptrdiff_t(i) * stride] = (sum + window / 2) / window;
            const int leaving = i - radius;
            const int entering = i + radius + 1;
            sum -= (leaving >= 0) ? line[std::size_t(leaving)] : 0;
            sum += (entering < length) ? line[std::size_t(entering)] : 0;
        }
    }
}

// Three horizontal and vertical box passes over the alpha channel; the colour channels come out
// black. The values are blurred in a plain buffer: reaching into the picture pixel by pixel
// cost a library card's two shadows 12 ms on the first paint.
void blurAlpha(QImage& image, int radius) {
    if (radius <= 0) {
        return;
    }
    const int width = image.width();
    const int height = image.height();
    std::vector<int> alpha(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            alpha[std::size_t(y) * std::size_t(width) + std::size_t(x)] = qAlpha(row[x]);
        }
    }
    std::vector<int> line(std::size_t(std::max(width, height)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(alpha, line, height, width, width, 1, radius);
        boxBlur(alpha, line, width, 1, height, width, radius);
    }
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            row[x] = qRgba(0, 0, 0, alpha[std::size_t(y) * std::size_t(width) + std::size_t(x)]);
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
    blurAlpha(image_, boxRadius);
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
