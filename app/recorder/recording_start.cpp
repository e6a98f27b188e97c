#include "app/recorder/recording_start.h"

#include <QDateTime>
#include <QPointer>
#include <utility>

#include "app/recorder/disk_question.h"
#include "app/recorder/recorder_library.h"
#include "app/recorder/recorder_services.h"
#include "app/recorder/recording_space.h"
#include "core/common/thread_handover.h"

namespace lumivid {

namespace {

// A start that failed, told by the library that could not take the movie rather than by the writer.
Error explainedFailure(const RecordingPreparation& preparation, const std::filesystem::path& root,
                       const FreeSpaceProbe& freeSpace) {
    Error error = RecordingStart::failure(preparation);
    if (isDiskFull(error)) {
        return Error::fromLibrary(ErrorDomain::fileSystem, error.code,
                                  cannotWriteMessage(root, QStringLiteral("the disk is full")).toStdString(),
                                  error.describe());
    }
    if (auto refused = cannotRecordInto(root, freeSpace, 1)) return std::move(*refused).because(error);
    return error;
}

}  // namespace

RecordingStart::RecordingStart(const RecorderServices& services, QObject* parent)
    : QObject(parent), services_(services) {
    workers_.setMaxThreadCount(1);
}

RecordingStart::~RecordingStart() {
    dropRoomCheck();
    workers_.waitForDone();
}

void RecordingStart::checkRoom(RoomAnswer answered) {
    dropRoomCheck();
    roomAnswer_ = std::move(answered);
    roomRoot_ = services_.library->root();
    roomTimer_ = services_.clock->schedule(kRoomCheckMs, [this] {
        roomTimer_.reset();
        roomAnswered(roomRoot_, unansweredDisk(roomRoot_, kRoomCheckMs));
    });
    if (probing_ == roomRoot_) return;
    probing_ = roomRoot_;
    askDiskOnItsOwnThread(
        *this,
        [root = roomRoot_, freeSpace = services_.freeSpace] {
            return cannotRecordInto(root, freeSpace, kStartFloorBytes);
        },
        [root = roomRoot_](RecordingStart& start, std::optional<Error> refusal) {
            if (start.probing_ == root) start.probing_.reset();
            start.roomAnswered(root, std::move(refusal));
        });
}

void RecordingStart::roomAnswered(const std::filesystem::path& root, std::optional<Error> refusal) {
    // A library changed meanwhile is asked about on its own thread.
    if (!roomAnswer_ || root != roomRoot_) return;
    RoomAnswer answered = std::move(roomAnswer_);
    dropRoomCheck();
    answered(std::move(refusal));
}

void RecordingStart::dropRoomCheck() {
    roomAnswer_ = nullptr;
    if (roomTimer_) services_.clock->cancel(*roomTimer_);
    roomTimer_.reset();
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

void RecordingStart::prepare(RecordingRequest request, FailureHandler onFailure, DeviceLostHandler onDeviceLost) {
    // The folder is named (the library's disk asked which names are taken) and made with the
    // devices, off the main thread; named for the moment Record was pressed.
    ReelFolderNamer nameFolder = [choose = services_.chooseFolder, library = services_.library,
                                  pressed = QDateTime::currentDateTime()] {
        return choose ? choose(pressed) : library->chooseProjectFolder(pressed);
    };
    RecordingDevices devices{services_.sources,
                             services_.screen,
                             services_.pointer,
                             services_.microphone,
                             services_.camera,
                             services_.hostClock,
                             services_.makeFolder ? services_.makeFolder : services_.library->folderMaker(),
                             std::move(nameFolder)};
    auto preparation = std::make_shared<RecordingPreparation>(std::move(devices), std::move(request), ++serials_);
    preparation_ = preparation;
    preparationReady_ = false;
    beginWhenReady_ = false;
    onWorker(
        [preparation, onFailure = std::move(onFailure), onDeviceLost = std::move(onDeviceLost),
         root = services_.library->root(), freeSpace = services_.freeSpace] {
            const int serial = preparation->serial();
            preparation->run([onFailure, serial](const Error& error) { onFailure(serial, error); },
                             [onDeviceLost, serial](CaptureDevice device, double hostSeconds) {
                                 onDeviceLost(serial, device, hostSeconds);
                             });
            // Told in the library's words, which means asking its disk: here, not on the main thread.
            if (preparation->outcome == RecordingPreparation::Outcome::failed && preparation->error) {
                preparation->error = explainedFailure(*preparation, root, freeSpace);
            }
        },
        [this, preparation] { opened(preparation); });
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
    dropRoomCheck();
    if (!preparation_) return;
    std::shared_ptr<RecordingPreparation> preparation = take();
    // Its folder is named on the worker, behind which the release is queued.
    onWorker([preparation] { preparation->release(); },
             [this, preparation] { services_.library->releaseProjectFolder(preparation->folder()); });
}

Error RecordingStart::failure(const RecordingPreparation& preparation) {
    return preparation.error.value_or(Error{ErrorDomain::platform, "The recording couldn’t start."});
}

}  // namespace lumivid
