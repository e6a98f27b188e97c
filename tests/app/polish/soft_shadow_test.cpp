/*
 * Checks SoftShadow against a reference built here in plain steps: a rounded rectangle is filled
 * black inside a transparent margin, its alpha box-blurred three times across and down, and the
 * result tinted with the colour through SourceIn. The two images must match exactly, pixel for
 * pixel, for each case.
 */
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/polish/soft_shadow.h"

namespace lumivid {
namespace {

// The shadow as it was first written, pixel by pixel through the picture: the reference the
// buffered blur must match exactly.
QImage referenceShadow(const QSizeF& shape, qreal cornerRadius, qreal blurRadius, const QColor& color) {
    // Sigma is half the blur radius and never below zero.
    const qreal sigma = std::max<qreal>(blurRadius / 2.0, 0.0);
    // Box radius r = round((√(4σ²+1) − 1)/2): blur 8 gives σ = 4, √65 ≈ 8.06 and r = round(3.53) =
    // 4; blur 0.5 gives σ = 0.25 and r = 0, so that case is drawn unblurred.
    const int radius = int(std::lround((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0));
    // Margin ceil(3σ)+1 leaves room for the blur's spread; for σ = 4 it is 13, so a 289×163 card
    // becomes 315×189.
    const qreal margin = std::ceil(3.0 * sigma) + 1.0;
    QImage image(QSize(int(std::ceil(shape.width() + 2 * margin)), int(std::ceil(shape.height() + 2 * margin))),
                 QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(margin, margin), shape), cornerRadius, cornerRadius);
        painter.fillPath(path, Qt::black);
    }
    // One box blur along every row or column: the line's alpha is copied first because setPixel
    // overwrites it while the window slides, and positions outside the image count as zero.
    const auto blur = [&](bool horizontal) {
        const int lines = horizontal ? image.height() : image.width();
        const int length = horizontal ? image.width() : image.height();
        const int window = 2 * radius + 1;
        std::vector<int> source(static_cast<std::size_t>(length));
        for (int line = 0; line < lines; ++line) {
            const auto at = [&](int i) -> QPoint { return horizontal ? QPoint(i, line) : QPoint(line, i); };
            for (int i = 0; i < length; ++i) source[std::size_t(i)] = qAlpha(image.pixel(at(i)));
            int sum = 0;
            // Starts with the window centred on position 0, whose left half lies outside and adds
            // nothing.
            for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < length) ? source[std::size_t(i)] : 0;
            for (int i = 0; i < length; ++i) {
                // Adds half the window before dividing, so the average rounds to the nearest
                // integer instead of down.
                image.setPixel(at(i), qRgba(0, 0, 0, (sum + window / 2) / window));
                // Slides the window one step: drop the oldest value, then take the next one if it
                // is inside the line.
                sum -= (i - radius >= 0) ? source[std::size_t(i - radius)] : 0;
                sum += (i + radius + 1 < length) ? source[std::size_t(i + radius + 1)] : 0;
            }
        }
    };
    if (radius > 0) {
        // Three alternating passes of the same box smooth it towards a Gaussian of the chosen
        // sigma.
        for (int pass = 0; pass < 3; ++pass) {
            blur(true);
            blur(false);
        }
    }
    QImage tinted(image.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    QPainter painter(&tinted);
    painter.drawImage(0, 0, image);
    // SourceIn keeps the colour only where the blurred alpha is, scaled by it, giving a tinted
    // shadow.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), color);
    return tinted;
}

TEST(SoftShadow, MatchesThePixelByPixelBlur) {
    struct Case {
        QSizeF shape;
        qreal corner;
        qreal blur;
        QColor color;
    };
    const Case cases[] = {
        {{289, 163}, 8, 8, QColor(0, 0, 0, 89)},    // a library card, resting
        {{289, 163}, 8, 16, QColor(0, 0, 0, 140)},  // and lifted
        {{40.5, 40.5}, 20.25, 20, QColor(0, 0, 0, 128)},
        {{3, 200}, 1, 12, QColor(200, 40, 10, 255)},  // thinner than the blur
        {{60, 30}, 6, 0.5, QColor(0, 0, 0, 255)},     // no blur at all
    };
    for (const Case& c : cases) {
        const SoftShadow shadow(c.shape, c.corner, c.blur, c.color);
        const QImage expected = referenceShadow(c.shape, c.corner, c.blur, c.color);
        // Sizes are compared first so a mismatch stops before the pixel comparison.
        ASSERT_EQ(shadow.image().size(), expected.size()) << c.blur;
        EXPECT_EQ(shadow.image(), expected) << c.shape.width() << "x" << c.shape.height() << " blur " << c.blur;
    }
}

}  // namespace
}  // namespace lumivid
