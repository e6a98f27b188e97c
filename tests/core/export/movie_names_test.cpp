#include "core/export/movie_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace lumivid
