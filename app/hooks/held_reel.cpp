#include "app/hooks/held_reel.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "app/hooks/hook_report.h"
#include "core/export/movie_names.h"

namespace lumivid {

namespace {

namespace fs = std::filesystem;

constexpr const char* kRecordName = "project.json";
constexpr const char* kDefaultMovieName = "rendered.mp4";

// A path as two spellings of one place compare: absolute, without "." and "..".
fs::path comparablePath(const fs::path& path) {
    std::error_code unknown;
    const fs::path absolute = fs::absolute(path, unknown);
    return (absolute.empty() ? path : absolute).lexically_normal();
}

// What the link at `file` says, or none when no link is there.
std::optional<fs::path> linkAt(const fs::path& file) {
    std::error_code unknown;
    if (!fs::is_symlink(fs::symlink_status(file, unknown))) return std::nullopt;
    fs::path target = fs::read_symlink(file, unknown);
    if (unknown) return std::nullopt;
    return target;
}

// A sentence's start as the middle of another ("I/O error" keeps its capitals).
std::string inTheMiddle(std::string text) {
    if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && text[1] >= 'a' && text[1] <= 'z') {
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    }
    while (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

HeldReel::HeldReel(fs::path folder) : given_(std::move(folder)), held_(given_) {}

void HeldReel::noteRecordRead() { linkRead_ = linkAt(held_.through() / kRecordName); }

bool HeldReel::routes() const { return held_.holds() && held_.through() != given_; }

fs::path HeldReel::writingPath(const fs::path& output) const {
    if (!routes()) return output;
    const fs::path folder = output.has_parent_path() ? output.parent_path() : fs::path(".");
    // By identity: the reel's folder named any other way (a link, "..") is the reel's folder.
    if (!held_.isAt(folder) || output.filename().empty()) return output;
    return held_.through() / output.filename();
}

std::vector<RenderedMovie> HeldReel::ownMovies(const Project& reel) const {
    std::vector<RenderedMovie> own = reel.info().renderedMovies;
    if (routes()) {
        const fs::path folder = comparablePath(reel.folder());
        for (RenderedMovie& movie : own) {
            const fs::path place = comparablePath(movie.path);
            if (place.parent_path() == folder) movie.path = (held_.through() / place.filename()).string();
        }
    }
    own.push_back(MovieNames::record(held_.through() / kDefaultMovieName, held_.through()));
    return own;
}

fs::path HeldReel::placeNow() const {
    if (!held_.holds() || held_.isAt(given_)) return given_;
    return held_.place().value_or(given_);
}

fs::path HeldReel::shown(const fs::path& written) const {
    if (!routes() || written.parent_path() != held_.through()) return written;
    return placeNow() / written.filename();
}

Error HeldReel::shown(Error failure) const {
    if (!routes()) return failure;
    const std::string through = held_.through().string() + "/";
    const std::string place = placeNow().string() + "/";
    replaceAll(failure.message, through, place);
    replaceAll(failure.cause, through, place);
    return failure;
}

Status HeldReel::remember(const fs::path& written) const {
    const fs::path file = held_.through() / kRecordName;
    if (!held_.holds() || !held_.place()) {
        return Error::fromLibrary(ErrorDomain::fileSystem, ENOENT,
                                  "Cannot record the movie in " + (given_ / kRecordName).string() +
                                      ": the reel's folder is gone",
                                  std::strerror(ENOENT));
    }
    Project::FileChange how;
    how.links = Project::FileChange::Links::refuse;
    if (linkRead_) {
        // The reel's file was reached through a link when it was read: the same link leads to it.
        if (linkAt(file) != linkRead_) {
            return Error{ErrorDomain::lumivid, "Its project file was replaced since the render read it.",
                         file.string() + " is no longer the link to " + linkRead_->string()};
        }
        how.links = Project::FileChange::Links::follow;
    }
    // Told by the file written, wherever its folder is; listed by the path the user knows.
    RenderedMovie movie = MovieNames::record(written, held_.through());
    movie.path = comparablePath(shown(written)).string();
    return MovieNames::rememberInFile(file, movie, how);
}

std::string HeldReel::unrecordedReason(const Error& error) const {
    if (error.is(LumividCode::projectBusy)) return "another program kept writing its project file";
    if (error.domain == ErrorDomain::fileSystem) {
        switch (error.code) {
            case EROFS:
            case EACCES:
            case EPERM: return "its folder is read-only";
            case ENOSPC:
            case EDQUOT: return "the disk is full";
            case ENOENT:
            case ENOTDIR: return held_.place() ? "its project file is gone" : "its folder is gone";
            case ELOOP: return "a link was put in the place of its project file";
            case EFBIG: return std::string("its project file is larger than ") + Project::kFileLimitText;
            default: break;
        }
        // Another failure of the file system says the system's reason alone: its message names
        // the hidden file the reel's file was being written into.
        if (error.code > 0) return inTheMiddle(std::strerror(error.code));
    }
    return inTheMiddle(HookReport::escapeControls(error.message));
}

}  // namespace lumivid
