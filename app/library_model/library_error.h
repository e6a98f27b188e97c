#pragma once

#include "core/common/error.h"

namespace lumivid {

// Why an operation on a reel failed, as the library's operations report it (a stop is
// ErrorDomain::cancelled). The screens word these for the user; the log gets the cause. Numbered
// apart from the engine's own codes of the same domain.
enum class LibraryErrorCode : int {
    saveFailed = 100,        // project.json could not be written; the reel on disk is as it was
    trashFailed = 101,       // the Trash refused the reel folder
    restoreFailed = 102,     // the Trash could not put the reel back
    copyFailed = 103,        // an imported movie could not be copied in; message: the system's words
    pointerLogFailed = 104,  // the empty pointer log of an imported reel could not be written
    notAMovie = 105,         // the movie could not be registered as a reel; message: the engine's words
    movieRefused = 106,      // an imported file no reel can be made of; message: why, in the user's words
};

template <>
struct ErrorCodeDomain<LibraryErrorCode> {
    static constexpr ErrorDomain value = ErrorDomain::lumivid;
};

}  // namespace lumivid
