/*
 * Reads a library's reel folders, their journals and their movies from disk, with ffprobe giving a
 * movie's length.
 */
#include "e2e/common/reel_files.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "core/recording/recording_journal.h"
#include "support/media_tools.h"

namespace lumivid::e2e {

namespace fs = std::filesystem;

std::vector<fs::path> reelFolders(const fs::path& library) {
    std::vector<fs::path> found;
    // Errors go into this code rather than being thrown, so a missing library or day folder just
    // yields no entries.
    std::error_code error;
    for (const auto& day : fs::directory_iterator(library, error)) {
        if (!day.is_directory()) continue;
        for (const auto& reel : fs::directory_iterator(day.path(), error)) {
            if (reel.is_directory()) found.push_back(reel.path());
        }
    }
    return found;
}

std::optional<double> firstFrame(const fs::path& library) {
    // The first reel in directory order whose journal records a first frame wins, and that order
    // is unspecified.
    for (const fs::path& reel : reelFolders(library)) {
        if (auto journal = RecordingJournal::read(RecordingJournal::pathIn(reel)); journal && journal->firstFrameHost)
            return journal->firstFrameHost;
    }
    return std::nullopt;
}

double movieSeconds(const fs::path& movie) {
    std::istringstream out(test::runFfprobe(
        {"-show_entries", "format=duration", "-of", "default=noprint_wrappers=1:nokey=1", movie.string()}));
    // Stays -1 when ffprobe prints nothing that can be read as a double.
    double seconds = -1;
    out >> seconds;
    return seconds;
}

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace lumivid::e2e
