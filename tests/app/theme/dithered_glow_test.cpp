#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <utility>
#include <string>
#include <vector>

#include "app/theme/dithered_glow.h"
#include "app/theme/ink.h"

namespace lumivid {
namespace {

// The same glow as Qt paints it into a picture of `format`: at 8 bits a channel in rings of one
// colour each, at 16 bits the tones the 8-bit pictures stand for.
QImage paintedGlow(const DitheredGlow::Look& look, QSize size, QImage::Format format) {
    QImage image(size, format);
    image.fill(look.ground);
    QPainter painter(&image);
    QRadialGradient glow(look.centre, look.radius);
    QColor clear = look.glow;
    clear.setAlpha(0);
    glow.setColorAt(0, look.glow);
    glow.setColorAt(1, clear);
    painter.fillRect(image.rect(), glow);
    return image;
}

QImage plainGlow(const DitheredGlow::Look& look, QSize size) { return paintedGlow(look, size, QImage::Format_RGB32); }

QImage deepGlow(const DitheredGlow::Look& look, QSize size) { return paintedGlow(look, size, QImage::Format_RGBA64); }

// The mean red and blue, in 8-bit steps, over a square of 8 × 8 pixels, which holds one whole
// dither tile: the tone a person sees there.
std::pair<double, double> tileTone(const QImage& image, int left, int top) {
    double red = 0;
    double blue = 0;
    for (int y = top; y < top + 8; ++y) {
        for (int x = left; x < left + 8; ++x) {
            const QColor colour = image.pixelColor(x, y);
            red += colour.redF() * 255;
            blue += colour.blueF() * 255;
        }
    }
    return {red / 64, blue / 64};
}

// How far, in 8-bit steps, the tiles of `picture` stray from the tones of `deep`.
double largestToneError(const QImage& picture, const QImage& deep) {
    double largest = 0;
    for (int top = 0; top + 8 <= picture.height(); top += 8) {
        for (int left = 0; left + 8 <= picture.width(); left += 8) {
            const auto [red, blue] = tileTone(picture, left, top);
            const auto [deepRed, deepBlue] = tileTone(deep, left, top);
            largest = std::max({largest, std::abs(red - deepRed), std::abs(blue - deepBlue)});
        }
    }
    return largest;
}

// The illustrations' dim violet glows fade without rings: every patch of the picture shows the
// tone the gradient has there, where a plain 8-bit gradient strays by up to half a step, one way
// inside a ring and the other way across its edge.
TEST(DitheredGlow, DimGlowsFadeWithoutRings) {
    QColor welcome = Ink::violet();
    welcome.setAlphaF(0.28f);
    QColor permission = Ink::violet();
    permission.setAlphaF(0.3f);
    struct GlowCase {
        std::string name;
        DitheredGlow::Look look;
        const char* file;
    };
    const std::vector<GlowCase> cases{
        {"the welcome tour's hero, lit from the top edge", {Ink::canvas(), welcome, QPointF(250, 0), 320}, "welcome"},
        {"the screen-access picture, lit from the middle", {Ink::canvas(), permission, QPointF(250, 85), 260}, "permission"},
    };
    const QSize size(500, 170);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage glow = DitheredGlow::draw(c.look, size, 1.0).convertToFormat(QImage::Format_RGB32);
        const QImage plain = plainGlow(c.look, size);
        ASSERT_EQ(glow.size(), size);
        const QImage deep = deepGlow(c.look, size);
        EXPECT_GE(largestToneError(plain, deep), 0.3) << "the plain gradient rings";
        EXPECT_LE(largestToneError(glow, deep), 0.1) << "the dithered one does not";
        QDir().mkpath(QStringLiteral(LUMIVID_UI_SHOTS_DIR));
        EXPECT_TRUE(glow.save(QStringLiteral(LUMIVID_UI_SHOTS_DIR "/dithered-glow-") + QString::fromUtf8(c.file) +
                              QStringLiteral(".png")));
    }
}

// What a widget paints is the glow as drawn, at the painter's pixel density.
TEST(DitheredGlow, PaintingPutsTheDrawnGlowInPlace) {
    QColor violet = Ink::violet();
    violet.setAlphaF(0.3f);
    const DitheredGlow::Look look{Ink::canvas(), violet, QPointF(50, 20), 80};
    QImage target(100, 40, QImage::Format_RGB32);
    DitheredGlow glow;
    {
        QPainter painter(&target);
        glow.paint(painter, QRectF(0, 0, 100, 40), look);
    }
    EXPECT_EQ(target, DitheredGlow::draw(look, QSize(100, 40), 1.0).convertToFormat(QImage::Format_RGB32));
}

}  // namespace
}  // namespace lumivid
