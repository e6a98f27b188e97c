/*
 * Declares shellLog so any shell file can log under that category.
 */
#pragma once

#include <QLoggingCategory>

namespace lumivid {

Q_DECLARE_LOGGING_CATEGORY(shellLog)

}  // namespace lumivid
