#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <QSizeF>

#include "core/common/error.h"
#include "core/model/choices.h"
#include "core/model/events_window_reader.h"
#include "core/model/project_info.h"
#include "core/model/recording_events.h"

namespace lumivid {

class FolderHandle;
struct ProjectLoadResult;

// One reel: its folder and the project file read from it. Identity is the folder alone.
class Project {
public:
    // A project file is a few kilobytes; one larger than this is refused, not read (another
    // program's file, or one grown past any use). Every reader of it takes this cap.
    static constexpr std::uintmax_t kFileLimitBytes = 16ull * 1024 * 1024;
    // The limit in the words a message uses.
    static constexpr const char* kFileLimitText = "16.0 MiB";
    // Refuses bytes this version could not read back as a project file: writing them would turn
    // every edit into a reel the next start cannot open.
    static Status checkFileSize(std::size_t bytes);

    Project(std::filesystem::path folder, ProjectInfo info);

    const std::filesystem::path& folder() const { return folder_; }
    const ProjectInfo& info() const { return info_; }
    ProjectInfo& info() { return info_; }

    std::filesystem::path rawURL() const { return folder_ / "raw.mov"; }
    std::filesystem::path eventsURL() const { return folder_ / "events.json"; }
    std::filesystem::path infoURL() const { return folder_ / "project.json"; }
    std::filesystem::path cameraURL() const { return folder_ / "camera.mov"; }
    std::filesystem::path damagedURL() const { return folder_ / "project-damaged.json"; }

    // hasCamera and camera.mov present; the disk is looked at only when hasCamera is set.
    bool cameraAvailable() const;
    QSizeF sourceSize() const { return {info_.width, info_.height}; }

    // Writes project.json atomically; fails when encoding or writing failed, the old file kept.
    Status save() const;
    // Writes `bytes`, this project's info().encodeFile() made by the caller (who needed them
    // anyway), the same way.
    Status saveEncoded(const std::string& bytes) const;
    // The same, but only while the file still holds what `expected` accepts, checked at the very
    // moment it is replaced (see replaceIfUnchanged): fails with LumividCode::projectChanged when
    // another program's content was there (nothing written), and LumividCode::projectBusy while
    // another program is writing it (try again shortly).
    using Expected = std::function<bool(std::string_view current)>;
    Status saveEncoded(const std::string& bytes, const Expected& expected) const;
    // Like save(), into the folder held (the one this project was read from, wherever it is
    // now), never into whatever folder stands at folder()'s path by then.
    Status saveIn(const FolderHandle& folder) const;
    // Changes the reel's file in place, for a change of one key made while others may have
    // written the file since this copy was read (a render recording its movie, another
    // program): `change` edits the record as the file holds it at this moment, given the reel's
    // info as read from it, and every key it leaves stays as it is. The file is replaced as the
    // editor's saves replace it (replaceIfUnchanged), only while it still holds what was read:
    // a program that wrote it meanwhile, renamed over it or in place, has its version read and
    // changed afresh, never written over. Nothing is written when it changes nothing. Fails on
    // a file that does not read as a reel's, which is left as it is; with LumividCode::
    // projectBusy when other programs kept writing it through every try.
    using RecordChange = std::function<void(nlohmann::json& record, const ProjectInfo& info)>;
    struct FileChange {
        // A link at the file's name is written through (as a save does), or refused: a change
        // that must land in the very file of a folder fails on a link put in its place (ELOOP).
        enum class Links { follow, refuse };
        Links links = Links::follow;
        // Runs just before each try at putting the changed file in place (a test makes another
        // program's write land in that last moment with it).
        std::function<void()> beforeSwap;
    };
    static Status changeFile(const std::filesystem::path& infoFile, const RecordChange& change,
                             const FileChange& how);
    static Status changeFile(const std::filesystem::path& infoFile, const RecordChange& change);
    // Never fails: a missing or unreadable events.json is the empty record.
    RecordingEvents loadEvents() const;
    // The same record, with why the log was left out when it was: `notUsed` names the file and
    // says what is wrong with it ("events.json is larger than 128 MB", "… cannot be read
    // (permission denied)", "… is damaged"). Empty when the log read, or when the reel has none
    // (an imported video).
    struct EventsRead {
        RecordingEvents events;
        std::string notUsed;
    };
    EventsRead readEvents() const;
    // Only the rows `window` asks for, read without holding the file (see EventsWindowReader);
    // a missing or unreadable events.json is the empty record here too.
    RecordingEvents loadEvents(const EventsWindow& window) const;

    // The verdict on a folder (defined below: it holds a Project, complete only there).
    using LoadResult = ProjectLoadResult;

    static LoadResult inspect(const std::filesystem::path& folder);
    // The healthy reel in `folder`. Fails with LumividCode::notAReel when the folder holds no
    // raw.mov, with LumividCode::projectTooLarge when project.json is larger than
    // kFileLimitBytes, and with LumividCode::projectDamaged (the reading or decoding failure as
    // the cause) when project.json cannot be read.
    static Result<Project> load(const std::filesystem::path& folder);

    // What the project file of a folder that does not load still holds, read key by key (see
    // ProjectInfo::salvageFile): none when there is no file to read or it is no JSON object.
    static std::optional<ProjectInfo::Salvage> salvage(const std::filesystem::path& folder);

    // Measures raw.mov, computes the automatic zooms from the clicks and writes a fresh project
    // file with default settings (or with what a damaged one still holds: see `salvaged`).
    // Slow (it opens the movie): call it off the UI thread. On any failure the folder's files
    // are as they were.
    struct Registration {
        std::string name;
        bool hasCamera = false;
        double cameraOffset = 0;
        bool hasAudio = false;
        bool cameraNotFound = false;  // the camera was switched on, but none could be used
        double zoomLevel = 2.0;
        std::optional<AspectRatio> aspect;
        std::chrono::system_clock::time_point created = std::chrono::system_clock::now();
        // The damaged project file's record when it still reads in part: every key of it that
        // read stays, with its settings, rendered movies and unknown keys; only the keys that did
        // not come from this registration and the movie, and the settings start afresh only
        // when they did not read.
        std::optional<ProjectInfo::Salvage> salvaged;
    };
    static Result<Project> registerReel(const std::filesystem::path& folder, const Registration& registration);

    bool operator==(const Project& other) const { return folder_ == other.folder_; }

private:
    // registerReel's work; registerReel adds the log line of a failure.
    static Result<Project> registerSteps(const std::filesystem::path& folder, const Registration& registration);

    std::filesystem::path folder_;
    ProjectInfo info_;
};

// The verdict on a folder: `ok` a healthy reel, `damaged` raw.mov without a readable
// project.json, `none` not a reel. Two `ok` results are equal when their projects are (same
// folder).
struct ProjectLoadResult {
    // tooLarge: the project file is larger than kFileLimitBytes. It is no damage, and the reel is
    // not rebuilt over it (that would drop every edit it holds): it is left as it is.
    enum class Kind { ok, damaged, tooLarge, none };
    Kind kind = Kind::none;
    std::optional<Project> project;  // set for `ok` only

    static ProjectLoadResult ok(Project project) { return {Kind::ok, std::move(project)}; }
    static ProjectLoadResult damaged() { return {Kind::damaged, std::nullopt}; }
    static ProjectLoadResult tooLarge() { return {Kind::tooLarge, std::nullopt}; }
    static ProjectLoadResult none() { return {Kind::none, std::nullopt}; }
    bool operator==(const ProjectLoadResult&) const = default;
};

}  // namespace lumivid

template <>
struct std::hash<lumivid::Project> {
    std::size_t operator()(const lumivid::Project& p) const noexcept { return std::filesystem::hash_value(p.folder()); }
};
