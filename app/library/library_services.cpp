/*
 * Supplies the library's desktop services for the running program.
 */
#include "app/library/library_services.h"

namespace lumivid {

// Each member keeps its default: null services, an empty thumbnail cache path, the default byte
// limits and no writeName.
LibraryServices LibraryServices::platform() { return {}; }

}  // namespace lumivid
