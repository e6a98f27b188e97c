#include "platform/linux_platform.h"

#include <QByteArray>
#include <QtGlobal>

#include <vector>

#include "platform/common/session_kind.h"
#include "platform/desktop/freedesktop_file_manager.h"
#include "platform/desktop/freedesktop_trash.h"
#include "platform/desktop/linux_settings_program.h"
#include "platform/devices/av_camera_source.h"
#include "platform/devices/av_microphone_source.h"
#include "platform/hot_key/portal_global_hot_key.h"
#include "platform/hot_key/x11_global_hot_key.h"
#include "platform/pointer/stream_pointer_relay.h"
#include "platform/pointer/wayland_pointer_source.h"
#include "platform/pointer/x11_pointer_source.h"
#include "platform/screen/x11_screen_access.h"
#include "platform/screen/x11_screen_source.h"
#include "platform/screen/x11_source_provider.h"
#include "platform/screen_cast/portal_screen_access.h"
#include "platform/screen_cast/screen_cast_portal.h"
#include "platform/screen_cast/shared_display_match.h"
#include "platform/screen_cast/sway_outputs.h"
#include "platform/screen_cast/wayland_screen_source.h"
#include "platform/screen_cast/wayland_source_provider.h"

namespace lumivid {

LinuxPlatform::RecordingSources LinuxPlatform::makeRecordingSources(ScreenCastTokenStore tokens) {
    if (currentSessionKind() != SessionKind::wayland)
        return {makeSourceProvider(), makeScreenSource(), makePointerSource()};
    auto relay = std::make_shared<StreamPointerRelay>();
    // The list the user picks from, with a window entry where the desktop's dialog can choose
    // one; the capture finds there where the recorded display lies on the root window.
    auto listed = std::make_shared<WaylandSourceProvider>(WaylandSourceProvider::Displays::xwaylandFirst,
                                                          [] { return ScreenCastPortal::probe(); });
    WaylandScreenSource::Setup setup;
    setup.portal.tokens = std::move(tokens);
    setup.relay = relay;
    setup.displayOrigin = [listed](uint32_t id) -> std::optional<QPoint> {
        const Result<ShareableContent> content = listed->content();
        if (!content) return std::nullopt;
        for (const DisplayInfo& display : content->displays)
            if (display.id == id) return display.frame.topLeft();
        return std::nullopt;
    };
    // What the desktop shares is matched against the displays listed, with the sizes sway (and
    // its kin) gives for each of its outputs where its IPC answers.
    setup.displays = [listed] {
        const Result<ShareableContent> content = listed->content();
        const QByteArray socket = qgetenv("SWAYSOCK");
        return castableDisplays(content ? content->displays : std::vector<DisplayInfo>{},
                                readSwayOutputs(socket.toStdString()));
    };
    return {std::move(listed), std::make_unique<WaylandScreenSource>(std::move(setup)),
            std::make_unique<WaylandPointerSource>(relay)};
}

std::unique_ptr<SourceProvider> LinuxPlatform::makeSourceProvider() { return std::make_unique<X11SourceProvider>(); }
std::unique_ptr<ScreenSource> LinuxPlatform::makeScreenSource() { return std::make_unique<X11ScreenSource>(); }
std::unique_ptr<PointerSource> LinuxPlatform::makePointerSource() { return std::make_unique<X11PointerSource>(); }
std::unique_ptr<GlobalHotKey> LinuxPlatform::makeGlobalHotKey() {
    // A key grab through XWayland would hear the key only while an X11 window has the focus.
    if (currentSessionKind() == SessionKind::wayland) return std::make_unique<PortalGlobalHotKey>();
    return std::make_unique<X11GlobalHotKey>();
}
std::unique_ptr<ScreenAccess> LinuxPlatform::makeScreenAccess() {
    // XWayland's screen would be granted and record black: only the desktop can share it.
    if (currentSessionKind() == SessionKind::wayland) return std::make_unique<PortalScreenAccess>();
    return std::make_unique<X11ScreenAccess>();
}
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
