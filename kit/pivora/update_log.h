#pragma once

#include <QLoggingCategory>

namespace pivora {

// The updater's log ("pivora.updater"): the technical cause behind each message the user sees.
Q_DECLARE_LOGGING_CATEGORY(updaterLog)

}  // namespace pivora
