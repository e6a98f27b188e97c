#pragma once

#include <string>

#include "core/common/error.h"

namespace lumivid {

// Why an operation on a reel failed. The operations return these in an Error of the `lumivid`
// domain (a stop is `cancelled`); the screens word them for the user, the log gets the cause.
enum class LibraryErrorCode : int {
    saveFailed = 1,    // project.json could not be written; the reel on disk is as it was
    trashFailed,       // the Trash refused the reel folder
    restoreFailed,     // the Trash could not put the reel back
    copyFailed,        // an imported movie could not be copied in; message: the system's words
    pointerLogFailed,  // the empty pointer log of an imported reel could not be written
    notAMovie,         // the movie could not be registered as a reel (it does not decode)
};

Error libraryError(LibraryErrorCode code, std::string message, std::string cause = {});
// Whether `error` is the library's `code`.
bool isLibraryError(const Error& error, LibraryErrorCode code);
Error cancelledError();

}  // namespace lumivid
