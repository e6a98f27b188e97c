#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "pivora/kit_progress_bar.h"
#include "pivora/kit_spinner.h"
#include "pivora/motion_preference.h"

namespace pivora {
namespace {

// A window of either look, with an accent of its own that no stock control would draw in.
struct Look {
    const char* name;
    QColor window;
    QColor text;
};
const QColor kAccent(0x8F, 0x7B, 0xFF);
const Look kLooks[] = {{"light", QColor(0xF6, 0xF5, 0xF4), QColor(0, 0, 0, 237)},
                       {"dark", QColor(0x0D, 0x0B, 0x14), QColor(255, 255, 255, 237)}};

std::unique_ptr<QWidget> windowIn(const Look& look) {
    auto window = std::make_unique<QWidget>();
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, look.window);
    palette.setColor(QPalette::WindowText, look.text);
    palette.setColor(QPalette::Highlight, kAccent);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    return window;
}

int distance(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

void savePicture(const QImage& picture, const QString& name) {
    QDir().mkpath(KIT_TEST_PICTURES);
    picture.save(QString(KIT_TEST_PICTURES) + "/" + name + ".png");
}

// The motion the application asks for, for the life of the guard; motion again afterwards.
class MotionAsked {
public:
    explicit MotionAsked(bool reduced) {
        MotionPreference::follow([reduced] { return reduced; });
    }
    ~MotionAsked() { MotionPreference::follow({}); }
    MotionAsked(const MotionAsked&) = delete;
    MotionAsked& operator=(const MotionAsked&) = delete;
};

// The bar fills from the leading edge in the accent as far as its value goes; the rest of the
// track is a faint line on the window, never the accent, and nothing of a stock bar's frame.
TEST(KitProgressBarLook, FillsInTheAccentAsFarAsTheValue) {
    const struct {
        const char* what;
        int value;
        Qt::LayoutDirection direction;
        double filledFrom, filledTo;  // of the width; empty when nothing is filled
    } cases[] = {
        {"nothing yet", 0, Qt::LeftToRight, 0, 0},
        {"under half", 429, Qt::LeftToRight, 0.0, 0.429},
        {"all", 1000, Qt::LeftToRight, 0.0, 1.0},
        {"under half, right to left", 429, Qt::RightToLeft, 0.571, 1.0},
    };
    for (const Look& look : kLooks) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(look.name) + ", " + c.what);
            auto window = windowIn(look);
            window->resize(300, 30);
            auto* bar = new KitProgressBar(window.get());
            bar->setLayoutDirection(c.direction);
            bar->setRange(0, 1000);
            bar->setValue(c.value);
            bar->setGeometry(20, 12, 260, bar->sizeHint().height());
            window->show();
            QApplication::processEvents();
            const QImage picture = window->grab().toImage();
            savePicture(picture, QStringLiteral("kit-progress-%1-%2%3")
                                     .arg(look.name)
                                     .arg(c.value)
                                     .arg(c.direction == Qt::RightToLeft ? "-rtl" : ""));
            const int y = bar->geometry().center().y();
            // Clear of the rounded ends and of the fill's own end.
            for (const double at : {0.03, 0.2, 0.35, 0.5, 0.65, 0.8, 0.97}) {
                const int x = bar->x() + int(at * bar->width());
                const bool filled = at > c.filledFrom + 0.02 && at < c.filledTo - 0.02;
                const QColor shown = picture.pixelColor(x, y);
                if (filled) {
                    EXPECT_LE(distance(shown, kAccent), 6) << at << ": " << shown.name().toStdString();
                } else if (at < c.filledFrom - 0.02 || at > c.filledTo + 0.02) {
                    EXPECT_GT(distance(shown, kAccent), 60) << at << ": " << shown.name().toStdString();
                    EXPECT_GT(distance(shown, look.window), 8) << at << ": the track shows";
                    EXPECT_LT(distance(shown, look.window), 70) << at << ": the track is faint";
                }
            }
            // Above and below the thin track: the window itself.
            EXPECT_EQ(picture.pixelColor(bar->x() + bar->width() / 2, bar->y() - 2), look.window);
            EXPECT_EQ(picture.pixelColor(bar->x() + bar->width() / 2, bar->geometry().bottom() + 3), look.window);
        }
    }
}

// The busy sign turns while it is shown, unless less motion is asked for: then it stands still,
// also when the wish comes while it turns; hidden, it stops.
TEST(KitSpinnerLook, TurnsOnlyWhileShownAndMotionIsWanted) {
    const struct {
        const char* what;
        bool reducedAtShow;
        bool reducedLater;
    } cases[] = {
        {"motion wanted", false, false},
        {"less motion asked for", true, true},
        {"less motion asked for while it turns", false, true},
    };
    for (const Look& look : kLooks) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(look.name) + ", " + c.what);
            auto window = windowIn(look);
            window->resize(60, 60);
            auto* spinner = new KitSpinner(window.get());
            spinner->move(20, 20);
            {
                MotionAsked asked(c.reducedAtShow);
                window->show();
                QApplication::processEvents();
            }
            MotionAsked asked(c.reducedLater);
            const QImage first = window->grab().toImage();
            savePicture(first, QStringLiteral("kit-spinner-%1").arg(look.name));
            // An arc in the accent, and a faint ring round the rest of the circle.
            int arc = 0;
            int ring = 0;
            for (int y = spinner->y(); y <= spinner->geometry().bottom(); ++y) {
                for (int x = spinner->x(); x <= spinner->geometry().right(); ++x) {
                    const QColor shown = first.pixelColor(x, y);
                    arc += distance(shown, kAccent) <= 40;
                    ring += distance(shown, kAccent) > 60 && distance(shown, look.window) > 8;
                }
            }
            EXPECT_GT(arc, 15) << "the arc, in the accent";
            EXPECT_GT(ring, arc) << "the ring, longer than the arc";
            if (!c.reducedLater) {
                EXPECT_TRUE(spinner->isTurning());
                EXPECT_TRUE(QTest::qWaitFor([&] { return window->grab().toImage() != first; }, 5000))
                    << "the arc moved on";
            } else {
                // Given turns to take: one tick stops a spinner that was turning.
                EXPECT_TRUE(QTest::qWaitFor([&] { return !spinner->isTurning(); }, 5000)) << "it stopped";
                const QImage still = window->grab().toImage();
                QApplication::processEvents();
                EXPECT_EQ(window->grab().toImage(), still) << "it stands still";
            }
            spinner->hide();
            EXPECT_FALSE(spinner->isTurning()) << "hidden, nothing turns";
        }
    }
}

}  // namespace
}  // namespace pivora
