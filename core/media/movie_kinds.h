#pragma once

#include <span>
#include <string_view>

namespace lumivid {

// The name endings (without the dot, in lower case) of the movie files Lumivid opens: the
// containers its FFmpeg reads whose usual picture codecs it decodes. FFmpeg knows a file by
// its contents, not its name; these are what a chooser offers so that a user finds the
// movies they have. Each one is proved by a movie of that kind made and imported in the tests.
std::span<const std::string_view> movieFileEndings();

}  // namespace lumivid
