#include "app/editor/preview_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPalette>
#include <QTest>
#include <QWidget>

namespace lumivid {
namespace {

const QColor kLeftHalf(230, 120, 40);
const QColor kRightHalf(40, 160, 220);
const QColor kStage(128, 128, 128);
// The empty rectangle's fill, as 8-bit channels.
const QColor kEmpty(10, 9, 15);

// A rendered frame as the player hands it over: premultiplied, opaque, its halves in two colours.
std::shared_ptr<const QImage> frame(QSize size, QColor left = kLeftHalf, QColor right = kRightHalf) {
    auto image = std::make_shared<QImage>(size, QImage::Format_ARGB32_Premultiplied);
    image->fill(right);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width() / 2; ++x) image->setPixelColor(x, y, left);
    return image;
}

int distance(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

int lightness(const QColor& c) { return c.red() + c.green() + c.blue(); }

// The preview on a grey stage that fills the window, as the editor's stage holds it.
class Stage {
public:
    explicit Stage(QSize size) {
        QPalette palette = window_.palette();
        palette.setColor(QPalette::Window, kStage);
        window_.setPalette(palette);
        window_.setAutoFillBackground(true);
        window_.resize(size);
        view_ = new PreviewView(&window_);
        view_->resize(size);
        window_.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }
    PreviewView& view() { return *view_; }
    QImage grab() {
        QApplication::processEvents();
        return window_.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

private:
    QWidget window_;
    PreviewView* view_ = nullptr;
};

void save(const QImage& image, const std::string& name) {
    QDir().mkpath(QStringLiteral(LUMIVID_SHOTS_DIR));
    ASSERT_TRUE(image.save(QStringLiteral(LUMIVID_SHOTS_DIR "/preview-%1.png").arg(QString::fromStdString(name))));
}

struct GeometryCase {
    std::string name;
    QSize view;
    std::optional<QSize> frame;
    double canvasAspect = 0;  // 0: left as it starts
    double expectedAspect = 0;
};

// The rectangle fills the view along one axis, is centred along the other, and has the shape
// of the frame itself (whatever the canvas's shape says), or the canvas's before any frame.
TEST(PreviewViewTest, RectangleIsFittedCentredAndWhole) {
    const GeometryCase cases[] = {
        {"empty, 16:9 before the first frame", {960, 640}, std::nullopt, 0, 16.0 / 9.0},
        {"empty, the recording's own 4:3", {960, 640}, std::nullopt, 4.0 / 3.0, 4.0 / 3.0},
        {"empty, 9:16 canvas in a wide view", {1000, 500}, std::nullopt, 9.0 / 16.0, 9.0 / 16.0},
        {"empty, an unusable aspect keeps 16:9", {960, 640}, std::nullopt, -2, 16.0 / 9.0},
        {"16:9 frame in a wide view", {1280, 800}, QSize(1600, 900), 0, 16.0 / 9.0},
        {"9:16 frame in a wide view", {1280, 720}, QSize(900, 1600), 0, 9.0 / 16.0},
        {"16:9 frame in a tall view", {480, 800}, QSize(1600, 900), 0, 16.0 / 9.0},
        {"the frame's shape wins over the canvas's", {1280, 800}, QSize(1600, 900), 1.0, 16.0 / 9.0},
        {"odd view sizes", {1001, 563}, QSize(1200, 1200), 0, 1.0},
        {"a view of one odd pixel more", {1101, 620}, QSize(1600, 900), 0, 16.0 / 9.0},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewView view;
        view.resize(c.view);
        if (c.canvasAspect != 0) view.setCanvasAspect(c.canvasAspect);
        if (c.frame) view.setImage(frame(*c.frame));
        const QRect r = view.pictureRect();
        const int left = r.left();
        const int right = c.view.width() - 1 - r.right();
        const int top = r.top();
        const int bottom = c.view.height() - 1 - r.bottom();
        EXPECT_TRUE(QRect(QPoint(0, 0), c.view).contains(r))
            << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        EXPECT_TRUE((left == 0 && right == 0) || (top == 0 && bottom == 0)) << "fills neither axis";
        EXPECT_LE(std::abs(left - right), 1);
        EXPECT_LE(std::abs(top - bottom), 1);
        // Outward to whole pixels adds at most a pixel on each side of the exact fit.
        EXPECT_NEAR(r.width(), c.expectedAspect * r.height(), 2 + 2 * c.expectedAspect);
    }
}

struct ScreenCase {
    std::string name;
    QSize view;
    std::optional<QSize> frame;
    double canvasAspect = 0;
};

// Every state on screen: the frame (or the empty fill) exactly within the rectangle, a faint
// hairline just outside it, the shadow falling below it, and the stage untouched beyond.
TEST(PreviewViewTest, StatesOnScreen) {
    const ScreenCase cases[] = {
        {"empty-16x9", {960, 640}, std::nullopt, 0},
        {"empty-source-4x3", {960, 640}, std::nullopt, 4.0 / 3.0},
        {"wide-frame-wide-view", {1280, 800}, QSize(1600, 900), 0},
        {"tall-frame-wide-view", {1280, 720}, QSize(900, 1600), 0},
        {"wide-frame-tall-view", {480, 800}, QSize(1600, 900), 0},
        {"wide-frame-small-view", {560, 400}, QSize(1600, 900), 0},
        {"wide-frame-one-to-one", {1600, 1000}, QSize(1600, 900), 0},
    };
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage(c.view);
        PreviewView& view = stage.view();
        if (c.canvasAspect != 0) view.setCanvasAspect(c.canvasAspect);
        if (c.frame) view.setImage(frame(*c.frame));
        const QImage shot = stage.grab();
        save(shot, c.name);
        const QRect r = view.pictureRect();
        const int midY = r.center().y();
        const QColor leftInside = c.frame ? kLeftHalf : kEmpty;
        const QColor rightInside = c.frame ? kRightHalf : kEmpty;
        // The picture reaches the rectangle's edges and stops there.
        EXPECT_LE(distance(shot.pixelColor(r.left(), midY), leftInside), 2);
        EXPECT_LE(distance(shot.pixelColor(r.left() + r.width() / 4, midY), leftInside), 2);
        EXPECT_LE(distance(shot.pixelColor(r.right() - r.width() / 4, midY), rightInside), 2);
        EXPECT_LE(distance(shot.pixelColor(r.right(), midY), rightInside), 2);
        EXPECT_LE(distance(shot.pixelColor(r.center().x() - r.width() / 4, r.top()), leftInside), 2);
        EXPECT_LE(distance(shot.pixelColor(r.center().x() - r.width() / 4, r.bottom()), leftInside), 2);
        // The hairline: the pixel just outside is lighter than the shadow a little further out.
        if (r.left() >= 3) {
            EXPECT_GT(lightness(shot.pixelColor(r.left() - 1, midY)),
                      lightness(shot.pixelColor(r.left() - 3, midY)) + 3 * 4);
        }
        if (r.top() >= 3) {
            const int x = r.center().x();
            EXPECT_GT(lightness(shot.pixelColor(x, r.top() - 1)), lightness(shot.pixelColor(x, r.top() - 3)) + 3 * 4);
        }
        // The shadow: darker below the rectangle than above it, and nothing at all far out.
        if (r.top() >= 30 && r.bottom() + 30 < shot.height()) {
            const int x = r.center().x();
            const QColor below = shot.pixelColor(x, r.bottom() + 20);
            const QColor above = shot.pixelColor(x, r.top() - 20);
            EXPECT_LT(lightness(below), lightness(above) - 3 * 10);
            EXPECT_LT(lightness(above), lightness(kStage));
        }
        if (r.left() > 150) {
            EXPECT_EQ(shot.pixelColor(r.left() - 150, midY), kStage);
        }
        if (r.top() > 150) {
            EXPECT_EQ(shot.pixelColor(r.center().x(), r.top() - 150), kStage);
        }
    }
}

struct NextFrameCase {
    std::string name;
    QSize view;
};

// A new frame replaces what is shown, also where the frame is drawn scaled from a kept copy.
TEST(PreviewViewTest, NextFrameIsShown) {
    const NextFrameCase cases[] = {
        {"scaled", {800, 450}},
        {"shrunk below half", {400, 225}},
        {"pixel for pixel", {1600, 900}},
    };
    const QColor green(30, 200, 60);
    for (const NextFrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage(c.view);
        stage.view().setImage(frame({1600, 900}));
        const QPoint inside = stage.view().pictureRect().center() - QPoint(c.view.width() / 4, 0);
        EXPECT_LE(distance(stage.grab().pixelColor(inside), kLeftHalf), 2);
        stage.view().setImage(frame({1600, 900}, green, green));
        EXPECT_LE(distance(stage.grab().pixelColor(inside), green), 2);
        stage.view().setImage(nullptr);
        EXPECT_LE(distance(stage.grab().pixelColor(inside), kEmpty), 2);
    }
}

}  // namespace
}  // namespace lumivid
