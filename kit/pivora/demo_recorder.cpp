#include "pivora/demo_recorder.h"

#include <QApplication>
#include <QBackingStore>
#include <QDateTime>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "pivora/demo_anchors.h"

namespace pivora {

namespace {

constexpr double kWidestMovie = 2560;
constexpr double kNoScreenScale = 2.0;
constexpr double kClickSettle = 0.12;  // on the target before the click
constexpr double kClickRelease = 0.18;  // after it, before the script goes on

// The smallest rectangle with whole-pixel edges that holds `rect`.
QRectF integralRect(const QRectF& rect) {
    const double left = std::floor(rect.left());
    const double top = std::floor(rect.top());
    return {left, top, std::ceil(rect.right()) - left, std::ceil(rect.bottom()) - top};
}

// Plain windows bottom, then dialogs and sheets, then popups: the order a window manager
// stacks them in, which the toolkit does not tell us without a display.
QList<QWidget*> applicationWindows() {
    QList<QWidget*> windows;
    const auto rank = [](const QWidget* window) {
        const auto type = window->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip) return 2;
        return window->parentWidget() != nullptr || type == Qt::Dialog || type == Qt::Sheet ? 1 : 0;
    };
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && !window->isMinimized() && window->windowType() != Qt::Desktop) {
            windows.append(window);
        }
    }
    std::stable_sort(windows.begin(), windows.end(),
                     [&rank](const QWidget* a, const QWidget* b) { return rank(a) < rank(b); });
    return windows;
}

std::optional<double> firstScreenScale(const QRectF& region) {
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (QRectF(screen->geometry()).intersects(region)) return screen->devicePixelRatio();
    }
    return std::nullopt;
}

void printLine(const QString& line) {
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

}  // namespace

double DemoRecorder::monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Sleeps on the monotonic clock while the event loop goes on: frames, layouts and the
// application's own timers keep running meanwhile. A timer may fire a little early, so the
// loop runs again until the time is really up.
void DemoRecorder::sleepServingEvents(double seconds) {
    const double deadline = monotonicSeconds() + seconds;
    for (double left = seconds; left > 0; left = deadline - monotonicSeconds()) {
        QEventLoop loop;
        QTimer::singleShot(std::max(1, static_cast<int>(std::ceil(left * 1000))), Qt::PreciseTimer, &loop,
                           &QEventLoop::quit);
        loop.exec();
        // The application is ending: nothing would end the loop any more.
        if (QCoreApplication::closingDown()) return;
    }
}

// The movie's encoder on a thread of its own: composing a frame is the main thread's work, coding
// it is not. A frame that comes while the encoder is still behind is dropped rather than queued,
// so a slow machine films fewer frames, never a movie that runs late.
class DemoRecorder::MovieQueue {
public:
    static constexpr std::size_t kInFlight = 2;

    explicit MovieQueue(std::unique_ptr<DemoFrameSink> sink) : sink_(std::move(sink)) {}
    ~MovieQueue() { cancel(); }

    void begin() {
        thread_ = std::jthread([this](std::stop_token stop) { work(std::move(stop)); });
    }

    bool ready() {
        std::scoped_lock lock(mutex_);
        return thread_.joinable() && !failure_ && pending_.size() < kInFlight;
    }

    bool push(QImage frame, double timeSeconds) {
        {
            std::scoped_lock lock(mutex_);
            if (!thread_.joinable() || failure_ || pending_.size() >= kInFlight) return false;
            pending_.emplace_back(std::move(frame), timeSeconds);
        }
        wake_.notify_one();
        return true;
    }

    // Codes what is waiting and completes the file.
    Status finish() {
        stopThread();
        if (failure_) return *failure_;
        auto done = sink_->finish();
        sink_.reset();
        return done;
    }

    // Drops the movie: nothing of it is kept.
    void cancel() {
        stopThread();
        if (!sink_) return;
        sink_->cancel();
        sink_.reset();
    }

private:
    void stopThread() {
        if (!thread_.joinable()) return;
        {
            // Under the lock: the encoder checks for a stop under it before it waits, so a stop
            // asked between that check and its wait would otherwise never wake it.
            std::scoped_lock lock(mutex_);
            thread_.request_stop();
        }
        wake_.notify_one();
        thread_.join();
    }

    void work(std::stop_token stop) {
        for (;;) {
            std::pair<QImage, double> next;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return !pending_.empty() || stop.stop_requested(); });
                // Stopping codes what is already waiting: those frames were counted as filmed.
                if (pending_.empty()) return;
                next = std::move(pending_.front());
            }
            auto written = sink_->write(next.first, next.second);
            std::scoped_lock lock(mutex_);
            // Let go of the picture under the lock the main thread takes before it draws the next
            // frame (ready()), so its reuse of this buffer comes after the encoder's last read.
            next.first = QImage();
            pending_.pop_front();
            if (!written && !failure_) failure_ = written.error();
        }
    }

    std::unique_ptr<DemoFrameSink> sink_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<QImage, double>> pending_;
    std::optional<KitError> failure_;
    std::jthread thread_;
};

QSize DemoRecorder::movieSize(const QRectF& region, std::optional<double> screenScale) {
    const QRectF whole = integralRect(region);
    const double scale = std::min(kWidestMovie / std::max(region.width(), 1.0), screenScale.value_or(kNoScreenScale));
    const auto even = [scale](double side) { return std::max(2, 2 * static_cast<int>(std::round(scale * side / 2))); };
    return {even(whole.width()), even(whole.height())};
}

Result<std::unique_ptr<DemoRecorder>> DemoRecorder::create(const std::filesystem::path& folder, const QRectF& region,
                                                          int fps, QList<QColor> backdrop, DemoFilmOutput output,
                                                          Surroundings surroundings) {
    if (!output.openMovie || !output.files) {
        return KitError(QStringLiteral("The recorder has nowhere to put its film."));
    }
    if (!surroundings.windows) surroundings.windows = applicationWindows;
    if (!surroundings.screenScale) surroundings.screenScale = firstScreenScale;
    if (!surroundings.now) surroundings.now = monotonicSeconds;
    if (!surroundings.sleep) surroundings.sleep = sleepServingEvents;
    std::unique_ptr<DemoRecorder> recorder(new DemoRecorder(folder, region, std::max(fps, 1), std::move(backdrop),
                                                            std::move(output.files), std::move(surroundings)));

    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        return KitError(QString::fromStdString(error.message()),
                        QStringLiteral("making ") + QString::fromStdString(folder.string()));
    }
    auto movie = output.openMovie(folder / "raw.mov", recorder->pixelSize_, recorder->fps_);
    if (!movie) return movie.error();
    recorder->movie_ = std::make_unique<MovieQueue>(std::move(*movie));
    return recorder;
}

DemoRecorder::DemoRecorder(std::filesystem::path folder, const QRectF& region, int fps, QList<QColor> backdrop,
                           std::shared_ptr<DemoReelWriter> files, Surroundings surroundings)
    : folder_(std::move(folder)),
      region_(integralRect(region)),
      fps_(fps),
      backdrop_(std::move(backdrop)),
      files_(std::move(files)),
      surroundings_(std::move(surroundings)),
      cursor_(region.center()) {
    const auto screenScale = surroundings_.screenScale(region);
    scale_ = std::min(kWidestMovie / std::max(region.width(), 1.0), screenScale.value_or(kNoScreenScale));
    pixelSize_ = movieSize(region, screenScale);
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(std::max(1, static_cast<int>(std::lround(1000.0 / fps_))));
    connect(&timer_, &QTimer::timeout, this, &DemoRecorder::captureFrame);
}

DemoRecorder::~DemoRecorder() = default;

void DemoRecorder::start() {
    if (started_ || !movie_) return;
    movie_->begin();
    startTime_ = surroundings_.now();
    started_ = true;
    logCursor();
    captureFrame();
    timer_.start();
}

double DemoRecorder::elapsed() const { return started_ ? surroundings_.now() - startTime_ : 0.0; }

void DemoRecorder::setRegion(const QRectF& region) { region_ = integralRect(region); }

std::array<double, 3> DemoRecorder::row() const {
    const double width = std::max(region_.width(), 1.0);
    const double height = std::max(region_.height(), 1.0);
    return {elapsed(), (cursor_.x() - region_.left()) / width, (cursor_.y() - region_.top()) / height};
}

void DemoRecorder::logCursor() { cursorLog_.push_back(row()); }

void DemoRecorder::recordClick() { clicks_.push_back(row()); }

void DemoRecorder::caption(const QString& text) {
    clearCaption();
    openCaption_ = std::make_pair(elapsed(), text);
}

void DemoRecorder::clearCaption() {
    if (!openCaption_) return;
    const double end = elapsed();
    if (end - openCaption_->first > 0.2) captions_.push_back({openCaption_->first, end, openCaption_->second});
    openCaption_.reset();
}

void DemoRecorder::wait(double seconds) {
    if (seconds > 0) surroundings_.sleep(seconds);
}

void DemoRecorder::glide(const QPointF& to, double seconds) {
    const QPointF from = cursor_;
    const int steps = std::max(static_cast<int>(seconds * fps_), 1);
    // Each step waits for its own moment rather than for a step's length: on a busy machine a
    // sleep overruns, and a glide of many steps would otherwise take twice as long as asked.
    const double begin = surroundings_.now();
    for (int i = 1; i <= steps; ++i) {
        const double p = static_cast<double>(i) / steps;
        const double eased = p < 0.5 ? 4 * p * p * p : 1 - std::pow(2 - 2 * p, 3) / 2;
        cursor_ = i == steps ? to : from + (to - from) * eased;
        logCursor();
        wait(begin + seconds * p - surroundings_.now());
    }
}

void DemoRecorder::moveToAnchor(const QString& anchor, double seconds) {
    const auto& frames = DemoAnchors::shared().frames();
    const auto found = frames.constFind(anchor);
    if (found == frames.cend()) {
        printLine(QStringLiteral("demo: no anchor ") + anchor);
        return;
    }
    glide(found->center(), seconds);
}

void DemoRecorder::click(const QString& anchor, double seconds) {
    moveToAnchor(anchor, seconds);
    wait(kClickSettle);
    recordClick();
    wait(kClickRelease);
}

void DemoRecorder::clickAt(const QPointF& point, double seconds) {
    glide(point, seconds);
    wait(kClickSettle);
    recordClick();
    wait(kClickRelease);
}

void DemoRecorder::type(const QString& text, const std::function<void(const QString&)>& setter,
                        double perCharacter) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    for (qsizetype to = graphemes.toNextBoundary(); to != -1; to = graphemes.toNextBoundary()) {
        const QString character = text.mid(from, to - from);
        from = to;
        setter(text.left(to));
        wait(character == QStringLiteral(" ") ? 1.6 * perCharacter : perCharacter);
    }
}

QImage DemoRecorder::backdropPicture() const {
    QImage picture(pixelSize_, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) return picture;
    QPainter painter(&picture);
    if (backdrop_.size() < 2) {
        painter.fillRect(picture.rect(), backdrop_.isEmpty() ? QColor(Qt::black) : backdrop_.first());
        return picture;
    }
    QLinearGradient gradient(0, 0, 0, picture.height());
    for (qsizetype i = 0; i < backdrop_.size(); ++i) {
        gradient.setColorAt(static_cast<double>(i) / static_cast<double>(backdrop_.size() - 1), backdrop_[i]);
    }
    painter.fillRect(picture.rect(), gradient);
    return picture;
}

QImage& DemoRecorder::freeFrame() {
    // A frame the encoder has let go of is ours alone again: drawing into it copies nothing.
    // Fresh buffers of this size cost more than the drawing (the pages are new every time).
    for (QImage& frame : framePool_) {
        if (!frame.isNull() && frame.isDetached()) return frame;
    }
    for (QImage& frame : framePool_) {
        if (frame.isNull()) {
            frame = QImage(pixelSize_, QImage::Format_ARGB32_Premultiplied);
            return frame;
        }
    }
    overflowFrame_ = QImage(pixelSize_, QImage::Format_ARGB32_Premultiplied);
    return overflowFrame_;
}

DemoRecorder::WindowPicture DemoRecorder::windowPicture(QWidget* window) {
    // The pixels the window last painted, as its backing store holds them: on the raster
    // platforms (X11, Wayland's shared memory, the offscreen one) that is a picture of the whole
    // window in device pixels, kept up to date by the window's own repaints of what changed.
    // Reading it costs one blit. A window shown but not exposed yet has not painted into it.
    if (QWindow* handle = window->windowHandle(); handle && handle->isExposed()) {
        if (QBackingStore* store = window->backingStore()) {
            const auto* painted = dynamic_cast<const QImage*>(store->paintDevice());
            const QSize whole = window->size() * handle->devicePixelRatio();
            if (painted && !painted->isNull() && painted->width() >= whole.width() &&
                painted->height() >= whole.height()) {
                return {painted, {}};
            }
        }
    }
    // Otherwise the window's snapshot, repainted whole for it (tens of milliseconds for a large
    // window on a busy processor), the way the toolkit takes one: straight onto a picture of its
    // pixels. QWidget::render() onto a picture goes through a painter instead, which draws a part
    // with a graphics effect (a face fading in, growing a touch) offset by its place a second
    // time, far from where the window shows it, and leaves its own place empty.
    return {nullptr, window->grab().toImage()};
}

std::optional<QImage> DemoRecorder::compose() {
    QList<QWidget*> windows;
    for (QWidget* window : surroundings_.windows()) {
        if (QRectF(QRect(window->mapToGlobal(QPoint(0, 0)), window->size())).intersects(region_)) {
            windows.append(window);
        }
    }
    if (windows.isEmpty()) return std::nullopt;

    if (backdropPicture_.isNull()) backdropPicture_ = backdropPicture();
    QImage& frame = freeFrame();
    if (frame.isNull() || backdropPicture_.isNull()) {
        ++failedCaptures_;
        return std::nullopt;
    }
    std::memcpy(frame.bits(), backdropPicture_.constBits(), static_cast<std::size_t>(frame.sizeInBytes()));
    // A region of another shape than the movie (after setRegion) keeps its own aspect, centred,
    // with the backdrop around it.
    const double scale = std::min(pixelSize_.width() / region_.width(), pixelSize_.height() / region_.height());
    const QPointF offset((pixelSize_.width() - region_.width() * scale) / 2,
                         (pixelSize_.height() - region_.height() * scale) / 2);
    QPainter painter(&frame);
    painter.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setClipRect(QRectF(offset, region_.size() * scale));
    for (QWidget* window : windows) {
        const WindowPicture picture = windowPicture(window);
        const QImage& pixels = picture.painted ? *picture.painted : picture.grabbed;
        if (pixels.isNull()) continue;
        // The backing store may be larger than the window (it grows ahead of a resize): only the
        // window's own part of it counts.
        const double ratio = window->windowHandle() ? window->windowHandle()->devicePixelRatio() : 1.0;
        const QRectF source = picture.painted ? QRectF(QPointF(0, 0), QSizeF(window->size()) * ratio)
                                              : QRectF(pixels.rect());
        const QPointF place = QPointF(window->mapToGlobal(QPoint(0, 0))) - region_.topLeft();
        painter.drawImage(QRectF(offset + place * scale, QSizeF(window->size()) * scale), pixels, source);
    }
    painter.end();
    return frame;
}

void DemoRecorder::captureFrame() {
    if (!started_ || !movie_ || !movie_->ready()) return;
    // Frames sit on the movie's frame grid; a firing that falls on the slot of the frame before
    // (less than half an interval after it) adds nothing.
    const long long index = std::llround(elapsed() * fps_);
    if (index <= lastFrameIndex_) return;
    auto frame = compose();
    if (!frame) return;
    if (movie_->push(std::move(*frame), static_cast<double>(index) / fps_)) {
        lastFrameIndex_ = index;
        ++framesWritten_;
    }
}

Status DemoRecorder::finish(const QString& name) {
    clearCaption();
    timer_.stop();
    captureFrame();
    const double duration = elapsed();
    if (!movie_) return KitError(QStringLiteral("The recorder has already finished."));
    if (framesWritten_ < 1) {
        movie_->cancel();
        movie_.reset();
        return KitError(QStringLiteral("No frames were captured (%1 failed). Is the window on screen inside the region?")
                            .arg(failedCaptures_));
    }
    auto completed = movie_->finish();
    movie_.reset();
    if (!completed) return completed.error();

    // Each file replaces its old one whole, so a crash leaves either reel file, never a torn one.
    const auto write = [this](const char* file, const std::string& bytes) {
        return files_->writeFile(folder_ / file, bytes);
    };

    if (auto done = files_->writeEvents(folder_ / "events.json", duration, cursorLog_, clicks_); !done) return done;

    auto captionList = nlohmann::json::array();
    for (const auto& caption : captions_) {
        captionList.push_back({{"start", caption.start}, {"end", caption.end}, {"text", caption.text.toStdString()}});
    }
    if (auto done = write("captions.json", captionList.dump(2)); !done) return done;

    // Settings left empty: the reel opens with every setting at its default, and its zoom shots
    // are made from the logged clicks when asked for.
    const nlohmann::json project = {
        {"name", name.toStdString()},
        // ISO 8601 in UTC, whole seconds, as the reel's record keeps its dates.
        {"created", QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString()},
        {"duration", duration},
        {"width", static_cast<double>(pixelSize_.width())},
        {"height", static_cast<double>(pixelSize_.height())},
        {"hasCamera", false},
        {"cameraOffset", 0},
        {"hasAudio", false},
        {"settings", nlohmann::json::object()},
    };
    return write("project.json", project.dump(2));
}

}  // namespace pivora
