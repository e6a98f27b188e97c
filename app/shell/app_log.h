#pragma once

#include <QLoggingCategory>

namespace lumivid {

// The application's own lines (screens, hooks, the launch), apart from the engine's layers.
Q_DECLARE_LOGGING_CATEGORY(lcApp)  // lumivid.app

}  // namespace lumivid
