#include "app/recorder/recording_preparation.h"

#include <system_error>
#include <vector>

#include "app/log/app_log.h"
#include "core/recording/recording_journal.h"

namespace lumivid {

namespace {

EventLogger::Button loggedButton(PointerButton button) {
    return button == PointerButton::right ? EventLogger::Button::right : EventLogger::Button::left;
}

// What the capture records and where, in screen pixels, from the user's choice and the lists.
struct Planned {
    CapturePlan plan;
    QRectF logRect;
    std::optional<std::uint32_t> windowId;
};

// The display or window of that id in a list, or null.
template <typename Info>
const Info* listed(const std::vector<Info>& list, std::uint32_t id) {
    for (const Info& info : list) {
        if (info.id == id) return &info;
    }
    return nullptr;
}

std::optional<Planned> planFor(const RecordingRequest& request, const ShareableContent& content) {
    if (!request.selection) return std::nullopt;
    Planned planned;
    CapturePlan& plan = planned.plan;
    if (request.selection->isDisplay()) {
        const DisplayInfo* display = listed(content.displays, request.selection->id);
        if (display == nullptr) return std::nullopt;
        plan.target = CaptureTarget{CaptureTarget::Kind::display, display->id, std::nullopt};
        plan.pixelSize = display->frame.size();
        planned.logRect = display->frame;
        if (request.mode == RecordingMode::area && request.area) {
            const double scale = display->scale > 0 ? display->scale : 1.0;
            const QRectF points(0, 0, display->frame.width() / scale, display->frame.height() / scale);
            const QRectF r = request.area->intersected(points);
            // A smaller area records the whole display, without a message.
            if (r.width() >= RecordingPreparation::kSmallestAreaPoints &&
                r.height() >= RecordingPreparation::kSmallestAreaPoints) {
                const QRect pixels =
                    QRectF(r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale).toRect();
                plan.target.area = pixels;
                plan.pixelSize = pixels.size();
                planned.logRect = pixels.translated(display->frame.topLeft());
            }
        }
    } else {
        const WindowInfo* window = listed(content.windows, request.selection->id);
        if (window == nullptr) return std::nullopt;
        plan.target = CaptureTarget{CaptureTarget::Kind::window, window->id, std::nullopt};
        plan.pixelSize = window->frame.size();
        planned.logRect = window->frame;
        if (window->chosenByDesktop) {
            // Its size is known once its stream runs, and its place never: the pointer comes in
            // the stream's own pixels, and there is no frame to follow.
            plan.sizeFromScreen = true;
        } else {
            planned.windowId = window->id;
        }
    }
    plan.fps = request.fps;
    plan.hevc = request.hevc;
    plan.microphone = request.microphone;
    plan.camera = request.camera;
    return planned;
}

}  // namespace

void removeReelFolder(const std::filesystem::path& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void removeJournal(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::remove(RecordingJournal::pathIn(folder), error);
    if (error) qCWarning(recorderLog) << "The recording journal stays:" << QString::fromStdString(error.message());
}

RecordingPreparation::RecordingPreparation(RecordingDevices devices, RecordingRequest request, int serial)
    : devices_(std::move(devices)), request_(std::move(request)), serial_(serial) {}

// What is still open when it goes was handed on to the recording (or released before).
RecordingPreparation::~RecordingPreparation() = default;

void RecordingPreparation::run(CaptureSession::FailureHandler onFailure,
                               CaptureSession::DeviceLostHandler onDeviceLost) {
    // Named and made here rather than when Record is pressed: a library on a slow or sleeping
    // disk holds this thread, never the interface's.
    if (devices_.nameFolder) request_.folder = devices_.nameFolder();
    if (const Status made = devices_.makeFolder(request_.folder); !made) {
        qCWarning(recorderLog) << "The reel's folder was not made:" << QString::fromStdString(made.error().describe());
        // Nothing is open yet, and whatever stands in the folder's place is not ours to remove.
        error = made.error();
        outcome = Outcome::failed;
        return;
    }
    folderMade_ = true;
    // The lists may be stale: a window closed or a display unplugged since they were shown.
    if (auto fresh = devices_.sources->content()) {
        content = *fresh;
    } else {
        qCWarning(recorderLog) << "Sources not read again:" << QString::fromStdString(fresh.error().cause);
        content = request_.known;
    }
    const std::optional<Planned> planned = content ? planFor(request_, *content) : std::nullopt;
    if (!planned) {
        release();
        outcome = Outcome::sourceGone;
        return;
    }
    logRect = planned->logRect;
    windowId = planned->windowId;

    logger = std::make_unique<EventLogger>();
    // The log starts before the capture, so the first frame already has pointer rows.
    logger->start(logRect);
    EventLogger* log = logger.get();
    // Before the first row, so the journal misses none.
    auto journal = JournalWriter::create(
        RecordingJournal::pathIn(request_.folder),
        RecordingJournal::header() + '\n' + RecordingJournal::nameRecord(request_.name.toStdString()),
        devices_.hostClock);
    if (journal) {
        logger->keepJournal(std::move(journal).value());
    } else {
        // The recording is still made; only a crash would now lose its pointer log.
        qCWarning(recorderLog) << "Recording without a journal:" << QString::fromStdString(journal.error().describe());
    }
    if (devices_.pointer) {
        // On the pointer's sampler thread; the log takes its own lock.
        // A press on one of our own windows (the bar, the main window, a menu) went to nothing the
        // movie shows: it is no click to zoom on, only where the pointer was.
        const auto pressed = [log](const PointerPress& p) {
            if (p.onOwnWindow) {
                log->sample(p.hostTime, p.position);
            } else {
                log->press(p.hostTime, p.position, loggedButton(p.button));
            }
        };
        auto pointer =
            devices_.pointer->start([log](const PointerSample& s) { log->sample(s.hostTime, s.position); }, pressed);
        pointerStarted_ = pointer.ok();
        if (!pointer) {
            qCWarning(recorderLog) << "Recording without the pointer:" << QString::fromStdString(pointer.error().cause);
        }
    }

    session = std::make_shared<CaptureSession>(
        request_.folder,
        CaptureSession::Sources{devices_.screen.get(), devices_.microphone.get(), devices_.camera.get()},
        devices_.hostClock);
    session->setOnDeviceLost(std::move(onDeviceLost));
    session->setMilestones(
        {[log](double host) { log->firstFrame(host); }, [log](double offset) { log->cameraStarted(offset); }});
    if (const Status started = session->start(planned->plan, std::move(onFailure)); !started) {
        error = started.error();
        release();
        outcome = Outcome::failed;
        return;
    }
    if (planned->plan.sizeFromScreen) {
        // The pointer comes in the stream's own pixels. A row told in the instant before this
        // was placed in the stand-in's rectangle; it lies before the recording begins.
        logRect = QRectF(QPointF(0, 0), QSizeF(session->screenSize()));
        logger->moveRect(logRect);
    }
    logger->devices(session->cameraRunning(), session->microphoneRunning());
    if (devices_.screen) sharedDisplays = devices_.screen->sharedDisplays();
    outcome = Outcome::ready;
}

void RecordingPreparation::release() {
    if (pointerStarted_) {
        devices_.pointer->stop();
        pointerStarted_ = false;
    }
    session.reset();  // every device it opened is closed again
    logger.reset();
    // Only the folder made here is removed: a start given up after it could not make its folder
    // leaves whatever stood in the folder's place.
    if (folderMade_) removeReelFolder(request_.folder);
}

}  // namespace lumivid
