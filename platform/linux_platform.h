#pragma once

#include <memory>
#include <optional>

#include "platform/desktop/file_manager.h"
#include "platform/desktop/settings_program.h"
#include "platform/desktop/trash.h"
#include "platform/devices/camera_source.h"
#include "platform/devices/device_input.h"
#include "platform/devices/microphone_source.h"
#include "platform/hot_key/global_hot_key.h"
#include "platform/pointer/pointer_source.h"
#include "platform/screen/screen_access.h"
#include "platform/screen/screen_source.h"
#include "platform/screen/source_provider.h"
#include "platform/screen_cast/screen_cast_portal.h"

namespace lumivid {

// The real services of a Linux desktop: X11 (the DISPLAY the process was started with) or the
// Wayland desktop's portals, libavdevice, the freedesktop.org trash and file-manager interfaces.
// Tests use the fakes (fake_*.h) or these on Xvfb.
class LinuxPlatform {
public:
    // What a recording reads, made together: on Wayland the pointer is known only through the
    // screen cast, so the three share what the capture learns.
    struct RecordingSources {
        std::shared_ptr<SourceProvider> sources;  // the capture looks displays up in it too
        std::unique_ptr<ScreenSource> screen;
        std::unique_ptr<PointerSource> pointer;
    };

    // For the session this process runs in (currentSessionKind()): on Wayland the displays Qt or
    // XWayland knows, capture through the ScreenCast portal (remembering the user's choice in
    // `tokens`) and the pointer from the cast and the input devices; on X11 the X11 ones. Make
    // them on the main thread, after the QGuiApplication.
    static RecordingSources makeRecordingSources(ScreenCastTokenStore tokens = {});
    // The X11 services alone, whatever the session.
    static std::unique_ptr<SourceProvider> makeSourceProvider();
    static std::unique_ptr<ScreenSource> makeScreenSource();
    static std::unique_ptr<PointerSource> makePointerSource();
    // On X11, a key grab through the Qt application's X11 connection: create it after the
    // QGuiApplication. On a Wayland session, the desktop's GlobalShortcuts portal.
    static std::unique_ptr<GlobalHotKey> makeGlobalHotKey();
    // On Wayland, whether the desktop's ScreenCast portal can be asked.
    static std::unique_ptr<ScreenAccess> makeScreenAccess();
    // Without an input, the first /dev/video* through v4l2.
    static std::unique_ptr<CameraSource> makeCameraSource(std::optional<DeviceInput> input = {});
    // Without an input, PulseAudio's default source.
    static std::unique_ptr<MicrophoneSource> makeMicrophoneSource(std::optional<DeviceInput> input = {});
    static std::unique_ptr<Trash> makeTrash();
    static std::unique_ptr<FileManager> makeFileManager();
    // The desktop's settings program, as the session names its desktop.
    static std::unique_ptr<SettingsProgram> makeSettingsProgram();
};

}  // namespace lumivid
