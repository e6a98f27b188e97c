#pragma once

#include <QString>

#include "core/common/error.h"

namespace pivora {

// The kit reports failures with the same result type as the application it serves, so a
// failure can't be dropped unread (Result is [[nodiscard]]) and needs no exception to travel.
using lumivid::Done;
using lumivid::Error;
using lumivid::Result;
using lumivid::Status;
using lumivid::success;

// A failure of the update: the text the user sees in the failed phase, and the technical cause
// for the log.
inline Error updateError(const QString& message, const QString& cause = {}) {
    return Error{lumivid::ErrorDomain::update, message.toStdString(), cause.toStdString()};
}

// The texts of an error, back in Qt's strings for the views and the log.
inline QString messageText(const Error& error) { return QString::fromStdString(error.message); }
inline QString causeText(const Error& error) { return QString::fromStdString(error.cause); }

}  // namespace pivora
