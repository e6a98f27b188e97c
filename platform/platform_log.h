#pragma once

#include <QLoggingCategory>

namespace lumivid {

// The platform layer's log: what the desktop refused and why (the technical causes that the
// user-facing messages leave out), and the totals of each capture.
Q_DECLARE_LOGGING_CATEGORY(platformLog)

}  // namespace lumivid
