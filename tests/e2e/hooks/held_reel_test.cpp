#include "app/hooks/held_reel.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/common/error.h"
#include "core/export/movie_names.h"
#include "core/model/choices.h"
#include "core/model/project.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A reel's record as the editor saves it.
std::string reelRecord(const std::string& name, AspectRatio aspect) {
    ProjectInfo info;
    info.name = name;
    info.duration = 4;
    info.width = 320;
    info.height = 180;
    info.settings.aspect = aspect;
    return info.encodeFile().value();
}

// The names in a folder that are a temporary of ours.
std::vector<std::string> hiddenIn(const fs::path& folder) {
    std::vector<std::string> hidden;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".")) hidden.push_back(name);
    }
    return hidden;
}

struct FolderCase {
    const char* name;
    // What happens to the reel's folder `reel` (beside `other`, another reel) during the render.
    std::function<void(const fs::path& root)> meanwhile;
    const char* placeAfter;  // where the reel's folder is then, under root
};

// The movie meant for the reel's folder and the record of it go into the folder the render
// holds, wherever it is at the end, under the name the user knows it by; another reel moved to
// its old name gets neither.
TEST(HeldReel, TheMovieAndItsRecordGoWhereTheFolderIsNow) {
    const FolderCase cases[] = {
        {"left where it is", [](const fs::path&) {}, "reel"},
        {"renamed", [](const fs::path& root) { fs::rename(root / "reel", root / "renamed"); }, "renamed"},
        {"renamed, another reel moved to its old name",
         [](const fs::path& root) {
             fs::rename(root / "reel", root / "renamed");
             fs::rename(root / "other", root / "reel");
         },
         "renamed"},
        {"moved into another folder",
         [](const fs::path& root) {
             fs::create_directories(root / "moved");
             fs::rename(root / "reel", root / "moved" / "reel");
         },
         "moved/reel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir root;
        const fs::path reel = root / "reel";
        fs::create_directories(reel);
        fs::create_directories(root / "other");
        test::writeFile(reel / "project.json", reelRecord("Demo", AspectRatio::wide));
        const std::string others = reelRecord("Other", AspectRatio::square);
        test::writeFile(root / "other" / "project.json", others);

        HeldReel held(reel);
        held.noteRecordRead();
        const fs::path writing = held.writingPath(reel / "Demo.mp4");
        EXPECT_NE(writing, reel / "Demo.mp4") << "written through the folder held";
        EXPECT_EQ(held.writingPath(root / "elsewhere.mp4"), root / "elsewhere.mp4");
        c.meanwhile(root.path());
        test::writeFile(writing, "the movie");

        const fs::path place = root / c.placeAfter;
        EXPECT_EQ(held.shown(writing), place / "Demo.mp4");
        EXPECT_EQ(test::readFile(place / "Demo.mp4"), "the movie");
        const Status recorded = held.remember(writing);
        ASSERT_TRUE(recorded.ok()) << recorded.error().describe();
        const json record = json::parse(test::readFile(place / "project.json"));
        ASSERT_EQ(record.at("renderedMovies").size(), 1u);
        EXPECT_EQ(record.at("renderedMovies")[0].at("path"), (place / "Demo.mp4").string());
        EXPECT_EQ(record.at("name"), "Demo");
        const fs::path otherNow = fs::exists(root / "other") ? root / "other" : root / "reel";
        EXPECT_EQ(test::readFile(otherNow / "project.json"), others);
        EXPECT_FALSE(fs::exists(otherNow / "Demo.mp4"));
        EXPECT_TRUE(hiddenIn(place).empty());

        // At the next render of the reel from where it is now, the movie is the reel's own, by
        // the path that render writes through: replaced, not gone beside.
        const auto info = ProjectInfo::decodeFile(test::readFile(place / "project.json"));
        ASSERT_TRUE(info.ok());
        const std::vector<RenderedMovie> own = held.ownMovies(Project(place, *info));
        EXPECT_TRUE(MovieNames::isOwn(own, held.reelFolder(), held.writingPath(place / "Demo.mp4")));
    }
}

struct RecordCase {
    const char* name;
    // Arranges the reel's folder before the reel is read (`before`) and during the render.
    std::function<void(const fs::path& root)> before;
    std::function<void(const fs::path& root)> meanwhile;
    bool recorded;
    const char* reason;  // the result line's words when it is not
    const char* fileRecorded;  // the file that holds the movie afterwards, under root
};

// The record goes only into the file the render read: through the link that led there, if one
// did, never through one put in its place later; a file or a folder gone is said so.
TEST(HeldReel, TheRecordGoesOnlyIntoTheFileRead) {
    const auto linkToOther = [](const fs::path& root) {
        fs::remove(root / "reel" / "project.json");
        fs::create_symlink(root / "other" / "project.json", root / "reel" / "project.json");
    };
    const RecordCase cases[] = {
        {"a plain file", [](const fs::path&) {}, [](const fs::path&) {}, true, "", "reel/project.json"},
        {"a link put in its place", [](const fs::path&) {}, linkToOther, false,
         "a link was put in the place of its project file", ""},
        {"a link from the start, still there",
         [](const fs::path& root) {
             fs::create_directories(root / "kept");
             fs::rename(root / "reel" / "project.json", root / "kept" / "project.json");
             fs::create_symlink(root / "kept" / "project.json", root / "reel" / "project.json");
         },
         [](const fs::path&) {}, true, "", "kept/project.json"},
        {"a link from the start, changed to another",
         [](const fs::path& root) {
             fs::create_directories(root / "kept");
             fs::rename(root / "reel" / "project.json", root / "kept" / "project.json");
             fs::create_symlink(root / "kept" / "project.json", root / "reel" / "project.json");
         },
         linkToOther, false, "its project file was replaced since the render read it", ""},
        {"the file deleted", [](const fs::path&) {},
         [](const fs::path& root) { fs::remove(root / "reel" / "project.json"); }, false, "its project file is gone",
         ""},
        {"the folder deleted", [](const fs::path&) {}, [](const fs::path& root) { fs::remove_all(root / "reel"); },
         false, "its folder is gone", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir root;
        fs::create_directories(root / "reel");
        fs::create_directories(root / "other");
        test::writeFile(root / "reel" / "project.json", reelRecord("Demo", AspectRatio::wide));
        const std::string others = reelRecord("Other", AspectRatio::square);
        test::writeFile(root / "other" / "project.json", others);
        c.before(root.path());

        HeldReel held(root / "reel");
        held.noteRecordRead();
        const fs::path movie = root / "movie.mp4";
        test::writeFile(movie, "the movie");
        c.meanwhile(root.path());
        const Status recorded = held.remember(movie);
        EXPECT_EQ(recorded.ok(), c.recorded);
        EXPECT_EQ(test::readFile(root / "other" / "project.json"), others) << "another reel's file is never written";
        if (!recorded) {
            EXPECT_EQ(held.unrecordedReason(recorded.error()), c.reason) << recorded.error().describe();
            continue;
        }
        const json record = json::parse(test::readFile(root / c.fileRecorded));
        ASSERT_EQ(record.at("renderedMovies").size(), 1u);
        EXPECT_EQ(record.at("renderedMovies")[0].at("path"), movie.string());
        EXPECT_EQ(record.at("settings"), json::parse(reelRecord("Demo", AspectRatio::wide)).at("settings"))
            << "nothing but the movie changes";
    }
}

// What the result line says of a record that could not be written, for the failures the file
// system and the guarded replace give.
TEST(HeldReel, SaysWhyTheRecordCouldNotBeWritten) {
    test::TempDir root;
    fs::create_directories(root / "reel");
    const HeldReel held(root / "reel");
    const auto systemError = [](int code) {
        return Error::fromLibrary(ErrorDomain::fileSystem, code, "Cannot create /x/.lumivid-1-abcdef01.tmp", "");
    };
    const struct {
        Error error;
        const char* said;
    } cases[] = {
        {systemError(EROFS), "its folder is read-only"},
        {systemError(EACCES), "its folder is read-only"},
        {systemError(ENOSPC), "the disk is full"},
        {systemError(ENOENT), "its project file is gone"},
        {systemError(EFBIG), "its project file is larger than 16.0 MiB"},
        {systemError(EIO), "input/output error"},
        {Error{LumividCode::projectBusy, "Another program kept writing the project file."},
         "another program kept writing its project file"},
        {Error{ErrorDomain::lumivid, "The project file is not valid JSON."}, "the project file is not valid JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        EXPECT_EQ(held.unrecordedReason(c.error), c.said);
    }
}

}  // namespace
}  // namespace lumivid
