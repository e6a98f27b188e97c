/*
 * Checks the theme's fixed values against literal expectations. Colour tokens are painted over a
 * black and a white pixel, and the results are read back. This shows both the colour and how much
 * of the background shows through. Aliases, gradients, the adaptive accent and hex text are also
 * checked. Shortcut text, font families, text styles and symbol glyphs follow. Font-dependent
 * tests either relax their checks or skip when the bundled faces are not loaded.
 */
#include <cmath>
#include <string>
#include <utility>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "app/theme/brand.h"
#include "app/theme/fonts.h"
#include "app/theme/hex_string.h"
#include "app/theme/ink.h"
#include "app/theme/platform_keys.h"
#include "app/theme/symbols.h"
#include "app/theme/typo.h"
#include "widget_support.h"

namespace lumivid {
namespace {

// The palette as the product gives it: colour texts for the opaque colours, an opacity
// of white for the others. Each token is drawn and the pixels compared with these values, read
// here on their own terms (not through the engine's colour conversion).
struct OpaqueInk {
    const char* name;
    // Points to the Ink accessor, so each row is read through the same call the application uses.
    const QColor& (*token)();
    // The expected colour as '#' followed by six hex digits, parsed by fromColourText.
    const char* text;
};
const OpaqueInk kOpaqueInks[] = {
    {"canvas", &Ink::canvas, "#0D0B14"}, {"panel", &Ink::panel, "#15121F"},
    {"raised", &Ink::raised, "#1E1A2B"}, {"raisedHover", &Ink::raisedHover, "#272238"},
    {"film", &Ink::film, "#09080E"},     {"violet", &Ink::violet, "#6A11CB"},
    {"blue", &Ink::blue, "#2575FC"},     {"accent", &Ink::accent, "#8F7BFF"},
    {"tally", &Ink::tally, "#F0483E"},   {"speed", &Ink::speed, "#E3A63F"},
    {"cut", &Ink::cut, "#E5544B"},       {"ok", &Ink::ok, "#4CC38A"},
    {"warn", &Ink::warn, "#F2A93B"},
};

struct WhiteInk {
    const char* name;
    const QColor& (*token)();
    // The expected share of white, from 0 to 1.
    double opacity;
};
const WhiteInk kWhiteInks[] = {
    {"hairline", &Ink::hairline, 0.07}, {"hairlineStrong", &Ink::hairlineStrong, 0.13},
    {"text", &Ink::text, 0.93},         {"text2", &Ink::text2, 0.6},
    {"text3", &Ink::text3, 0.38},
};

// The pixels `color` leaves over a black and over a white pixel.
std::pair<QColor, QColor> drawnOverBlackAndWhite(const QColor& color) {
    // Format_RGB32 has no alpha channel, so each pixel reads back as the fully composed colour.
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(0, 0, 0));
    image.setPixel(1, 0, qRgb(255, 255, 255));
    QPainter painter(&image);
    // The default SourceOver mode blends by the colour's alpha, letting a translucent token show
    // the pixel beneath.
    painter.fillRect(QRect(0, 0, 2, 1), color);
    // Ends the painter so the pixels read below hold everything painted.
    painter.end();
    return {image.pixelColor(0, 0), image.pixelColor(1, 0)};
}

QColor fromColourText(const char* text) {
    // Skips the leading '#' and parses the rest as base 16. For example, "#FF8000" gives 0xFF8000,
    // split by the shifts and masks into 255, 128 and 0.
    const auto rgb = static_cast<unsigned>(std::stoul(std::string(text + 1), nullptr, 16));
    return QColor(static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF));
}

TEST(InkTest, OpaqueTokensDrawTheirDocumentedColour) {
    for (const OpaqueInk& c : kOpaqueInks) {
        SCOPED_TRACE(c.name);
        const auto [overBlack, overWhite] = drawnOverBlackAndWhite(c.token());
        // Opaque: whatever was underneath does not show.
        EXPECT_COLOR_NEAR(overBlack, fromColourText(c.text), 0);
        EXPECT_COLOR_NEAR(overWhite, fromColourText(c.text), 0);
    }
}

TEST(InkTest, WhiteTokensLetTheirDocumentedShareThrough) {
    for (const WhiteInk& c : kWhiteInks) {
        SCOPED_TRACE(c.name);
        const auto [overBlack, overWhite] = drawnOverBlackAndWhite(c.token());
        // Over black, white at opacity a leaves a grey of 255·a; over white, white.
        const int grey = static_cast<int>(std::lround(255 * c.opacity));
        EXPECT_COLOR_NEAR(overBlack, QColor(grey, grey, grey), 1);
        EXPECT_COLOR_NEAR(overWhite, QColor(255, 255, 255), 0);
    }
}

// A second name must compare equal to its original. Brand::colors() must list violet then blue, in
// that order.
TEST(InkTest, SecondNamesShareTheirColour) {
    const struct {
        const char* name;
        QColor alias;
        QColor original;
    } cases[] = {
        {"zoom", Ink::zoom(), Ink::accent()},
        {"flame", Brand::flame(), Ink::violet()},
        {"berry", Brand::berry(), Ink::blue()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.alias, c.original);
    }
    EXPECT_EQ(Brand::colors(), (QList<QColor>{Ink::violet(), Ink::blue()}));
}

// Checks the gradient's axis endpoints first, then the painted colours at those endpoints. The
// horizontal gradient runs along the middle row, y = 30. The right-to-left one mirrors the
// diagonal.
TEST(InkTest, GradientsRunFromVioletToBlueAlongTheirAxis) {
    const QRectF area(0, 0, 100, 60);
    struct {
        const char* name;
        QLinearGradient gradient;
        QPointF start;
        QPointF end;
    } cases[] = {
        {"diagonal", Ink::gradient(area), area.topLeft(), area.bottomRight()},
        {"horizontal", Ink::gradientH(area), QPointF(0, 30), QPointF(100, 30)},
        {"diagonal, right to left", Ink::gradient(area, Qt::RightToLeft), area.topRight(), area.bottomLeft()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.gradient.start(), c.start);
        EXPECT_EQ(c.gradient.finalStop(), c.end);
        QImage image(100, 60, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.fillRect(area, c.gradient);
        painter.end();
        const auto at = [&](QPointF p) {
            // End points such as (100, 60) lie just outside the 100×60 image, so coordinates are
            // clamped to the last pixel. That pixel is not exactly on the stop, hence the
            // tolerance of 8.
            return image.pixelColor(qBound(0, int(p.x()), 99), qBound(0, int(p.y()), 59));
        };
        EXPECT_COLOR_NEAR(at(c.start), Ink::violet(), 8);
        EXPECT_COLOR_NEAR(at(c.end), Ink::blue(), 8);
    }
}

TEST(InkTest, AdaptiveAccentFollowsTheAppearance) {
    // The palette's light accent on dark windows, its deep violet on light ones: each stands out
    // from the window it is drawn on.
    const QColor dark = Ink::adaptiveAccent(Appearance::dark);
    const QColor light = Ink::adaptiveAccent(Appearance::light);
    EXPECT_COLOR_NEAR(dark, Ink::accent(), 1);
    EXPECT_COLOR_NEAR(light, Ink::violet(), 1);
    // Each accent must differ from the window it suits by more than 100 in lightness.
    EXPECT_GT(dark.lightness(), Ink::panel().lightness() + 100);
    EXPECT_LT(light.lightness(), QColor(0xF4, 0xF4, 0xF4).lightness() - 100);

    // Only the window and text colours are set, enough for appearanceOf to tell a dark palette
    // from a light one.
    QPalette darkWindow;
    darkWindow.setColor(QPalette::Window, Ink::panel());
    darkWindow.setColor(QPalette::WindowText, Qt::white);
    QPalette lightWindow;
    lightWindow.setColor(QPalette::Window, QColor(0xF4, 0xF4, 0xF4));
    lightWindow.setColor(QPalette::WindowText, Qt::black);
    EXPECT_EQ(Ink::appearanceOf(darkWindow), Appearance::dark);
    EXPECT_EQ(Ink::appearanceOf(lightWindow), Appearance::light);
}

TEST(HexStringTest, WritesSixUpperCaseDigits) {
    const struct {
        const char* name;
        QColor color;
        const char* text;
    } cases[] = {
        {"white", Qt::white, "#FFFFFF"},
        {"black", Qt::black, "#000000"},
        {"half is truncated", QColor::fromRgbF(0.5f, 0.5f, 0.5f), "#7F7F7F"},
        {"opacity is left out", QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.5f), "#FFFFFF"},
        {"a palette colour", Ink::violet(), "#6A11CB"},
        {"extended range is clamped", QColor::fromRgbF(1.4f, -0.3f, 0.5f), "#FF007F"},
        {"another model converts", QColor::fromHsvF(0.0f, 1.0f, 1.0f), "#FF0000"},
        {"an invalid colour", QColor(), "#000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hexString(c.color), QString::fromLatin1(c.text));
    }
}

// Symbol-style modifier and key signs map to this desktop's words in Ctrl, Alt, Shift order. Text
// already in words passes through unchanged.
TEST(PlatformKeysTest, KeySignsBecomeThisDesktopsWords) {
    const struct {
        const char16_t* keys;
        const char* shown;
    } cases[] = {
        {u"⌥⌘R", "Ctrl+Alt+R"}, {u"⌘E", "Ctrl+E"}, {u"⇧⌘Z", "Ctrl+Shift+Z"}, {u"⌘⌫", "Ctrl+Backspace"},
        {u"↩", "Enter"},        {u"⌘,", "Ctrl+,"}, {u"Space", "Space"},      {u"Ctrl+Alt+R", "Ctrl+Alt+R"},
    };
    for (const auto& c : cases) {
        const QString keys = QString::fromUtf16(c.keys);
        SCOPED_TRACE(keys.toStdString());
        EXPECT_EQ(platformKeys(keys), QString::fromLatin1(c.shown));
    }
}

TEST(FontsTest, TheInterfaceFacesAreLoaded) {
    const struct {
        FontDesign design;
        const char* family;
    } cases[] = {
        {FontDesign::text, "Inter"},
        {FontDesign::mono, "JetBrains Mono"},
        {FontDesign::symbols, "Material Icons"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        // Without the bundled face, only a non-empty fallback family is required.
        if (!Fonts::isLoaded(c.design)) {
            // Without the package the system font stands in; that is what the fallback is for.
            EXPECT_FALSE(Fonts::family(c.design).isEmpty());
            continue;
        }
        EXPECT_EQ(Fonts::family(c.design), QString::fromLatin1(c.family));
        // QFontInfo reports the family actually resolved, confirming the face is usable and not
        // merely named.
        EXPECT_EQ(QFontInfo(Fonts::font(c.design, 12.0)).family(), QString::fromLatin1(c.family));
    }
}

TEST(TypoTest, TextStylesHaveTheirSizeAndWeight) {
    const struct {
        const char* name;
        QFont font;
        double size;
        QFont::Weight weight;
    } cases[] = {
        {"headline", Typo::headline(), 13.0, QFont::DemiBold},
        {"body", Typo::body(), 12.5, QFont::Normal},
        {"small", Typo::small(), 11.5, QFont::Normal},
        {"label", Typo::label(), 10.0, QFont::DemiBold},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reads the size through Fonts::size, since these point sizes are fractional.
        EXPECT_NEAR(Fonts::size(c.font), c.size, 0.01);
        EXPECT_EQ(c.font.weight(), c.weight);
        EXPECT_EQ(c.font.family(), Fonts::family(FontDesign::text));
    }
}

// Every name Symbols knows must map to a non-zero code point that the icon font holds, with a
// measurable width. An unknown name gives 0 and an empty size.
TEST(SymbolsTest, EveryNamedSymbolHasAGlyphInTheIconFont) {
    if (!Fonts::isLoaded(FontDesign::symbols)) {
        GTEST_SKIP() << "the Material Icons font is not installed";
    }
    const QFontMetricsF metrics(Symbols::font(13.0));
    for (const QString& name : Symbols::names()) {
        SCOPED_TRACE(name.toStdString());
        const char32_t code = Symbols::codePoint(name);
        ASSERT_NE(code, 0u);
        EXPECT_TRUE(metrics.inFontUcs4(uint(code)));
        EXPECT_GT(Symbols::size(name, 13.0).width(), 0.0);
    }
    EXPECT_EQ(Symbols::codePoint(u"no.such.symbol"), 0u);
    EXPECT_TRUE(Symbols::size(u"no.such.symbol", 13.0).isEmpty());
}

}  // namespace
}  // namespace lumivid
