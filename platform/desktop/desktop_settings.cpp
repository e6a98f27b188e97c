#include "platform/desktop/desktop_settings.h"

namespace lumivid {

// Out of line so the vtable lives in one object file.
DesktopSettings::~DesktopSettings() = default;

}  // namespace lumivid
