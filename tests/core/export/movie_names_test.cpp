#include "core/export/movie_names.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/model/project.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

namespace fs = std::filesystem;

TEST(MovieNames, AnotherReelsMovieGetsTheNextFreeNumberAndOwnMoviesAreReplaced) {
    const fs::path folder = "/videos/Exports";
    const struct {
        const char* what;
        std::set<std::string> there;    // names in the folder
        std::vector<std::string> own;   // names the reel rendered
        std::string wanted;
        std::string got;
    } cases[] = {
        {"nothing there", {}, {}, "Demo.mp4", "Demo.mp4"},
        {"another reel's movie", {"Demo.mp4"}, {}, "Demo.mp4", "Demo 2.mp4"},
        {"its own movie", {"Demo.mp4"}, {"Demo.mp4"}, "Demo.mp4", "Demo.mp4"},
        {"the numbers taken", {"Demo.mp4", "Demo 2.mp4", "Demo 3.mp4"}, {}, "Demo.mp4", "Demo 4.mp4"},
        {"a gap in the numbers", {"Demo.mp4", "Demo 3.mp4"}, {}, "Demo.mp4", "Demo 2.mp4"},
        {"its own numbered movie", {"Demo.mp4", "Demo 2.mp4"}, {"Demo 2.mp4"}, "Demo.mp4", "Demo 2.mp4"},
        {"a GIF", {"Demo.gif", "Demo 2.gif"}, {}, "Demo.gif", "Demo 3.gif"},
        {"a name with dots", {"take 1.2.mp4"}, {}, "take 1.2.mp4", "take 1.2 2.mp4"},
    };
    for (const auto& c : cases) {
        const std::set<std::string>& there = c.there;
        std::vector<std::string> own;
        for (const auto& name : c.own) own.push_back((folder / name).string());
        const auto taken = [&](const fs::path& file) {
            return file.parent_path() == folder && there.count(file.filename().string()) > 0;
        };
        EXPECT_EQ(MovieNames::unclaimed(folder / c.wanted, own, taken), folder / c.got) << c.what;
    }
}

TEST(MovieNames, ANumberedLongNameStaysWithinTheFileNameLimit) {
    const std::string stem(120, 'x');
    const std::string accented = stem + "é";  // two bytes that must not be split
    const fs::path wanted = fs::path("/videos") / (accented + ".mp4");
    const auto everythingUnnumbered = [&](const fs::path& file) { return file == wanted; };
    const fs::path got = MovieNames::unclaimed(wanted, {}, everythingUnnumbered, 125);
    const std::string name = got.filename().string();
    EXPECT_LE(name.size(), 125u);
    EXPECT_TRUE(name.ends_with(" 2.mp4")) << name;
    EXPECT_EQ(name.substr(0, 119), stem.substr(0, 119));
}

TEST(MovieNames, TheReelRemembersEachMovieOnceNewestLast) {
    std::vector<std::string> own;
    MovieNames::remember(own, "/videos/Demo.mp4");
    MovieNames::remember(own, "/videos/Demo (square).mp4");
    MovieNames::remember(own, "/videos/./Demo.mp4");
    EXPECT_EQ(own, (std::vector<std::string>{"/videos/Demo (square).mp4", "/videos/Demo.mp4"}));
    EXPECT_TRUE(MovieNames::isOwn(own, "/videos/x/../Demo.mp4"));
    for (int i = 0; i < 100; ++i) MovieNames::remember(own, "/videos/take " + std::to_string(i) + ".mp4");
    EXPECT_EQ(own.size(), MovieNames::kRemembered);
    EXPECT_EQ(own.back(), "/videos/take 99.mp4");
}

// A render no open editor remembers writes its movie into the reel's own file: the list gains
// it, and nothing else of the file changes, not even what this version does not know or would
// read another way. A file that is no reel's is left as it is.
TEST(MovieNames, AMovieIsRememberedInTheReelsFileAndNothingElseChanges) {
    using nlohmann::json;
    const std::string movie = "/videos/Exports/Demo 2.mp4";
    const auto reelRecord = [](const std::function<void(json&)>& change) {
        ProjectInfo info;
        info.name = "Demo";
        info.duration = 4;
        info.width = 320;
        info.height = 180;
        json record = json::parse(info.encodeFile().value());
        change(record);
        return record.dump(2);
    };
    const struct {
        const char* what;
        std::string file;                  // project.json before; empty: none
        bool remembered;                   // the call succeeds
        std::vector<std::string> movies;   // the list afterwards, when it does
    } cases[] = {
        {"no list yet", reelRecord([](json&) {}), true, {movie}},
        {"another movie listed", reelRecord([](json& r) { r["renderedMovies"] = {"/videos/Old.mp4"}; }), true,
         {"/videos/Old.mp4", movie}},
        {"listed before another", reelRecord([&](json& r) { r["renderedMovies"] = {movie, "/videos/Old.mp4"}; }),
         true, {"/videos/Old.mp4", movie}},
        {"keys of a newer version and odd settings",
         reelRecord([](json& r) {
             r["fromANewerVersion"] = {{"kept", true}};
             r["settings"]["padding"] = "wide";
             r["settings"]["glow"] = 0.25;
         }),
         true, {movie}},
        {"not a reel's file", R"({"name": "Demo"})", false, {}},
        {"not JSON", "garbage {", false, {}},
        {"no file", "", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir folder;
        const Project reel(folder.path(), ProjectInfo{});
        if (!c.file.empty()) test::writeFile(reel.infoURL(), c.file);

        const Status remembered = MovieNames::rememberInReel(reel, movie);
        EXPECT_EQ(remembered.ok(), c.remembered);
        if (!c.remembered) {
            if (c.file.empty()) {
                EXPECT_FALSE(fs::exists(reel.infoURL()));
            } else {
                EXPECT_EQ(test::readFile(reel.infoURL()), c.file);
            }
            continue;
        }
        json after = json::parse(test::readFile(reel.infoURL()));
        EXPECT_EQ(after["renderedMovies"], json(c.movies));
        json before = json::parse(c.file);
        after.erase("renderedMovies");
        before.erase("renderedMovies");
        EXPECT_EQ(after, before);
    }
}

}  // namespace
}  // namespace lumivid
