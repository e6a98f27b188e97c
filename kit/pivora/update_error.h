#pragma once

#include <QString>

namespace pivora {

// A failure of the update: the text the user sees in the failed phase, and the technical cause
// for the log.
struct UpdateError {
    QString message;
    QString cause = {};
};

}  // namespace pivora
