#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumivid::e2e {

// The reel folders of a library: <day>/<time> folders holding anything at all.
std::vector<std::filesystem::path> reelFolders(const std::filesystem::path& library);
// The recording's first frame on the host clock, once a reel's journal has it.
std::optional<double> firstFrame(const std::filesystem::path& library);
// The movie's length as ffprobe reads its container; -1 when it cannot.
double movieSeconds(const std::filesystem::path& movie);
std::string readAll(const std::filesystem::path& file);

}  // namespace lumivid::e2e
