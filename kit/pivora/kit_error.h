#pragma once

#include <QString>

#include <utility>

namespace pivora {

// A failure of the kit: the text the user sees (the updater shows it in its failed phase) and
// the technical cause for the log, kept apart so a plain message does not hide why. The kit
// stands on Qt alone, so both are Qt's strings, ready for the views and the log.
struct KitError {
    KitError() = default;
    explicit KitError(QString message, QString cause = {}) : message(std::move(message)), cause(std::move(cause)) {}

    QString message;
    QString cause;

    // One line for a log or a failed check: "<message> (<cause>)".
    QString describe() const { return cause.isEmpty() ? message : message + QStringLiteral(" (") + cause + u')'; }

    bool operator==(const KitError&) const = default;
};

}  // namespace pivora
