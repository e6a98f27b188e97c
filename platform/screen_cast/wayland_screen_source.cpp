#include "platform/screen_cast/wayland_screen_source.h"

#include <future>
#include <string>
#include <utility>

#include <QStringList>
#include <QThread>

#include "core/common/thread_handover.h"
#include "platform/common/platform_log.h"
#include "platform/screen_cast/screen_cast_backend.h"

#if defined(LUMIVID_HAS_PIPEWIRE)
#include "platform/screen_cast/pipewire_screen_source.h"
#else
namespace lumivid {
// This build reads no PipeWire stream: start() says so before asking the desktop anything.
class PipeWireScreenSource {
public:
    void stop() {}
    QSize frameSize() const { return {}; }
    ScreenCaptureStats stats() const { return {}; }
};
}  // namespace lumivid
#endif

namespace lumivid {

namespace {

// The portal's words speak of the desktop; a no in the chooser is the user's own answer.
[[maybe_unused]] Error inPlainWords(Error error) {
    if (error.is(ScreenCastCode::refused))
        error.message = "Recording was not allowed in your desktop’s screen-sharing dialog.";
    return error;
}

}  // namespace

WaylandScreenSource::WaylandScreenSource(Setup setup) : setup_(std::move(setup)) {}

WaylandScreenSource::~WaylandScreenSource() { stop(); }

Status WaylandScreenSource::start(const ScreenCaptureConfig& config, FrameHandler onFrame, ErrorHandler onError) {
    {
        const std::lock_guard lock(mutex_);
        if (phase_ != Phase::idle)
            return Error{ErrorDomain::platform, "The screen is already being recorded.", "start twice"};
        phase_ = Phase::asking;
        cancelled_ = false;
        answer_.reset();
    }
    const auto fail = [this](Error error) -> Status {
        tearDown();
        {
            const std::lock_guard lock(mutex_);
            phase_ = Phase::idle;
        }
        changed_.notify_all();
        return error;
    };
#if !defined(LUMIVID_HAS_PIPEWIRE)
    (void)config;
    (void)onFrame;
    (void)onError;
    return fail(Error{ErrorDomain::platform, "This build of Lumivid can’t record the screen on a Wayland desktop.",
                      "built without PipeWire"});
#else
    // Before the chooser: the user should not pick a display for a recording that cannot run.
    if (config.fps != 30 && config.fps != 60)
        return fail(Error{ErrorDomain::platform, "The frame rate must be 30 or 60 frames a second.",
                          "fps " + std::to_string(config.fps)});

    // A window is whichever one the user picks in the desktop's dialog: its id names nothing here.
    const bool window = config.target.kind == CaptureTarget::Kind::window;
    Result<ScreenCastGrant> granted = askDesktop({window ? ScreenCastSource::window : ScreenCastSource::monitor, {}});
    if (!granted) return fail(inPlainWords(granted.error()));
    ScreenCastGrant grant = std::move(granted).value();
    const ScreenCastCursor mode = grant.cursorMode;
    const ScreenCastStream stream = grant.takeStream();
    qCInfo(lcPlatform, "screen cast granted: node %u, %dx%d %s, pointer mode %u", stream.nodeId, stream.size.width(),
           stream.size.height(),
           stream.placed ? qPrintable(QStringLiteral("at %1,%2").arg(stream.position.x()).arg(stream.position.y()))
                         : "at a place not said",
           static_cast<unsigned>(mode));

    // Which display it is, as far as can be told: the desktop's dialog chose it, and a portal may
    // say a place it cannot know.
    std::vector<QRect> shared;
    if (!window) {
        shared = displaysTheStreamMayBe(stream, setup_.displays ? setup_.displays() : std::vector<CastableDisplay>{});
        QStringList places;
        for (const QRect& display : shared)
            places << QStringLiteral("%1x%2 at %3,%4")
                          .arg(display.width())
                          .arg(display.height())
                          .arg(display.x())
                          .arg(display.y());
        qCInfo(lcPlatform, "the shared display is %s%s", shared.size() > 1 ? "one of " : "",
               shared.empty() ? "not known" : qPrintable(places.join(QStringLiteral(", "))));
    }

    auto capture = std::make_unique<PipeWireScreenSource>(stream);
    if (setup_.relay) {
        // The stream's cursor is in whole-stream pixels, so an area's crop leaves the mapping as
        // it is. A display the list does not know takes the place the portal gave (its logical
        // coordinates: right for an unscaled desktop, the best there is otherwise). A window has no
        // place on the root window we could know: its pointer stays in its stream's pixels,
        // which is where its recording keeps the pointer log.
        std::optional<QPoint> origin;
        if (window) {
            origin = QPoint(0, 0);
        } else {
            origin = setup_.displayOrigin ? setup_.displayOrigin(config.target.id) : std::nullopt;
            if (!origin)
                qCWarning(lcPlatform, "display %u not known: the pointer is placed from the portal's position",
                          config.target.id);
        }
        setup_.relay->begin(mode, origin.value_or(stream.position));
        if (mode == ScreenCastCursor::metadata) {
            capture->setCursorHandler([relay = setup_.relay](const StreamCursor& cursor) { relay->tell(cursor); });
        }
    }
    {
        const std::lock_guard lock(deliveryMutex_);
        reported_ = false;
        onFrame_ = std::move(onFrame);
        onError_ = std::move(onError);
    }
    {
        const std::lock_guard lock(captureMutex_);
        capture_ = std::move(capture);
    }
    const Error stopped{ErrorDomain::platform, "The recording was stopped.", "stopped while starting"};
    {
        std::unique_lock lock(mutex_);
        if (cancelled_) {
            lock.unlock();
            return fail(stopped);
        }
        phase_ = Phase::starting;
    }
    const Status started = capture_->start(
        config,
        [this](const ScreenFrame& frame) {
            const std::lock_guard lock(deliveryMutex_);
            if (!reported_ && onFrame_) onFrame_(frame);
        },
        [this](const Error& error) { report(error); });
    if (!started) {
        // Granted, and yet nothing came: the desktop's backend is the one to look at.
        if (started.error().is(ScreenCastCode::noStream))
            return fail(portalDidNotStream(ScreenCastCode::noStream, screenCastBackendName(setup_.portal.busName),
                                           started.error().cause));
        return fail(started.error());
    }
    {
        std::unique_lock lock(mutex_);
        if (cancelled_) {
            lock.unlock();
            return fail(stopped);
        }
        phase_ = Phase::running;
        frameSize_ = capture_->frameSize();
        sharedDisplays_ = shared;
    }
    changed_.notify_all();
    return success();
#endif
}

Result<ScreenCastGrant> WaylandScreenSource::askDesktop(const ScreenCastRequest& request) {
    portalThread_ = std::make_unique<QThread>();
    portalThread_->setObjectName(QStringLiteral("screen cast portal"));
    portalContext_ = new handover::CallReceiver;
    portalContext_->moveToThread(portalThread_.get());
    portalThread_->start();
    callOn(portalContext_, [this, request] {
        portal_ = std::make_unique<ScreenCastPortal>(setup_.portal);
        portal_->start(
            request,
            [this](Result<ScreenCastGrant> result) {
                {
                    const std::lock_guard lock(mutex_);
                    answer_.emplace(std::move(result));
                }
                changed_.notify_all();
            },
            [this](const Error& error) { report(error); });
    });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return answer_.has_value() || cancelled_; });
    if (cancelled_) {
        return Error(ScreenCastCode::general, "The recording was stopped before the desktop answered.",
                     "stopped while the chooser was open");
    }
    Result<ScreenCastGrant> result = std::move(*answer_);
    answer_.reset();
    return result;
}

void WaylandScreenSource::report(const Error& error) {
    const std::lock_guard lock(deliveryMutex_);
    if (reported_) return;
    reported_ = true;
    qCInfo(lcPlatform, "screen cast ended: %s", error.describe().c_str());
    if (onError_) onError_(error);
}

void WaylandScreenSource::closePortal() {
    if (!portalThread_) return;
    // The portal is the thread's own: it goes there, closing the session or the chooser.
    std::promise<void> closed;
    callOn(portalContext_, [this, &closed] {
        portal_.reset();
        closed.set_value();
    });
    closed.get_future().wait();
    portalContext_->deleteLater();
    portalContext_ = nullptr;
    portalThread_->quit();
    portalThread_->wait();
    portalThread_.reset();
}

void WaylandScreenSource::tearDown() {
    PipeWireScreenSource* capture = nullptr;
    {
        const std::lock_guard lock(captureMutex_);
        capture = capture_.get();
    }
    // First the frames, then the session: the stream ending under a running capture would be
    // told as the desktop's doing.
    if (capture) capture->stop();
    closePortal();
    if (setup_.relay) setup_.relay->end();
    {
        const std::lock_guard lock(captureMutex_);
        if (capture_) lastStats_ = capture_->stats();
        capture_.reset();
    }
    {
        const std::lock_guard lock(deliveryMutex_);
        onFrame_ = nullptr;
        onError_ = nullptr;
    }
    const std::lock_guard lock(mutex_);
    answer_.reset();
}

void WaylandScreenSource::stop() {
    {
        std::unique_lock lock(mutex_);
        if (phase_ == Phase::idle) return;
        cancelled_ = true;
        changed_.notify_all();
        // A start under way gives up and cleans up after itself; a running capture is ours.
        changed_.wait(lock, [this] { return phase_ == Phase::idle || phase_ == Phase::running; });
        if (phase_ == Phase::idle) return;
        // Another stop() now waits for this one to finish.
        phase_ = Phase::stopping;
    }
    tearDown();
    {
        const std::lock_guard lock(mutex_);
        phase_ = Phase::idle;
    }
    changed_.notify_all();
}

QSize WaylandScreenSource::frameSize() const {
    const std::lock_guard lock(mutex_);
    return frameSize_;
}

std::vector<QRect> WaylandScreenSource::sharedDisplays() const {
    const std::lock_guard lock(mutex_);
    return sharedDisplays_;
}

ScreenCaptureStats WaylandScreenSource::stats() const {
    const std::lock_guard lock(captureMutex_);
    return capture_ ? capture_->stats() : lastStats_;
}

}  // namespace lumivid
