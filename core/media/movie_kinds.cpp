/*
 * Keeps the fixed list of movie name endings in static storage and hands it out as a span that
 * lives as long as the program.
 */
#include "core/media/movie_kinds.h"

#include <array>

namespace lumivid {

namespace {

constexpr std::array<std::string_view, 19> kMovieFileEndings = {
    "mov", "mp4", "m4v", "mkv", "webm", "avi", "gif",  "ts",  "m2ts", "mts",
    "3gp", "3g2", "flv", "wmv", "asf",  "mpg", "mpeg", "ogv", "mxf",
};

}  // namespace

std::span<const std::string_view> movieFileEndings() { return kMovieFileEndings; }

}  // namespace lumivid
