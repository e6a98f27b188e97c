/*
 * Builds and recognises library errors: LibraryErrorCode values are stored as the integer code in
 * the lumivid domain, and cancellation has a domain of its own with code 0.
 */
#include "app/library/library_error.h"

#include <utility>

namespace lumivid {

Error libraryError(LibraryErrorCode code, std::string message, std::string cause) {
    return Error(ErrorDomain::lumivid, static_cast<int>(code), std::move(message), std::move(cause));
}

bool isLibraryError(const Error& error, LibraryErrorCode code) {
    return error.domain == ErrorDomain::lumivid && error.code == static_cast<int>(code);
}

Error cancelledError() { return Error(ErrorDomain::cancelled, 0, "Cancelled"); }

}  // namespace lumivid
