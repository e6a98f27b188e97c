#include "platform/screen/x11_screen_source.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

#include <unistd.h>

#include <xcb/composite.h>

#include "platform/common/host_clock.h"
#include "platform/common/platform_log.h"
#include "platform/screen/picture_fit.h"
#include "platform/screen/x11_source_provider.h"

namespace lumivid {

namespace {

// Sleep in steps no longer than this, so stop() is answered promptly at low rates too.
constexpr double kLongestSleepSeconds = 0.02;

size_t pictureBytes(QSize size) { return static_cast<size_t>(size.width()) * static_cast<size_t>(size.height()) * 4; }

}  // namespace

X11ScreenSource::X11ScreenSource() = default;

X11ScreenSource::~X11ScreenSource() { stop(); }

Status X11ScreenSource::start(const ScreenCaptureConfig& config, FrameHandler onFrame, ErrorHandler onError) {
    if (thread_.joinable()) return Error{ErrorDomain::platform, "The screen is already being recorded.", "start twice"};
    if (config.fps != 30 && config.fps != 60)
        return Error{ErrorDomain::platform, "The frame rate must be 30 or 60 frames a second.",
                     "fps " + std::to_string(config.fps)};
    auto opened = X11Connection::open();
    if (!opened) return opened.error();
    x11_ = std::move(opened.value());
    // A start that fails gives back what it took (the connection, a redirected window).
    auto fail = [this](Error error) -> Status {
        qCWarning(lcPlatform, "capture not started: %s", error.cause.c_str());
        stop();
        return error;
    };
    config_ = config;
    windowRedirected_ = false;
    builder_.reset();
    {
        const std::lock_guard lock(statsMutex_);
        stats_ = {};
    }
    xcb_connection_t* c = x11_->get();

    // Every grab is read as 32-bit pixels; 16-bit and 8-bit screens are not supported.
    bool thirtyTwoBits = false;
    for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(xcb_get_setup(c)); f.rem > 0;
         xcb_format_next(&f)) {
        if (f.data->depth == x11_->screen()->root_depth) thirtyTwoBits = f.data->bits_per_pixel == 32;
    }
    if (!thirtyTwoBits)
        return fail(Error{ErrorDomain::platform, "This screen’s colour depth can’t be recorded.",
                          "root depth " + std::to_string(x11_->screen()->root_depth)});

    QSize sourceSize;
    if (config.target.kind == CaptureTarget::Kind::display) {
        std::optional<DisplayInfo> display;
        for (const DisplayInfo& candidate : queryDisplays(*x11_))
            if (candidate.id == config.target.id) display = candidate;
        if (!display)
            return fail(Error{ErrorDomain::platform, "The display is no longer connected.", "unknown display"});
        sourceRect_ = display->frame;
        if (config.target.area) {
            sourceRect_ = config.target.area->translated(display->frame.topLeft()) & display->frame;
            if (sourceRect_.isEmpty())
                return fail(Error{ErrorDomain::platform, "The area lies outside the display.", "empty area"});
        }
        sourceSize = sourceRect_.size();
        if (config.ownWindows == OwnWindows::excluded)
            builder_ = CompositeFrameBuilder::create(*x11_, getpid(), sourceRect_);
    } else {
        const std::optional<QRect> frame = windowFrame(*x11_, config.target.id);
        if (!frame) return fail(Error{ErrorDomain::platform, "The window is no longer open.", "unknown window"});
        sourceSize = frame->size();
        if (x11_->hasComposite()) {
            // The window's contents kept off screen: what covers it does not show.
            XcbReply<xcb_generic_error_t> error(xcb_request_check(
                c, xcb_composite_redirect_window_checked(c, config.target.id, XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
            windowRedirected_ = !error;
        }
    }
    frameSize_ = config.frameSize.value_or(sourceSize);
    if (frameSize_.isEmpty())
        return fail(Error{ErrorDomain::platform, "There is nothing to record.", "empty frame size"});

    pool_ = FrameBufferPool::create();
    for (size_t i = 0; i < kPoolSize; ++i) {
        std::unique_ptr<X11ImageBuffer> buffer = X11ImageBuffer::create(x11_, pictureBytes(frameSize_));
        if (!buffer) return fail(Error{ErrorDomain::platform, "There is not enough memory to record.", "buffer"});
        pool_->add(std::move(buffer));
    }
    staging_.reset();
    warmUp();
    onFrame_ = std::move(onFrame);
    onError_ = std::move(onError);
    thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
    return success();
}

// The first grab into a fresh buffer makes the server fault in every page of it (this process
// mapped them when it made the buffer), and the first look for our windows asks the server
// about every window: tens of milliseconds that would otherwise cost the first frames of the
// recording.
void X11ScreenSource::warmUp() {
    const QRect screen(0, 0, x11_->screen()->width_in_pixels, x11_->screen()->height_in_pixels);
    const QRect fill = QRect(QPoint(0, 0), frameSize_) & screen;
    std::vector<std::shared_ptr<X11ImageBuffer>> every;
    while (std::shared_ptr<X11ImageBuffer> buffer = pool_->take()) {
        buffer->grab(x11_->root(), fill);
        every.push_back(std::move(buffer));
    }
    if (builder_) builder_->hiddenWindowsShow(hostTimeNow());
    takeEvents();
}

void X11ScreenSource::stop() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
        const ScreenCaptureStats totals = stats();
        const uint64_t due = totals.delivered + totals.late + totals.withoutBuffer + totals.failedGrabs;
        qCInfo(lcPlatform,
               "capture ended: %llu of %llu frames delivered (%.1f %%); skipped: %llu late, "
               "%llu with every buffer held, %llu refused by the server",
               static_cast<unsigned long long>(totals.delivered), static_cast<unsigned long long>(due),
               due > 0 ? 100.0 * static_cast<double>(totals.delivered) / static_cast<double>(due) : 100.0,
               static_cast<unsigned long long>(totals.late), static_cast<unsigned long long>(totals.withoutBuffer),
               static_cast<unsigned long long>(totals.failedGrabs));
    }
    thread_ = {};
    // The frames a receiver still holds keep their memory until they are dropped.
    if (pool_) pool_->close();
    pool_.reset();
    staging_.reset();
    if (x11_ && windowRedirected_)
        xcb_composite_unredirect_window(x11_->get(), config_.target.id, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    windowRedirected_ = false;
    builder_.reset();
    x11_.reset();
    onFrame_ = nullptr;
    onError_ = nullptr;
}

QSize X11ScreenSource::frameSize() const { return frameSize_; }

ScreenCaptureStats X11ScreenSource::stats() const {
    const std::lock_guard lock(statsMutex_);
    return stats_;
}

void X11ScreenSource::run(std::stop_token stop) {
    const double period = 1.0 / config_.fps;
    const double origin = hostTimeNow();
    uint64_t tick = 0;
    while (!stop.stop_requested()) {
        const double due = origin + static_cast<double>(tick) * period;
        // Sleep to the deadline itself, not for a period: waking late does not push later
        // frames back.
        for (double now = hostTimeNow(); now < due && !stop.stop_requested(); now = hostTimeNow()) {
            const timespec until = timespecFromHostTime(std::min(due, now + kLongestSleepSeconds));
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
            }
        }
        if (stop.stop_requested()) break;
        const double now = hostTimeNow();
        // Woken after the next deadline: the ticks in between are lost, not made up.
        const auto behind = static_cast<uint64_t>(std::max(0.0, std::floor((now - due) / period)));
        if (behind > 0) {
            tick += behind;
            const std::lock_guard lock(statsMutex_);
            stats_.late += behind;
        }
        if (captureOne(now, tick) == Outcome::ended) return;
        ++tick;
    }
}

bool X11ScreenSource::ensureStaging(size_t bytes) {
    if (staging_ && staging_->capacity() >= bytes) return true;
    staging_ = X11ImageBuffer::create(x11_, bytes);
    return staging_ != nullptr;
}

// Straight into the frame's buffer when the sizes agree, else through the staging buffer and
// fitted.
bool X11ScreenSource::grabInto(xcb_drawable_t drawable, const QRect& rect, X11ImageBuffer& buffer) {
    if (rect.size() == frameSize_) return buffer.grab(drawable, rect);
    if (!ensureStaging(pictureBytes(rect.size())) || !staging_->grab(drawable, rect)) return false;
    fitPicture({staging_->data(), rect.width(), rect.height(), rect.width() * 4},
               {buffer.data(), frameSize_.width(), frameSize_.height(), frameSize_.width() * 4});
    return true;
}

X11ScreenSource::Outcome X11ScreenSource::captureOne(double hostTime, uint64_t sequence) {
    if (xcb_connection_has_error(x11_->get()) != 0) {
        end(Error{ErrorDomain::platform, "The screen can’t be reached any more.", "X connection broke"});
        return Outcome::ended;
    }
    std::shared_ptr<X11ImageBuffer> buffer = pool_->take();
    if (!buffer) {
        const std::lock_guard lock(statsMutex_);
        ++stats_.withoutBuffer;
        return Outcome::skipped;
    }
    bool grabbed = false;
    if (config_.target.kind == CaptureTarget::Kind::display) {
        if (builder_ && builder_->hiddenWindowsShow(hostTime)) {
            const xcb_pixmap_t picture = builder_->build();
            grabbed = grabInto(picture, QRect(QPoint(0, 0), sourceRect_.size()), *buffer);
        } else {
            grabbed = grabInto(x11_->root(), sourceRect_, *buffer);
        }
    } else {
        const xcb_window_t window = config_.target.id;
        const std::optional<QRect> frame = windowFrame(*x11_, window);
        if (!frame) {
            end(Error{ErrorDomain::platform, "The recorded window was closed.", "window gone"});
            return Outcome::ended;
        }
        if (windowRedirected_) {
            // Named afresh each frame: a resize gives the window a new pixmap.
            xcb_connection_t* c = x11_->get();
            const xcb_pixmap_t contents = xcb_generate_id(c);
            xcb_composite_name_window_pixmap(c, window, contents);
            grabbed = grabInto(contents, QRect(QPoint(0, 0), frame->size()), *buffer);
            xcb_free_pixmap(c, contents);
        } else {
            const QRect screen(0, 0, x11_->screen()->width_in_pixels, x11_->screen()->height_in_pixels);
            grabbed = grabInto(x11_->root(), *frame & screen, *buffer);
        }
    }
    takeEvents();
    if (!grabbed) {
        const std::lock_guard lock(statsMutex_);
        ++stats_.failedGrabs;
        return Outcome::skipped;
    }
    ScreenFrame frame;
    frame.pixels = buffer->data();
    // The buffer goes home when the last copy of the frame is dropped.
    frame.owner = std::move(buffer);
    frame.width = frameSize_.width();
    frame.height = frameSize_.height();
    frame.bytesPerLine = frameSize_.width() * 4;
    frame.hostTime = hostTime;
    frame.madeAt = hostTime;
    frame.sequence = sequence;
    {
        const std::lock_guard lock(statsMutex_);
        ++stats_.delivered;
    }
    if (onFrame_) onFrame_(frame);
    return Outcome::delivered;
}

// The frame builder reads the events it asked for (shape changes) before the rest are dropped.
void X11ScreenSource::takeEvents() {
    if (builder_)
        builder_->takeEvents();
    else
        x11_->discardEvents();
}

void X11ScreenSource::end(const Error& error) {
    qCWarning(lcPlatform, "capture ended early: %s", error.cause.c_str());
    if (onError_) onError_(error);
}

}  // namespace lumivid
