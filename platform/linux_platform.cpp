#include "platform/linux_platform.h"

#include "platform/av_camera_source.h"
#include "platform/av_microphone_source.h"
#include "platform/freedesktop_file_manager.h"
#include "platform/freedesktop_trash.h"
#include "platform/linux_settings_program.h"
#include "platform/portal_global_hot_key.h"
#include "platform/session_kind.h"
#include "platform/x11_global_hot_key.h"
#include "platform/x11_pointer_source.h"
#include "platform/x11_screen_access.h"
#include "platform/x11_screen_source.h"
#include "platform/x11_source_provider.h"

namespace lumivid {

std::unique_ptr<SourceProvider> LinuxPlatform::makeSourceProvider() { return std::make_unique<X11SourceProvider>(); }
std::unique_ptr<ScreenSource> LinuxPlatform::makeScreenSource() { return std::make_unique<X11ScreenSource>(); }
std::unique_ptr<PointerSource> LinuxPlatform::makePointerSource() { return std::make_unique<X11PointerSource>(); }
std::unique_ptr<GlobalHotKey> LinuxPlatform::makeGlobalHotKey() {
    // A key grab through XWayland would hear the key only while an X11 window has the focus.
    if (currentSessionKind() == SessionKind::wayland) return std::make_unique<PortalGlobalHotKey>();
    return std::make_unique<X11GlobalHotKey>();
}
std::unique_ptr<ScreenAccess> LinuxPlatform::makeScreenAccess() { return std::make_unique<X11ScreenAccess>(); }
std::unique_ptr<CameraSource> LinuxPlatform::makeCameraSource(std::optional<DeviceInput> input) {
    return std::make_unique<AvCameraSource>(std::move(input));
}
std::unique_ptr<MicrophoneSource> LinuxPlatform::makeMicrophoneSource(std::optional<DeviceInput> input) {
    return std::make_unique<AvMicrophoneSource>(std::move(input));
}
std::unique_ptr<Trash> LinuxPlatform::makeTrash() { return std::make_unique<FreedesktopTrash>(); }
std::unique_ptr<FileManager> LinuxPlatform::makeFileManager() { return std::make_unique<FreedesktopFileManager>(); }
std::unique_ptr<SettingsProgram> LinuxPlatform::makeSettingsProgram() {
    return std::make_unique<LinuxSettingsProgram>();
}

}  // namespace lumivid
