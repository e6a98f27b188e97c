#pragma once

#include <QLoggingCategory>

namespace lumivid {

// The Linux services' lines: what a desktop setting, device or display said when it failed.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)  // lumivid.platform

}  // namespace lumivid
