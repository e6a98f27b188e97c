#pragma once

#include <QRect>
#include <QRectF>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/recorder/capture_session.h"
#include "app/recorder/capture_source.h"
#include "app/recorder/recording_phase.h"
#include "core/common/error.h"
#include "core/recording/event_logger.h"
#include "core/recording/host_clock.h"
#include "platform/pointer/pointer_source.h"
#include "platform/screen/source_provider.h"

namespace lumivid {

// What the user chose to record, copied on the main thread when Record is pressed.
struct RecordingRequest {
    std::optional<CaptureSource::Kind> selection;
    RecordingMode mode = RecordingMode::display;
    std::optional<QRectF> area;  // points of the display, in area mode
    int fps = 60;
    bool hevc = false;
    bool microphone = false;
    bool camera = false;
    std::filesystem::path folder;  // the reel's folder; named and made by the preparation
    QString name;                  // the reel's name should the recording be cut short
    // The lists shown to the user, used when fresh ones cannot be read.
    std::optional<ShareableContent> known;
};

// Removes a reel folder the recorder gave up on, with everything in it.
void removeReelFolder(const std::filesystem::path& folder);
// Removes the journal of a recording whose reel is registered.
void removeJournal(const std::filesystem::path& folder);

// Makes a reel's folder; on the preparation's thread.
using ReelFolderMaker = std::function<Status(const std::filesystem::path& folder)>;
// Names a reel's folder, which the library then counts as being written into; on the
// preparation's thread, as it asks the library's disk which names are taken.
using ReelFolderNamer = std::function<std::filesystem::path()>;

// The devices a recording opens, shared with the recorder that owns them, and how its folder
// is made.
struct RecordingDevices {
    std::shared_ptr<SourceProvider> sources;
    std::shared_ptr<ScreenSource> screen;
    std::shared_ptr<PointerSource> pointer;
    std::shared_ptr<MicrophoneSource> microphone;
    std::shared_ptr<CameraSource> camera;
    HostClock hostClock;
    ReelFolderMaker makeFolder;
    ReelFolderNamer nameFolder;  // none: the request's folder is named already
};

// A recording's slow start: the reel's folder, the fresh lists of displays and windows (a window
// may have closed since they were shown), the capture plan, the pointer log and its source, and
// the capture session with raw.mov's encoder, the microphone, the camera and the screen. It runs on a
// worker thread, during the countdown where there is one, so the interface never waits on a
// device; nothing it opens records until the session's begin(). Its fields are the worker's
// until the result reaches the main thread, then the main thread's.
class RecordingPreparation {
public:
    // Below this many points an area records the whole display.
    static constexpr double kSmallestAreaPoints = 64;

    enum class Outcome { pending, ready, sourceGone, failed };

    RecordingPreparation(RecordingDevices devices, RecordingRequest request, int serial);
    ~RecordingPreparation();
    RecordingPreparation(const RecordingPreparation&) = delete;
    RecordingPreparation& operator=(const RecordingPreparation&) = delete;

    // Worker thread. Makes the folder and opens everything; a failure (the folder too) or a
    // vanished source gives back whatever was taken (devices closed, folder removed) before it
    // returns. `onFailure` and `onDeviceLost`
    // are the session's: they may be called on any thread from the moment the session starts.
    void run(CaptureSession::FailureHandler onFailure, CaptureSession::DeviceLostHandler onDeviceLost);
    // Worker thread: closes what run() opened and removes the folder. Safe more than once.
    void release();

    int serial() const { return serial_; }
    // Named on the worker: read once the result has reached the main thread.
    const std::filesystem::path& folder() const { return request_.folder; }

    Outcome outcome = Outcome::pending;
    std::optional<ShareableContent> content;  // the fresh lists, when they could be read
    std::optional<Error> error;               // why it failed
    std::shared_ptr<CaptureSession> session;
    std::unique_ptr<EventLogger> logger;
    QRectF logRect;                          // the recorded area in screen pixels
    std::optional<std::uint32_t> windowId;  // a window recording follows its window
    // Where the display the desktop shares lies, where its own dialog chose it: the one, or
    // every one it may be (ScreenSource::sharedDisplays).
    std::vector<QRect> sharedDisplays;

private:
    RecordingDevices devices_;
    RecordingRequest request_;
    int serial_ = 0;
    bool pointerStarted_ = false;
    bool folderMade_ = false;  // by run(), so release() may remove it
};

}  // namespace lumivid
