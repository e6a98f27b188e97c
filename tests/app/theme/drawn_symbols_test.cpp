// Symbols the icon font has no fitting glyph for are drawn as paths: the vertical preset's mark
// is a portrait frame with an arrowhead on each side pointing in, not a bare rectangle that reads
// as an empty checkbox.

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "app/theme/ink.h"
#include "app/theme/symbols.h"

namespace lumivid {
namespace {

bool inked(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)) > 64; }

// Whether any pixel of the column range [x0, x1) on the row `y` has ink.
bool inkOnRow(const QImage& image, int x0, int x1, int y) {
    for (int x = std::max(0, x0); x < std::min(image.width(), x1); ++x)
        if (inked(image, x, y)) return true;
    return false;
}

TEST(DrawnSymbols, ThePortraitFrameHasArrowheadsPointingIn) {
    for (const qreal textSize : {12.0, 24.0, 48.0}) {
        SCOPED_TRACE(textSize);
        const QString name = QStringLiteral("rectangle.portrait.arrowtriangle.2.inward");
        const QSizeF size = Symbols::size(name, textSize);
        ASSERT_GT(size.width(), size.height()) << "room beside the frame for the arrowheads";
        QImage image(size.toSize() + QSize(2, 2), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        Symbols::draw(painter, QRectF(QPointF(1, 1), size), name, Ink::text(), textSize);
        painter.end();
        if (textSize == 48.0) image.save(QStringLiteral("drawn-symbol-portrait-inward.png"));

        // The ink's box, and the frame's: its tallest columns.
        int top = image.height(), bottom = -1;
        for (int y = 0; y < image.height(); ++y) {
            if (inkOnRow(image, 0, image.width(), y)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        ASSERT_GE(bottom, top);
        const int middle = (top + bottom) / 2;
        const int centre = image.width() / 2;
        // Inside the frame, at its middle, nothing: an outline, not a block.
        EXPECT_FALSE(inked(image, centre, middle));
        // The frame is taller than wide: its sides at the middle row lie within a narrow span.
        int frameLeft = centre, frameRight = centre;
        while (frameLeft > 0 && !inked(image, frameLeft, middle)) --frameLeft;
        while (frameRight < image.width() - 1 && !inked(image, frameRight, middle)) ++frameRight;
        EXPECT_LT(frameRight - frameLeft, bottom - top) << "a portrait frame";
        // Beyond each side, clear of the frame, an arrowhead: ink at the middle row that thins
        // away from it (a point toward the frame).
        const auto gapLeft = [&] {
            int x = frameLeft;
            while (x > 0 && inked(image, x, middle)) --x;
            return x;
        }();
        EXPECT_TRUE(inkOnRow(image, 0, gapLeft - 1, middle)) << "an arrowhead left of the frame";
        int x = frameRight;
        while (x < image.width() - 1 && inked(image, x, middle)) ++x;
        EXPECT_TRUE(inkOnRow(image, x + 1, image.width(), middle)) << "an arrowhead right of the frame";
        // The heads stay within the frame's height, well short of its ends.
        EXPECT_FALSE(inkOnRow(image, 0, gapLeft - 1, top + 1));
    }
}

}  // namespace
}  // namespace lumivid
