#pragma once

#include <QString>

namespace pivora {

// A failure of the update, carrying the text the user sees in the failed phase.
struct UpdateError {
    QString message;
};

}  // namespace pivora
