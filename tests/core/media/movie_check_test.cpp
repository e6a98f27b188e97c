#include "core/media/movie_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/brought_movies.h"
#include "support/media_tools.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

using test::Brought;

// Movies as users bring them: those a reel can be made of, with their sound and how far it
// runs past the picture.
TEST(MovieCheck, AcceptsWhatMakesAReelAndTellsOfSoundPastThePicture) {
    test::TempDir dir;
    for (const test::BroughtMovie& movie : test::broughtMovies()) {
        if (movie.pictureSeconds <= 0) continue;
        SCOPED_TRACE(movie.name);
        const auto path = test::makeBroughtMovie(movie.kind, dir.path());
        ASSERT_TRUE(path.has_value());
        const auto checked = MovieCheck::of(*path);
        ASSERT_TRUE(checked.ok()) << checked.error().describe();
        EXPECT_EQ(checked->hasSound, movie.sound);
        ASSERT_EQ(checked->soundPastPictureSeconds.has_value(), movie.soundPastPicture.has_value());
        if (movie.soundPastPicture) {
            EXPECT_NEAR(*checked->soundPastPictureSeconds, *movie.soundPastPicture, 0.1);
        }
    }
}

// What no reel can be made of is refused with the reason in the user's words; the technical
// cause stays beneath, for the log.
TEST(MovieCheck, RefusesWithTheReasonInTheUsersWords) {
    test::TempDir dir;
    const struct {
        const char* name;
        std::function<std::optional<std::filesystem::path>()> make;
        std::string reason;
    } cases[] = {
        {"cut short before its index", [&] { return test::makeBroughtMovie(Brought::cutShort, dir.path()); },
         MovieCheck::kCutShort},
        {"sound only", [&] { return test::makeBroughtMovie(Brought::soundOnly, dir.path()); }, MovieCheck::kSoundOnly},
        {"a text named like a movie",
         [&] {
             test::writeFile(dir / "notes.mov", "these are notes, not a movie");
             return std::optional(dir / "notes.mov");
         },
         MovieCheck::kNotAMovie},
        {"an empty file",
         [&] {
             test::writeFile(dir / "empty.mp4", "");
             return std::optional(dir / "empty.mp4");
         },
         MovieCheck::kEmpty},
        {"every picture damaged",
         [&]() -> std::optional<std::filesystem::path> {
             const auto path = dir / "garbled.mov";
             if (!test::makeTestMovie(path, 1.0) || !test::writeGarbage(path, 0.0, 2.0)) return std::nullopt;
             return path;
         },
         MovieCheck::kDamagedPicture},
        {"an index cut off part way",
         [&]() -> std::optional<std::filesystem::path> {
             const auto whole = dir / "whole.mov";
             if (!test::makeTestMovie(whole, 1.0)) return std::nullopt;
             // The index is last: a few bytes short of the end cut into it.
             const std::string bytes = test::readFile(whole);
             test::writeFile(dir / "index cut.mov", bytes.substr(0, bytes.size() - 40));
             return std::optional(dir / "index cut.mov");
         },
         MovieCheck::kCutShort},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = c.make();
        ASSERT_TRUE(path.has_value());
        const auto checked = MovieCheck::of(*path);
        ASSERT_FALSE(checked.ok());
        EXPECT_TRUE(checked.error().is(LumividCode::movieRefused)) << checked.error().describe();
        EXPECT_EQ(checked.error().message, c.reason);
        EXPECT_FALSE(checked.error().cause.empty()) << "the log keeps the technical cause";
    }
}

// A check stopped from elsewhere (a quit) ends as a stop, not as a refusal.
TEST(MovieCheck, AStopIsNoRefusal) {
    test::TempDir dir;
    const auto path = test::makeBroughtMovie(Brought::plain, dir.path());
    ASSERT_TRUE(path.has_value());
    const auto checked = MovieCheck::of(*path, [] { return true; });
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error().domain, ErrorDomain::cancelled);
}

}  // namespace
}  // namespace lumivid
