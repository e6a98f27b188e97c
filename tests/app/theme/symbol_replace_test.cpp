// A symbol giving way to another: part-way it shows neither end, it ends exactly as the new
// symbol drawn still, and with less motion the two only cross-fade at full size.

#include <QPainter>

#include <gtest/gtest.h>

#include "app/polish/manual_clock.h"
#include "app/theme/ink.h"
#include "app/theme/symbol_replace.h"
#include "app/theme/symbols.h"
#include "widget_support.h"

namespace lumivid {
namespace {

using test::MotionSetting;

// Forty ms is taken as early enough that a change is still under way. Three seconds is taken as
// long past its end.
constexpr std::int64_t kSymbolPartWayMs = 40;
constexpr std::int64_t kSymbolSettleMs = 3000;

// Renders a drawing onto a 48×48 antialiased image cleared to transparent. Pictures from
// SymbolReplace and from Symbols::draw can then be compared pixel for pixel with operator==.
QImage picture(const std::function<void(QPainter&, const QRectF&)>& draw) {
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, QRectF(0, 0, 48, 48));
    return image;
}

// Uses the same box, ink and size 20 as still(), so a settled replace compares equal to the plain
// symbol.
QImage drawn(const SymbolReplace& replace) {
    return picture([&](QPainter& p, const QRectF& box) { replace.paint(p, box, Ink::text(), 20); });
}

QImage still(const QString& name) {
    return picture([&](QPainter& p, const QRectF& box) { Symbols::draw(p, box, name, Ink::text(), 20); });
}

// The smallest rectangle holding every pixel with some ink, and the ink's sum.
QRect inkBounds(const QImage& image) {
    // A default QRect is null, and OR-ing in each inked 1×1 pixel grows it. An image with no ink
    // leaves it null.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// Sums the alpha of every pixel. Fading or shrinking the symbol lowers the total, so one number
// follows both.
double symbolInk(const QImage& image) {
    double total = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) total += qAlpha(image.pixel(x, y));
    return total;
}

// Each case sets a first symbol, which must appear at once, then a second. After 40 ms the picture
// must match neither symbol. After another 3000 ms it must match the new one exactly. The last
// case repeats the first pair with less motion.
TEST(SymbolReplaceTest, ChangesPartWayAndEndsAsTheNewSymbol) {
    const struct {
        const char* from;
        const char* to;
        bool reduced;
    } cases[] = {
        {"mic.slash", "mic.fill", false},
        {"video.fill", "video.slash", false},
        {"pause.fill", "play.fill", false},
        {"mic.slash", "mic.fill", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to + (c.reduced ? ", less motion" : ""));
        MotionSetting motion(c.reduced);
        ManualClock clock;
        SymbolReplace replace(clock);
        replace.setSymbol(QString::fromLatin1(c.from));
        EXPECT_FALSE(replace.isChanging()) << "the first symbol simply appears";
        // Exact image equality: before any change the replace draws the symbol just as
        // Symbols::draw would.
        EXPECT_EQ(drawn(replace), still(QString::fromLatin1(c.from)));
        replace.setSymbol(QString::fromLatin1(c.to));
        EXPECT_TRUE(replace.isChanging());
        clock.advance(kSymbolPartWayMs);
        const QImage partWay = drawn(replace);
        EXPECT_NE(partWay, still(QString::fromLatin1(c.from)));
        EXPECT_NE(partWay, still(QString::fromLatin1(c.to)));
        clock.advance(kSymbolSettleMs);
        EXPECT_FALSE(replace.isChanging());
        EXPECT_EQ(drawn(replace), still(QString::fromLatin1(c.to)));
    }
}

// A symbol leaving for none shows the way out alone: it shrinks as it fades, or with less
// motion keeps its size and only fades.
TEST(SymbolReplaceTest, TheOldSymbolShrinksUnlessMotionIsReduced) {
    // Setting an empty QString leaves only the outgoing symbol. Part-way it must keep some ink but
    // less than at rest, and its inked box must stay inside the resting one.
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "less motion" : "motion");
        MotionSetting motion(reduced);
        ManualClock clock;
        SymbolReplace replace(clock);
        replace.setSymbol(QStringLiteral("mic.fill"));
        const QImage rest = drawn(replace);
        replace.setSymbol(QString());
        clock.advance(kSymbolPartWayMs);
        const QImage partWay = drawn(replace);
        ASSERT_GT(symbolInk(partWay), 0.0);
        EXPECT_LT(symbolInk(partWay), symbolInk(rest));
        const QRect restBounds = inkBounds(rest);
        const QRect partWayBounds = inkBounds(partWay);
        if (reduced) {
            EXPECT_TRUE(restBounds.contains(partWayBounds));
            // With less motion the size is kept. Two pixels of slack allow for faint edge pixels
            // that fade out entirely.
            EXPECT_GE(partWayBounds.width(), restBounds.width() - 2);
        } else {
            EXPECT_TRUE(restBounds.contains(partWayBounds));
            const auto area = [](const QRect& r) { return r.width() * r.height(); };
            // Below 80% of the resting area means the inked box really shrank rather than just
            // lost its edges.
            EXPECT_LT(area(partWayBounds), 0.8 * area(restBounds)) << "it shrinks about its centre";
        }
    }
}

}  // namespace
}  // namespace lumivid
