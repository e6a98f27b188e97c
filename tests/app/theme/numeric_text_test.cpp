// A figure whose changed characters roll: what a change looks like part-way, where it ends,
// which way it rolls, and the plain fade that replaces it when the user asked for less motion.

#include <QApplication>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

#include "app/polish/motion.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/numeric_text.h"
#include "widget_support.h"

namespace lumivid {
namespace {

using test::MotionSetting;

using Count = NumericText::Count;

constexpr std::int64_t kPartWayMs = 80;
constexpr std::int64_t kSettleMs = 3000;
const QSize kBox(160, 48);

QFont figureFont() { return Fonts::font(FontDesign::mono, 24, QFont::Medium); }

NumericText* figure(test::Stage& stage, const QString& text, QPoint at) {
    auto* widget = new NumericText(text, stage.window());
    widget->setFont(figureFont());
    widget->setColor(Ink::text());
    widget->setGeometry(QRect(at, kBox));
    return widget;
}

QImage crop(const QImage& window, const QWidget* widget) { return window.copy(widget->geometry()); }

// The columns of character `index` of a monospaced text drawn from the left edge, less a
// pixel on each side for the antialiased edges of a neighbour.
QRect columnsOf(int index) {
    const qreal advance = QFontMetricsF(figureFont()).horizontalAdvance(QLatin1Char('0'));
    const int left = int(std::ceil(advance * index)) + 1;
    const int right = int(std::floor(advance * (index + 1))) - 1;
    return QRect(left, 0, right - left, kBox.height());
}

// How bright the text makes each row, summed across the picture.
std::vector<double> inkByRow(const QImage& picture) {
    const QColor ground = test::Stage::background();
    std::vector<double> rows(std::size_t(picture.height()), 0.0);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            rows[std::size_t(y)] += test::colorDistance(picture.pixelColor(x, y), ground);
    return rows;
}

double inkTotal(const QImage& picture) {
    double total = 0;
    for (double row : inkByRow(picture)) total += row;
    return total;
}

// The height at which the ink is centred.
double inkCentre(const QImage& picture) {
    const std::vector<double> rows = inkByRow(picture);
    double sum = 0, weighted = 0;
    for (std::size_t y = 0; y < rows.size(); ++y) {
        sum += rows[y];
        weighted += rows[y] * double(y);
    }
    return sum > 0 ? weighted / sum : -1;
}

// Rows that carry ink, as flags.
std::vector<bool> inkedRows(const QImage& picture) {
    std::vector<bool> inked;
    for (double row : inkByRow(picture)) inked.push_back(row > 0);
    return inked;
}

struct ChangeCase {
    const char* name;
    const char* from;
    const char* to;
    Count count;
    std::vector<int> kept;  // characters that stay
    std::vector<int> changed;
};

const ChangeCase kChanges[] = {
    {"last digit", "12", "13", Count::up, {0}, {1}},
    {"page counter", "01 / 05", "02 / 05", Count::up, {0, 2, 3, 4, 5, 6}, {1}},
    {"zoom going down", "2.0×", "1.9×", Count::down, {1, 3}, {0, 2}},
    {"carry over", "0:59", "1:00", Count::up, {1}, {0, 2, 3}},
    {"countdown", "3", "2", Count::down, {}, {0}},
    {"one more digit", "9", "10", Count::up, {}, {0, 1}},
    {"from nothing", "", "3", Count::down, {}, {0}},
    {"to nothing", "4", "", Count::down, {}, {0}},
};

// Part-way through, a change shows neither end; it ends exactly as a figure made with the
// new text; characters that stay do not move a pixel at any moment.
TEST(NumericTextTest, OnlyChangedCharactersMoveAndTheEndIsTheNewText) {
    for (const bool reduced : {false, true}) {
        MotionSetting motion(reduced);
        QImage sheet(kBox.width() * 3, kBox.height() * int(std::size(kChanges)), QImage::Format_RGB32);
        QPainter sheetPainter(&sheet);
        int row = 0;
        for (const ChangeCase& c : kChanges) {
            SCOPED_TRACE(std::string(c.name) + (reduced ? ", reduced motion" : ""));
            test::Stage stage;
            NumericText* changing = figure(stage, QString::fromUtf8(c.from), {10, 10});
            NumericText* fresh = figure(stage, QString::fromUtf8(c.to), {10, 80});
            stage.show();
            const QImage before = crop(stage.grab(), changing);

            changing->setText(QString::fromUtf8(c.to), c.count);
            EXPECT_TRUE(changing->isChanging());
            EXPECT_EQ(changing->text(), QString::fromUtf8(c.to));
            stage.advance(kPartWayMs);
            const QImage partWay = crop(stage.grab(), changing);
            stage.advance(kSettleMs);
            EXPECT_FALSE(changing->isChanging());
            const QImage after = crop(stage.grab(), changing);

            EXPECT_EQ(after, crop(stage.grab(), fresh)) << "ends as the new text shows at rest";
            EXPECT_NE(partWay, before);
            EXPECT_NE(partWay, after);
            for (int kept : c.kept) {
                const QRect columns = columnsOf(kept);
                EXPECT_EQ(partWay.copy(columns), before.copy(columns)) << "character " << kept << " stays still";
                EXPECT_EQ(after.copy(columns), before.copy(columns)) << "character " << kept;
            }
            for (int changed : c.changed) {
                const QRect columns = columnsOf(changed);
                EXPECT_NE(partWay.copy(columns), before.copy(columns)) << "character " << changed << " changes";
                EXPECT_NE(partWay.copy(columns), after.copy(columns)) << "character " << changed;
            }
            sheetPainter.drawImage(0, row * kBox.height(), before);
            sheetPainter.drawImage(kBox.width(), row * kBox.height(), partWay);
            sheetPainter.drawImage(2 * kBox.width(), row * kBox.height(), after);
            ++row;
        }
        sheetPainter.end();
        // Each row: before, part-way, after.
        EXPECT_TRUE(sheet.save(QStringLiteral(LUMIVID_UI_SHOTS_DIR "/numeric-text-changes%1.png")
                                   .arg(reduced ? QStringLiteral("-reduced-motion") : QString())));
    }
}

// A character appearing or leaving alone shows where it travels: counting down, new ones
// come from above and old ones leave downwards; counting up, the reverse. With less motion
// it stays on its line and only fades.
TEST(NumericTextTest, DirectionFollowsTheCountAndLessMotionOnlyFades) {
    const struct {
        const char* name;
        const char* from;
        const char* to;
        Count count;
        bool reduced;
        int shift;  // -1: the ink sits higher than at rest, +1: lower, 0: on its line
    } cases[] = {
        {"leaving, counting down", "8", " ", Count::down, false, +1},
        {"leaving, counting up", "8", " ", Count::up, false, -1},
        {"arriving, counting down", " ", "8", Count::down, false, -1},
        {"arriving, counting up", " ", "8", Count::up, false, +1},
        {"leaving, less motion", "8", " ", Count::down, true, 0},
        {"arriving, less motion", " ", "8", Count::up, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MotionSetting motion(c.reduced);
        test::Stage stage;
        NumericText* changing = figure(stage, QString::fromUtf8(c.from), {10, 10});
        NumericText* resting = figure(stage, QStringLiteral("8"), {10, 80});
        stage.show();
        changing->setText(QString::fromUtf8(c.to), c.count);
        stage.advance(kPartWayMs);
        const QImage grab = stage.grab();
        const QImage partWay = crop(grab, changing);
        const QImage rest = crop(grab, resting);
        const double shift = inkCentre(partWay) - inkCentre(rest);
        if (c.shift == 0) {
            EXPECT_NEAR(shift, 0.0, 0.3);
            const std::vector<bool> moving = inkedRows(partWay);
            const std::vector<bool> still = inkedRows(rest);
            for (std::size_t y = 0; y < moving.size(); ++y)
                EXPECT_TRUE(!moving[y] || still[y]) << "row " << y << " is clear in the still figure";
        } else {
            EXPECT_GT(shift * c.shift, 1.0) << "shift " << shift;
        }
        EXPECT_LT(inkTotal(partWay), inkTotal(rest)) << "part-way it is fading";
        EXPECT_GT(inkTotal(partWay), 0.0);
    }
}

// Less motion: a change of several characters never inks a row that neither end inks.
TEST(NumericTextTest, LessMotionStaysInsideTheRowsOfBothEnds) {
    MotionSetting motion(true);
    for (const ChangeCase& c : kChanges) {
        SCOPED_TRACE(c.name);
        test::Stage stage;
        NumericText* changing = figure(stage, QString::fromUtf8(c.from), {10, 10});
        stage.show();
        const std::vector<bool> before = inkedRows(crop(stage.grab(), changing));
        changing->setText(QString::fromUtf8(c.to), c.count);
        stage.advance(kPartWayMs);
        const std::vector<bool> partWay = inkedRows(crop(stage.grab(), changing));
        stage.advance(kSettleMs);
        const std::vector<bool> after = inkedRows(crop(stage.grab(), changing));
        for (std::size_t y = 0; y < partWay.size(); ++y)
            EXPECT_TRUE(!partWay[y] || before[y] || after[y]) << "row " << y;
    }
}

TEST(NumericTextTest, ChangesAtOnceOrRestartingEndOnTheLatestText) {
    MotionSetting motion(false);
    const struct {
        const char* name;
        std::function<void(NumericText&, test::Stage&)> act;
        bool changing;
    } cases[] = {
        {"shown at once", [](NumericText& t, test::Stage&) { t.showText(QStringLiteral("42")); }, false},
        {"the same text again", [](NumericText& t, test::Stage&) { t.setText(QStringLiteral("07")); }, false},
        {"a second change part-way",
         [](NumericText& t, test::Stage& stage) {
             t.setText(QStringLiteral("08"));
             stage.advance(kPartWayMs);
             t.setText(QStringLiteral("42"), Count::down);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::Stage stage;
        NumericText* changing = figure(stage, QStringLiteral("07"), {10, 10});
        stage.show();
        c.act(*changing, stage);
        EXPECT_EQ(changing->isChanging(), c.changing);
        stage.advance(kSettleMs);
        NumericText* fresh = figure(stage, changing->text(), {10, 80});
        stage.show();
        const QImage grab = stage.grab();
        EXPECT_EQ(crop(grab, changing), crop(grab, fresh));
    }
}

// A figure that gets shorter keeps the room of the longer one until the change ends, so the
// characters on their way out are not cut off.
TEST(NumericTextTest, RoomForBothTextsWhileChanging) {
    MotionSetting motion(false);
    const struct {
        const char* from;
        const char* to;
    } cases[] = {{"10", "9"}, {"9", "10"}, {"1 reel", "12 reels"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        test::Stage stage;
        NumericText* changing = figure(stage, QString::fromUtf8(c.from), {10, 10});
        stage.show();
        const auto widthOf = [&](const char* text) {
            return int(std::ceil(NumericTextTransition::width(QString::fromUtf8(text), figureFont())));
        };
        changing->setText(QString::fromUtf8(c.to));
        EXPECT_EQ(changing->sizeHint().width(), std::max(widthOf(c.from), widthOf(c.to)));
        stage.advance(kSettleMs);
        EXPECT_EQ(changing->sizeHint().width(), widthOf(c.to));
    }
}

TEST(NumericTextTest, TheCallersSpringDrivesTheChange) {
    MotionSetting motion(false);
    test::Stage stage;
    NumericText* quick = figure(stage, QStringLiteral("1"), {10, 10});
    NumericText* slow = figure(stage, QStringLiteral("1"), {10, 80});
    EXPECT_EQ(quick->animation(), Motion::spring());
    slow->setAnimation(Animation::spring(1.2, 1.0));
    stage.show();
    quick->setText(QStringLiteral("2"));
    slow->setText(QStringLiteral("2"));
    stage.advance(800);
    EXPECT_FALSE(quick->isChanging());
    EXPECT_TRUE(slow->isChanging());
}

}  // namespace
}  // namespace lumivid
