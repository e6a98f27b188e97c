#include "platform/camera_source.h"
#include "platform/file_chooser.h"
#include "platform/file_manager.h"
#include "platform/global_hot_key.h"
#include "platform/microphone_source.h"
#include "platform/pointer_source.h"
#include "platform/screen_access.h"
#include "platform/screen_source.h"
#include "platform/settings_program.h"
#include "platform/source_provider.h"
#include "platform/trash.h"

namespace lumivid {

// Out of line so each interface's vtable lives in one object file.
SourceProvider::~SourceProvider() = default;
ScreenSource::~ScreenSource() = default;
PointerSource::~PointerSource() = default;
GlobalHotKey::~GlobalHotKey() = default;
ScreenAccess::~ScreenAccess() = default;
CameraSource::~CameraSource() = default;
MicrophoneSource::~MicrophoneSource() = default;
Trash::~Trash() = default;
FileManager::~FileManager() = default;
FileChooser::~FileChooser() = default;
FileChooser::Shown::~Shown() = default;
SettingsProgram::~SettingsProgram() = default;

}  // namespace lumivid
