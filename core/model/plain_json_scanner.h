#pragma once

#include <nlohmann/json.hpp>

#include "core/common/atomic_file.h"

namespace lumivid {

// A quick reader for the plain JSON that programs write: numbers, the literals, and strings of
// printable ASCII without escapes. It hands the same parse events to a handler as the general
// reader would, several times faster, and owns up when the text leaves that subset or breaks
// the grammar instead of judging it: the caller then reads the text again with the general
// reader, which gives the verdict. So whatever it accepts, the general reader accepts alike.
class PlainJsonScanner {
public:
    enum class Outcome {
        read,     // one whole value and nothing after it but white space
        refused,  // the handler stopped the reading
        unsure,   // outside the subset, malformed, or the file could not be read
    };

    static Outcome scan(FileChunks& file, nlohmann::json_sax<nlohmann::json>& handler);
};

}  // namespace lumivid
