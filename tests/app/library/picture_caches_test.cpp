// The two places the reels' pictures are kept: memory within a budget of bytes (least recently
// used dropped first), and the thumbnail folder on disk within a size limit (a reel's new
// picture replaces its old file; the files used least recently go first).

#include <functional>
#include <map>
#include <set>

#include "app/library_model/picture_cache.h"
#include "app/library_model/reel_pictures.h"
#include "app/library_model/thumbnail_cache.h"
#include "library_fixtures.h"

namespace lumivid::test {
namespace {

// A picture of a known size in memory: 100 × 100 × 4 bytes.
QImage square(const QColor& color) {
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}
constexpr std::size_t kSquare = 100 * 100 * 4;

TEST(PictureCacheBudget, KeepsWithinItsBytesDroppingTheLeastRecentlyUsed) {
    using Kind = PictureCache::Kind;
    // Each step: put (letter, pictures) or use (letter). `held`: what is kept afterwards.
    struct Step {
        char op;  // 'p' put a thumbnail, 'f' put three scrub frames, 'u' use the thumbnail, 'r' remove
        std::string reel;
    };
    struct Case {
        const char* name;
        std::size_t budget;
        std::vector<Step> steps;
        std::set<std::string> held;
    };
    const Case cases[] = {
        {"within the budget", 3 * kSquare, {{'p', "a"}, {'p', "b"}, {'p', "c"}}, {"a", "b", "c"}},
        {"the oldest goes", 2 * kSquare, {{'p', "a"}, {'p', "b"}, {'p', "c"}}, {"b", "c"}},
        {"a use makes it recent", 2 * kSquare, {{'p', "a"}, {'p', "b"}, {'u', "a"}, {'p', "c"}}, {"a", "c"}},
        {"a larger set pushes out several", 3 * kSquare, {{'p', "a"}, {'p', "b"}, {'p', "c"}, {'f', "d"}}, {"d"}},
        {"a set larger than the budget is not kept", 2 * kSquare, {{'p', "a"}, {'f', "d"}}, {"a"}},
        {"putting again replaces", 2 * kSquare, {{'p', "a"}, {'p', "b"}, {'p', "a"}, {'p', "c"}}, {"a", "c"}},
        {"a removed reel frees its room", 2 * kSquare, {{'p', "a"}, {'p', "b"}, {'r', "a"}, {'p', "c"}}, {"b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureCache cache(c.budget);
        std::map<std::string, Kind> kinds;
        for (const Step& step : c.steps) {
            const fs::path folder = "/reels/" + step.reel;
            switch (step.op) {
                case 'p':
                    cache.put(folder, Kind::thumbnail, {square(Qt::red)});
                    kinds[step.reel] = Kind::thumbnail;
                    break;
                case 'f':
                    cache.put(folder, Kind::scrubFrames, {square(Qt::red), square(Qt::green), square(Qt::blue)});
                    kinds[step.reel] = Kind::scrubFrames;
                    break;
                case 'u': EXPECT_TRUE(cache.use(folder, Kind::thumbnail).has_value()); break;
                case 'r': cache.remove(folder); break;
            }
            EXPECT_LE(cache.bytes(), c.budget);
        }
        std::set<std::string> held;
        std::size_t bytes = 0;
        for (const auto& [reel, kind] : kinds) {
            if (const auto pictures = cache.use("/reels/" + reel, kind)) {
                held.insert(reel);
                bytes += PictureCache::bytesOf(*pictures);
            }
        }
        EXPECT_EQ(held, c.held);
        EXPECT_EQ(cache.bytes(), bytes) << "its count is what it holds";
    }
}

// Through the library: with room for three thumbnails, the cards of eight reels asking for
// theirs leave three in memory; one dropped comes back from disk when asked for again.
TEST(PictureCacheBudget, TheLibrarysPicturesStayWithinTheBudget) {
    const QImage picture = square(Qt::darkCyan);
    LibraryHarness harness(
        [&](LibraryServices& services) { services.pictureMemoryBytes = 3 * std::size_t(picture.sizeInBytes()); });
    ThumbnailCache disk(harness.temp() / "cache");
    constexpr int kReels = 8;
    for (int i = 0; i < kReels; ++i) {
        const Project reel = writeReel(harness.root() / ("r" + std::to_string(i)),
                                       reelInfo("Reel " + std::to_string(i), std::chrono::system_clock::now()));
        disk.store(reel, picture);
    }
    Library& library = harness.library();
    library.scans().reload();
    std::vector<std::filesystem::path> arrived;
    QObject::connect(&library.pictures(), &ReelPictures::thumbnailChanged,
                     [&](const std::filesystem::path& folder) { arrived.push_back(folder); });
    for (const Project& reel : library.reels().projects()) {
        library.pictures().requestThumbnail(reel);
        EXPECT_LE(library.pictures().memory().bytes(), library.pictures().memory().budget());
    }
    ASSERT_TRUE(waitUntil([&] { return arrived.size() == std::size_t(kReels); }));
    EXPECT_EQ(library.pictures().memory().count(), 3u);
    EXPECT_LE(library.pictures().memory().bytes(), library.pictures().memory().budget());

    const auto dropped =
        std::find_if(library.reels().projects().begin(), library.reels().projects().end(), [&](const Project& p) {
            return !library.pictures().memory().contains(p.folder(), PictureCache::Kind::thumbnail);
        });
    ASSERT_NE(dropped, library.reels().projects().end());
    const Project again = *dropped;
    arrived.clear();
    library.pictures().requestThumbnail(again);
    ASSERT_TRUE(waitUntil([&] { return !arrived.empty(); }));
    EXPECT_EQ(arrived, std::vector<std::filesystem::path>{again.folder()});
    EXPECT_TRUE(library.pictures().thumbnail(again.folder()).has_value());
    EXPECT_LE(library.pictures().memory().bytes(), library.pictures().memory().budget());
}

// The thumbnail folder: one file per reel, replaced by a changed reel's new picture, and the
// folder within its limit. Every picture here encodes to the same number of bytes.
TEST(ThumbnailDiskCache, ReplacesAReelsOldPictureAndStaysUnderItsLimit) {
    const QImage picture = square(Qt::darkMagenta);
    struct Step {
        char op;  // 's' store, 'c' store after a change of the look, 'l' load, 'd' the reel is deleted
        std::string reel;
    };
    struct Case {
        const char* name;
        double limitInPictures;  // the limit, in pictures' sizes
        std::vector<Step> steps;
        // What stays: the reels with a file, and whether it is their changed look's.
        std::map<std::string, bool> kept;
    };
    const Case cases[] = {
        {"two reels, room enough", 10, {{'s', "a"}, {'s', "b"}}, {{"a", false}, {"b", false}}},
        {"a changed reel's picture replaces its old file", 10, {{'s', "a"}, {'c', "a"}}, {{"a", true}}},
        {"the oldest goes past the limit", 2.5, {{'s', "a"}, {'s', "b"}, {'s', "c"}}, {{"b", false}, {"c", false}}},
        {"a picture read is kept over one not read since",
         2.5,
         {{'s', "a"}, {'s', "b"}, {'l', "a"}, {'s', "c"}},
         {{"a", false}, {"c", false}}},
        {"a replaced file leaves room",
         2.5,
         {{'s', "a"}, {'s', "b"}, {'c', "a"}, {'c', "b"}},
         {{"a", true}, {"b", true}}},
        {"a picture larger than the limit is not kept", 0.5, {{'s', "a"}}, {}},
        {"a deleted reel's picture goes with it", 10, {{'s', "a"}, {'s', "b"}, {'d', "a"}}, {{"b", false}}},
        {"a deleted reel's changed picture goes too", 10, {{'s', "a"}, {'c', "a"}, {'s', "b"}, {'d', "a"}},
         {{"b", false}}},
        {"deleting a reel never pictured leaves the others", 10, {{'s', "a"}, {'d', "b"}}, {{"a", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The size of one picture in the folder, measured once.
        std::uintmax_t size = 0;
        {
            ThumbnailCache probe(dir.path() / "probe");
            const Project reel = writeReel(dir.path() / "probe-reel", reelInfo("P", {}));
            probe.store(reel, picture);
            size = probe.bytes();
        }
        ASSERT_GT(size, 0u);
        const std::uintmax_t limit = std::uintmax_t(c.limitInPictures * double(size));
        ThumbnailCache cache(dir.path() / "thumbnails", limit);
        std::map<std::string, Project> reels;
        const auto reelOf = [&](const std::string& name) -> Project& {
            auto it = reels.find(name);
            if (it == reels.end()) {
                it = reels.emplace(name, writeReel(dir.path() / "reels" / name, reelInfo(name, {}))).first;
            }
            return it->second;
        };
        for (const Step& step : c.steps) {
            Project& reel = reelOf(step.reel);
            switch (step.op) {
                case 's': cache.store(reel, picture); break;
                case 'c':
                    reel.info().settings.padding = 0.2;
                    ASSERT_TRUE(reel.save().ok());
                    cache.store(reel, picture);
                    break;
                case 'l': EXPECT_TRUE(cache.load(reel).has_value()); break;
                case 'd':
                    fs::remove_all(reel.folder());
                    cache.remove(reel.folder());
                    break;
            }
            EXPECT_LE(cache.bytes(), limit);
        }
        std::set<fs::path> expected;
        for (const auto& [name, changed] : c.kept) {
            ASSERT_TRUE(reels.contains(name));
            const Project& reel = reels.at(name);
            EXPECT_EQ(reel.info().settings.padding == 0.2, changed) << name;
            expected.insert(*cache.fileFor(reel));
        }
        std::set<fs::path> files;
        std::uintmax_t total = 0;
        for (const auto& entry : fs::directory_iterator(dir.path() / "thumbnails")) {
            files.insert(entry.path());
            total += entry.file_size();
        }
        EXPECT_EQ(files, expected);
        EXPECT_EQ(cache.bytes(), total) << "its count is what the folder holds";
    }
}

// Older versions named each reel's picture by a single hash and never removed one: those go
// the first time the folder is used; a picture being written (hidden) and other files stay.
// A thumbnail's name stands for what its picture shows and is made from little: the splits,
// trims, cuts and speeds of a reel (thousands of them in a long reel) change no pixel of a still
// taken from the whole recording, and neither does a zoom far from its moment; the look does.
TEST(ThumbnailDiskCache, ANameChangesOnlyWithWhatThePictureShows) {
    LibraryHarness harness;
    const Project reel = writeReel(harness.root() / "r", reelInfo("Reel", std::chrono::system_clock::now(), 60));
    const ThumbnailCache cache(harness.temp() / "cache");
    const auto base = cache.fileFor(reel);
    ASSERT_TRUE(base.has_value());
    const double moment = ReelPictures::thumbnailTime(60);
    const struct {
        const char* what;
        std::function<void(ProjectInfo&)> change;
        bool sameName;
    } cases[] = {
        {"a new name", [](ProjectInfo& i) { i.name = "Renamed"; }, true},
        {"twenty thousand splits",
         [](ProjectInfo& i) {
             for (int k = 1; k <= 20000; ++k) i.settings.splits.push_back(k * 0.0029);
         },
         true},
        {"cuts, speeds and trims",
         [](ProjectInfo& i) {
             i.settings.cuts = {CutSegment{Uuid::random(), 1, 2}};
             i.settings.speeds = {SpeedSegment{Uuid::random(), 3, 4, 2}};
             i.settings.trimStart = 0.5;
             i.settings.trimEnd = 50;
         },
         true},
        {"a zoom far from the moment",
         [moment](ProjectInfo& i) { i.settings.zooms = {ZoomSegment{Uuid::random(), moment + 20, moment + 22, 2}}; },
         true},
        {"a zoom at the moment",
         [moment](ProjectInfo& i) { i.settings.zooms = {ZoomSegment{Uuid::random(), moment - 1, moment + 1, 2}}; },
         false},
        {"another backdrop", [](ProjectInfo& i) { i.settings.gradientIndex = (i.settings.gradientIndex + 3) % 14; },
         false},
        {"another canvas", [](ProjectInfo& i) { i.settings.aspect = AspectRatio::square; }, false},
        {"the padding", [](ProjectInfo& i) { i.settings.padding += 0.05; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectInfo info = reel.info();
        c.change(info);
        const auto name = cache.fileFor(Project(reel.folder(), info));
        ASSERT_TRUE(name.has_value());
        EXPECT_EQ(*name == *base, c.sameName);
    }
}

TEST(ThumbnailDiskCache, RemovesPicturesNamedTheOldWay) {
    TempDir dir;
    const fs::path folder = dir.path() / "thumbnails";
    const std::string oldName = std::string(40, 'a') + ".jpg";
    fs::create_directories(folder);
    writeFile(folder / oldName, "an old picture");
    writeFile(folder / "notes.jpg", "an old picture too");
    writeFile(folder / ".lumivid-1-abcdef01.jpg", "being written");
    writeFile(folder / "readme.txt", "not a picture");
    ThumbnailCache cache(folder);
    EXPECT_EQ(cache.bytes(), 0u);
    EXPECT_FALSE(fs::exists(folder / oldName));
    EXPECT_FALSE(fs::exists(folder / "notes.jpg"));
    EXPECT_TRUE(fs::exists(folder / ".lumivid-1-abcdef01.jpg"));
    EXPECT_TRUE(fs::exists(folder / "readme.txt"));
}

}  // namespace
}  // namespace lumivid::test
