#include <QPaintEvent>

#include "scrubber_fixture.h"

namespace lumivid::test {
namespace {

// Collects the parts of a widget that get painted.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget* widget) { widget->installEventFilter(this); }
    QRegion painted;
    int paints = 0;

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        return false;
    }
};

ProjectSettings everyBar() {
    return settingsWith([](ProjectSettings& p) {
        p.trimStart = 4;
        p.trimEnd = 55;
        p.zooms = {ZoomSegment{Uuid::random(), 8, 18, 2}, ZoomSegment{Uuid::random(), 56, 56.1, 1.8}};
        p.speeds = {SpeedSegment{Uuid::random(), 14, 30, 2}};
        p.cuts = {CutSegment{Uuid::random(), 24, 34}};
    });
}

TEST(ScrubberLookTest, TheTrackShowsEachSegmentAndTheTrims) {
    ScrubberStage s(everyBar());
    s.model->seek(20);
    const QImage image = s.picture();
    // The track's middle line and its speed line, in the window.
    const int middle = ScrubberStage::kTop + 16 + 6;
    const int speedLine = ScrubberStage::kTop + 16 + 12 - 3;
    const auto at = [&](double seconds, int y) { return image.pixelColor(int(s.scrubber->xOf(seconds)) + 0, y); };
    const QColor ground = Ink::raised();
    const QColor zoomed = over(withAlpha(Ink::zoom(), 0.55), ground);
    const QColor shaded = over(withAlpha(Ink::canvas(), 0.8), ground);
    struct Case {
        const char* what;
        double seconds;
        int y;
        QColor expected;
    };
    const Case cases[] = {
        {"plain ground", 2.0 + 45, middle, ground},
        {"a zoom", 10.5, middle, zoomed},
        {"a tenth of a second of zoom stays two points wide", 56.15, middle,
         over(withAlpha(Ink::canvas(), 0.8), zoomed)},
        {"and no wider", 56.25, middle, shaded},
        {"a speed bar along the bottom", 15.5, speedLine, Ink::speed()},
        {"the trimmed start", 2.5, middle, shaded},
        {"the trimmed end", 57.5, middle, shaded},
    };
    for (const Case& c : cases) EXPECT_COLOR_NEAR(at(c.seconds, c.y), c.expected, 3) << c.what;
    // A cut covers the speed bar under it with its dark shade and red stripes.
    int red = 0;
    for (int x = int(s.scrubber->xOf(24)) + 1; x < int(s.scrubber->xOf(34)); ++x) {
        const QColor pixel = image.pixelColor(x, speedLine);
        EXPECT_NE(pixel, Ink::speed()) << "under the cut at x " << x;
        if (pixel.red() > pixel.blue() + 20) ++red;
    }
    EXPECT_GT(red, 0) << "the cut's hatching";
    s.save(QStringLiteral("bars"));
}

// The playhead standing on a ruler label leaves the label as it is: its head sits below the
// figures, wherever along the label it stands.
TEST(ScrubberLookTest, ThePlayheadLeavesTheRulerLabelUnderItReadable) {
    // 10 points a second: a label every 10 s, "0:10" drawn just right of its tick.
    ScrubberStage s;
    s.model->seek(45);
    const QImage away = s.picture();
    const int labelLeft = int(std::floor(s.scrubber->xOf(10)));
    // The label's ink: the pixels of the ruler beside the tick that differ from the panel.
    QRect ink;
    for (int y = ScrubberStage::kTop; y < ScrubberStage::kTop + 12; ++y) {
        for (int x = labelLeft + 2; x < labelLeft + 40; ++x) {
            if (colorDistance(away.pixelColor(x, y), Ink::panel()) > 30) ink |= QRect(x, y, 1, 1);
        }
    }
    ASSERT_FALSE(ink.isEmpty()) << "the label is drawn";
    for (const double at : {10.4, 11.2, 12.0, 12.8}) {
        SCOPED_TRACE(at);
        s.model->seek(at);
        const QImage over = s.picture();
        int changed = 0;
        for (int y = ink.top(); y <= ink.bottom(); ++y) {
            for (int x = ink.left(); x <= ink.right(); ++x) {
                changed += colorDistance(over.pixelColor(x, y), away.pixelColor(x, y)) > 24 ? 1 : 0;
            }
        }
        EXPECT_EQ(changed, 0) << "of the label's " << ink.width() * ink.height() << " pixels";
        // The head is there, below the label.
        const int headX = int(std::lround(s.scrubber->xOf(at)));
        EXPECT_GT(over.pixelColor(headX, ink.bottom() + 3).lightness(), 200);
    }
    s.model->seek(11.2);
    s.save(QStringLiteral("playhead-on-a-label"));
}

// The clock moves the playhead 60 times a second while the reel plays; the rest of the
// scrubber stays as it is drawn.
TEST(ScrubberLookTest, OnlyWhatMovesIsPaintedAgain) {
    ScrubberStage s(everyBar());
    PaintLog log(s.scrubber);
    QApplication::processEvents();

    log.painted = {};
    s.model->seek(10);
    QApplication::processEvents();
    const QRect before = ScrubberPlayhead::area(s.scrubber->xOf(0), Scrubber::kHeight).toAlignedRect();
    const QRect after = ScrubberPlayhead::area(s.scrubber->xOf(10), Scrubber::kHeight).toAlignedRect();
    EXPECT_FALSE(log.painted.isEmpty());
    EXPECT_TRUE((log.painted - QRegion(before) - QRegion(after)).isEmpty())
        << "painted " << log.painted.boundingRect().width() << " points wide";

    log.painted = {};
    log.paints = 0;
    test::writeSettings(*s.model, settingsWith([&](ProjectSettings& p) {
        p = s.model->settings();
        p.padding = 0.12;
    }));
    QApplication::processEvents();
    EXPECT_EQ(log.paints, 0) << "a change the scrubber does not show";

    test::writeSettings(*s.model, settingsWith([&](ProjectSettings& p) {
        p = s.model->settings();
        p.trimStart = 6;
    }));
    QApplication::processEvents();
    EXPECT_EQ(log.painted.boundingRect(), s.scrubber->rect()) << "a new trim draws the track again";
}

TEST(ScrubberLookTest, PicturesOfHoverAndDrag) {
    ScrubberStage s(everyBar());
    s.model->seek(12);
    const double out = s.scrubber->boundaries().back();
    s.moveTo(s.handleAt(out));
    s.stage().advance(200);
    EXPECT_EQ(s.tipAt(s.handleAt(out)), QStringLiteral("Out point — drag to trim the end"));
    s.save(QStringLiteral("help"));

    s.press(s.handleAt(out));
    s.moveTo(s.handleAt(out - 0.5));
    s.moveTo(s.handleAt(46));
    s.stage().advance(200);
    EXPECT_DOUBLE_EQ(s.scrubber->handleLight(int(s.scrubber->boundaries().size()) - 1), 1.0);
    s.save(QStringLiteral("drag"));
    s.release(s.handleAt(46));
}

}  // namespace
}  // namespace lumivid::test
