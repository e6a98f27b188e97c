#include "app/recorder/recording_start.h"

#include <QDateTime>
#include <QPointer>
#include <utility>

#include "app/library/library.h"
#include "app/recorder/recorder_services.h"
#include "app/recorder/recording_space.h"
#include "core/common/thread_handover.h"

namespace lumivid {

RecordingStart::RecordingStart(const RecorderServices& services, QObject* parent)
    : QObject(parent), services_(services) {
    workers_.setMaxThreadCount(1);
}

RecordingStart::~RecordingStart() { workers_.waitForDone(); }

std::optional<Error> RecordingStart::refusal() const {
    return cannotRecordInto(services_.library->root(), services_.freeSpace, kStartFloorBytes);
}

void RecordingStart::onWorker(std::function<void()> work, std::function<void()> done) {
    ++tasksUnderWay_;
    QPointer<RecordingStart> self(this);
    startOnPool(workers_, [self, work = std::move(work), done = std::move(done)]() mutable {
        work();
        // No pointer to the start is read off the main thread.
        callOnMainThread([self, done = std::move(done)] {
            if (!self) return;
            --self->tasksUnderWay_;
            done();
            emit self->workEnded();
        });
    });
}

std::filesystem::path RecordingStart::prepare(RecordingRequest request, FailureHandler onFailure,
                                              DeviceLostHandler onDeviceLost) {
    // Only the name is chosen here; the folder is made with the devices, off the main thread.
    request.folder = services_.library->chooseProjectFolder(QDateTime::currentDateTime());
    RecordingDevices devices{services_.sources,    services_.screen, services_.pointer,
                             services_.microphone, services_.camera, services_.hostClock,
                             services_.makeFolder ? services_.makeFolder : Library::makeProjectFolder};
    auto preparation = std::make_shared<RecordingPreparation>(std::move(devices), std::move(request), ++serials_);
    preparation_ = preparation;
    preparationReady_ = false;
    beginWhenReady_ = false;
    onWorker(
        [preparation, onFailure = std::move(onFailure), onDeviceLost = std::move(onDeviceLost)] {
            const int serial = preparation->serial();
            preparation->run([onFailure, serial](const Error& error) { onFailure(serial, error); },
                             [onDeviceLost, serial](CaptureDevice device, double hostSeconds) {
                                 onDeviceLost(serial, device, hostSeconds);
                             });
        },
        [this, preparation] { opened(preparation); });
    return preparation->folder();
}

void RecordingStart::opened(const std::shared_ptr<RecordingPreparation>& preparation) {
    // Given up meanwhile: its release is queued behind it.
    if (preparation != preparation_) return;
    if (preparation->outcome == RecordingPreparation::Outcome::ready) {
        preparationReady_ = true;
    } else {
        // Everything it opened is closed again and its folder gone.
        preparation_.reset();
        services_.library->releaseProjectFolder(preparation->folder());
    }
    emit prepared(preparation);
}

bool RecordingStart::beginWhenReady() {
    beginWhenReady_ = true;
    return preparationReady_;
}

std::shared_ptr<RecordingPreparation> RecordingStart::take() {
    preparationReady_ = false;
    beginWhenReady_ = false;
    return std::move(preparation_);
}

void RecordingStart::abandon() {
    if (!preparation_) return;
    std::shared_ptr<RecordingPreparation> preparation = take();
    const std::filesystem::path folder = preparation->folder();
    onWorker([preparation] { preparation->release(); },
             [this, folder] { services_.library->releaseProjectFolder(folder); });
}

Error RecordingStart::failure(const RecordingPreparation& preparation) const {
    Error error = preparation.error.value_or(Error{ErrorDomain::platform, "The recording couldn’t start."});
    const std::filesystem::path root = services_.library->root();
    if (isDiskFull(error)) {
        return Error::fromLibrary(ErrorDomain::fileSystem, error.code,
                                  cannotWriteMessage(root, QStringLiteral("the disk is full")).toStdString(),
                                  error.describe());
    }
    if (auto refused = cannotRecordInto(root, services_.freeSpace, 1)) return std::move(*refused).because(error);
    return error;
}

}  // namespace lumivid
