#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTimer>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "pivora/demo_film_output.h"
#include "pivora/kit_result.h"

class QWidget;

namespace pivora {

// Films the application's own windows inside a screen region as a walkthrough: at a fixed frame
// rate it takes every window of ours that reaches into the region as the window last painted
// itself (so it works with no display at all, and where the toolkit keeps that picture, as on
// X11, Wayland and the offscreen platform, costs the window no repaint), and lays them
// at their places over a gradient into raw.mov, which the application codes (DemoFilmOutput). A script moves a virtual pointer,
// clicks and shows captions meanwhile; the pointer is only logged, never drawn and never sent as
// input, so the reel gets its pointer, ripples and zooms later from events.json like any
// recording. finish() writes the rest of the reel folder (events.json, captions.json,
// project.json), which the library opens as a reel.
//
// Geometry is the desktop's global coordinates (logical pixels, origin at the top left, y
// downwards), as the demo anchors give them. Main thread only. The waiting operations run the
// event loop while they wait, so frames keep coming and the windows keep updating; the frame
// timer is a plain timer of the main thread, which Qt's menus and modal sheets keep serving.
class DemoRecorder : public QObject {
    Q_OBJECT

public:
    struct Caption {
        double start = 0;  // seconds since start()
        double end = 0;
        QString text;

        bool operator==(const Caption&) const = default;
    };

    // What the recorder asks of its surroundings. Tests hand in their own; every empty one
    // takes the real thing.
    struct Surroundings {
        // The windows to film, bottom first. Real: the application's visible top-level windows,
        // plain windows under their dialogs and sheets, popups (menus, tips) on top.
        std::function<QList<QWidget*>()> windows;
        // Pixels per logical pixel of the first screen the region reaches; none when it
        // reaches no screen.
        std::function<std::optional<double>(const QRectF& region)> screenScale;
        // Monotonic seconds, and a sleep on that clock. The real sleep runs the event loop.
        std::function<double()> now;
        std::function<void(double seconds)> sleep;
    };

    // Prepares `folder` (made with its parents) and opens the movie folder/raw.mov through
    // `output`, which codes the frames and writes the reel's files. The movie's pixels come from
    // the region as given now: its screen's scale, never wider than 2560 pixels, both sides even.
    static Result<std::unique_ptr<DemoRecorder>> create(const std::filesystem::path& folder, const QRectF& region,
                                                        int fps, QList<QColor> backdrop, DemoFilmOutput output,
                                                        Surroundings surroundings = {});
    ~DemoRecorder() override;

    // Monotonic seconds, and a sleep on that clock that keeps the event loop running: the real
    // clock and sleep of the recorder, for scripts that wait before filming too.
    static double monotonicSeconds();
    static void sleepServingEvents(double seconds);

    // The movie's size for a region at a screen scale (none: no screen), as create() picks it.
    static QSize movieSize(const QRectF& region, std::optional<double> screenScale);

    // Starts the movie, the clock and the frame timer.
    void start();
    // Seconds since start(); 0 before.
    double elapsed() const;
    int framesWritten() const { return framesWritten_; }
    int failedCaptures() const { return failedCaptures_; }
    QSize pixelSize() const { return pixelSize_; }
    QRectF region() const { return region_; }
    QPointF cursor() const { return cursor_; }
    // Rows [t, x, y], x and y as fractions of the region from its top-left corner, unclamped.
    const std::vector<std::array<double, 3>>& cursorLog() const { return cursorLog_; }
    const std::vector<std::array<double, 3>>& clicks() const { return clicks_; }
    const std::vector<Caption>& captions() const { return captions_; }

    // Films another region from now on; the movie keeps its size, the region drawn at its own
    // aspect inside it.
    void setRegion(const QRectF& region);

    // Closes the open caption and opens `text` now. A caption shown 0.2 s or less is dropped.
    void caption(const QString& text);
    void clearCaption();

    void wait(double seconds);
    // Glides the pointer with a cubic ease-in-out, one logged step per frame interval.
    void glide(const QPointF& to, double seconds);
    // Glides to the centre of a named control; prints "demo: no anchor <id>" when it has none.
    void moveToAnchor(const QString& anchor, double seconds);
    // Moves, then clicks (0.12 s after arriving, 0.18 s before going on). A control that has no
    // rectangle still gets its click, wherever the pointer stands.
    void click(const QString& anchor, double seconds);
    void clickAt(const QPointF& point, double seconds);
    void recordClick();
    // Feeds a growing prefix of `text` to `setter`, a character at a time, pausing 1.6 times as
    // long after a space.
    void type(const QString& text, const std::function<void(const QString&)>& setter, double perCharacter);

    // Stops filming and writes the reel folder as `name`. Nothing filmed, or a movie that could
    // not be completed, fails before any JSON file is written.
    Status finish(const QString& name);

    // One frame as it is filmed now, or none when no window of ours reaches into the region
    // (a frame that could not be made counts as a failed capture).
    std::optional<QImage> compose();

private:
    class MovieQueue;

    DemoRecorder(std::filesystem::path folder, const QRectF& region, int fps, QList<QColor> backdrop,
                 std::shared_ptr<DemoReelWriter> files, Surroundings surroundings);

    void captureFrame();
    void logCursor();
    std::array<double, 3> row() const;
    QImage backdropPicture() const;
    // A frame buffer no one else holds, to draw into: one of a few kept for reuse, or a new one
    // when the encoder still holds them all.
    QImage& freeFrame();
    // `window` as it shows now, every part where the window shows it: the pixels it last
    // painted when the toolkit keeps them, else a snapshot taken for the purpose.
    struct WindowPicture {
        const QImage* painted = nullptr;  // the window's own, valid until it paints again
        QImage grabbed;
    };
    static WindowPicture windowPicture(QWidget* window);

    std::filesystem::path folder_;
    QRectF region_;
    int fps_ = 30;
    double scale_ = 1;
    QList<QColor> backdrop_;
    QImage backdropPicture_;  // drawn once, copied under every frame
    std::array<QImage, 4> framePool_;
    QImage overflowFrame_;
    std::shared_ptr<DemoReelWriter> files_;
    Surroundings surroundings_;
    QSize pixelSize_;
    std::unique_ptr<MovieQueue> movie_;
    double startTime_ = 0;
    bool started_ = false;
    QTimer timer_;
    long long lastFrameIndex_ = -1;
    int failedCaptures_ = 0;
    int framesWritten_ = 0;
    QPointF cursor_;
    std::vector<std::array<double, 3>> cursorLog_;
    std::vector<std::array<double, 3>> clicks_;
    std::vector<Caption> captions_;
    std::optional<std::pair<double, QString>> openCaption_;
};

}  // namespace pivora
