// A state word that cross-fades: part-way both words show faintly in their own colours, and
// it ends exactly as the new word drawn still.

#include <QPainter>

#include <gtest/gtest.h>

#include "app/polish/manual_clock.h"
#include "app/theme/fading_text.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "widget_support.h"

namespace lumivid {
namespace {

using test::MotionSetting;

QImage shown(FadingText& word) {
    QImage image(word.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Ink::panel());
    word.render(&image);
    return image;
}

// How much of a colour's ink the picture holds: the sum over pixels near that hue.
double inkOf(const QImage& image, const QColor& ink) {
    double total = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            const double distance = std::abs(p.hueF() - ink.hueF());
            if (p.saturationF() > 0.3 && p.valueF() > 0.2 && std::min(distance, 1.0 - distance) < 0.04)
                total += p.valueF();
        }
    }
    return total;
}

TEST(FadingTextTest, CrossFadesToTheNewWordInItsOwnColour) {
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "less motion" : "full motion");
        MotionSetting motion(reduced);
        ManualClock clock;
        FadingText word(nullptr, clock);
        FadingText still(nullptr, clock);
        for (FadingText* w : {&word, &still}) {
            w->setFont(Fonts::font(FontDesign::mono, 10.5, QFont::Bold));
            w->resize(64, 20);
        }
        word.setText(QStringLiteral("REC"), Ink::tally());
        EXPECT_FALSE(word.isChanging()) << "the first word simply appears";
        still.setText(QStringLiteral("REC"), Ink::tally());
        EXPECT_EQ(shown(word), shown(still));

        word.setText(QStringLiteral("PAUSED"), Ink::warn());
        ASSERT_TRUE(word.isChanging());
        clock.advance(100);  // half-way through the plain fade
        const QImage partWay = shown(word);
        clock.advance(3000);
        EXPECT_FALSE(word.isChanging());
        FadingText paused(nullptr, clock);
        paused.setFont(word.font());
        paused.resize(word.size());
        paused.setText(QStringLiteral("PAUSED"), Ink::warn());
        const QImage end = shown(paused);
        EXPECT_EQ(shown(word), end);

        // Part-way: the leaving word keeps its red, the coming one is amber, both fainter than
        // at rest.
        const double redAtRest = inkOf(shown(still), Ink::tally());
        const double amberAtRest = inkOf(end, Ink::warn());
        ASSERT_GT(redAtRest, 0.0);
        ASSERT_GT(amberAtRest, 0.0);
        EXPECT_GT(inkOf(partWay, Ink::tally()), 0.02 * redAtRest);
        EXPECT_LT(inkOf(partWay, Ink::tally()), 0.95 * redAtRest);
        EXPECT_GT(inkOf(partWay, Ink::warn()), 0.02 * amberAtRest);
        EXPECT_LT(inkOf(partWay, Ink::warn()), 0.95 * amberAtRest);
        if (!reduced) {
            EXPECT_TRUE(partWay.save(QStringLiteral(LUMIVID_UI_SHOTS_DIR "/fading-text-part-way.png")));
        }
    }
}

}  // namespace
}  // namespace lumivid
