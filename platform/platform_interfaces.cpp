/*
 * Defines the platform interfaces' destructors, together with GlobalHotKey's binding notification
 * and the display text of a key combination.
 */
#include <cstdio>
#include <utility>

#include "platform/desktop/file_chooser.h"
#include "platform/desktop/file_manager.h"
#include "platform/desktop/settings_program.h"
#include "platform/desktop/trash.h"
#include "platform/devices/camera_source.h"
#include "platform/devices/microphone_source.h"
#include "platform/hot_key/global_hot_key.h"
#include "platform/pointer/pointer_source.h"
#include "platform/screen/screen_access.h"
#include "platform/screen/screen_source.h"
#include "platform/screen/source_provider.h"

namespace lumivid {

// Out of line so each interface's vtable lives in one object file.
SourceProvider::~SourceProvider() = default;
ScreenSource::~ScreenSource() = default;
PointerSource::~PointerSource() = default;
GlobalHotKey::~GlobalHotKey() = default;

// A binding equal to the current one changes nothing and does not call the observer.
void GlobalHotKey::setBinding(HotKeyBinding binding) {
    if (binding == binding_) return;
    binding_ = std::move(binding);
    // A copy: the observer may set another one.
    const std::function<void()> observer = bindingObserver_;
    if (observer) observer();
}

// Modifiers always come in the order Ctrl, Alt, Shift, Super. Keysyms 0x21 to 0x7e are the
// printable ASCII characters and show as themselves, with letters uppercased, so control|shift
// with keysym 0x72 gives "Ctrl+Shift+R". Others, space (0x20) included, show in hex, so space
// alone gives "0x20".
std::string KeyCombination::text() const {
    std::string text;
    const std::pair<uint32_t, const char*> names[] = {{control, "Ctrl+"}, {alt, "Alt+"}, {shift, "Shift+"},
                                                      {super, "Super+"}};
    for (const auto& [bit, name] : names)
        if ((modifiers & bit) != 0) text += name;
    if (keysym > 0x20 && keysym < 0x7f) {
        const char key = static_cast<char>(keysym);
        text += key >= 'a' && key <= 'z' ? static_cast<char>(key - 'a' + 'A') : key;
    } else {
        // Sixteen bytes hold the longest 32-bit value, "0xffffffff", and its terminator.
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%x", keysym);
        text += hex;
    }
    return text;
}
ScreenAccess::~ScreenAccess() = default;
CameraSource::~CameraSource() = default;
MicrophoneSource::~MicrophoneSource() = default;
Trash::~Trash() = default;
FileManager::~FileManager() = default;
FileChooser::~FileChooser() = default;
FileChooser::Shown::~Shown() = default;
SettingsProgram::~SettingsProgram() = default;

}  // namespace lumivid
