#pragma once

#include <QDateTime>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/recorder/recorder_views.h"
#include "app/recorder/recording_preparation.h"
#include "app/recorder/recording_space.h"
#include "core/recording/host_clock.h"
#include "platform/devices/camera_source.h"
#include "platform/devices/microphone_source.h"
#include "platform/pointer/pointer_source.h"
#include "platform/screen/screen_source.h"
#include "platform/screen/source_provider.h"

namespace lumivid {

class Clock;
class RecorderLibrary;
class SettingsStore;

// Everything the recording controller talks to. The application hands in the desktop's
// services and the recorder's panels (ApplicationRecorder, made above the model beside the
// panels: the model never names them); tests hand in the platform's fakes, fake panels, a
// manual clock and a library of their own.
struct RecorderServices {
    std::shared_ptr<SourceProvider> sources;
    std::shared_ptr<ScreenSource> screen;
    std::shared_ptr<PointerSource> pointer;
    std::shared_ptr<MicrophoneSource> microphone;
    std::shared_ptr<CameraSource> camera;
    std::shared_ptr<RecordingBarView> bar;
    std::shared_ptr<CountdownView> countdown;
    std::shared_ptr<AreaPickerView> picker;
    std::shared_ptr<RecorderNotices> notices;
    Clock* clock = nullptr;  // the countdown's steps and the elapsed tick
    HostClock hostClock;     // the clock the frames and pointer rows are stamped on
    std::shared_ptr<RecorderLibrary> library;
    // The options and the capture's frame rate and codec; the controller follows its changes.
    SettingsStore* settings = nullptr;
    // Free bytes on the library's disk: a recording starts only with room and stops before the
    // disk is full. Without one, space is not watched.
    FreeSpaceProbe freeSpace;
    // Makes a new reel's folder, on the thread that opens the devices; without one, the
    // library's (RecorderLibrary::folderMaker).
    ReelFolderMaker makeFolder;
    // Names a new reel's folder for a recording started at `pressed`, on the same thread; without
    // one, the library's (RecorderLibrary::chooseProjectFolder).
    std::function<std::filesystem::path(const QDateTime& pressed)> chooseFolder;
};

}  // namespace lumivid
