#include "app/library_model/scrub_frames.h"
#include "app/library_model/thumbnail_cache.h"
#include "app/polish/background.h"
#include "core/composition/reel_fixtures.h"
#include "library_fixtures.h"
#include "support/media_tools.h"
#include "support/temp_dir.h"

namespace lumivid::test {
namespace {

// A card's picture comes from inside the movie, and from its body rather than the first
// instant (a title, a black frame), once the movie is long enough to have one.
TEST(LibraryPictures, TheThumbnailIsTakenFromTheBodyOfTheMovie) {
    for (const double duration : {0.0, 0.4, 1.0, 10.0, 100.0, 3600.0}) {
        SCOPED_TRACE(duration);
        const double time = ReelPictures::thumbnailTime(duration);
        EXPECT_GE(time, 0.0);
        EXPECT_LE(time, duration);
        if (duration >= 1.0) {
            EXPECT_GE(time, duration * 0.2);
            EXPECT_LE(time, duration * 0.8);
        }
    }
}

// Scrubbing across a card shows the movie from start to end: one frame from each twelfth of it,
// in order.
TEST(LibraryPictures, ScrubTimesTakeOneFrameFromEachTwelfth) {
    for (const double duration : {1.2, 12.0, 600.0}) {
        SCOPED_TRACE(duration);
        const auto times = ReelPictures::scrubTimes(duration);
        ASSERT_EQ(times.size(), static_cast<std::size_t>(ReelPictures::scrubFrameCount));
        const double slice = duration / ReelPictures::scrubFrameCount;
        for (std::size_t i = 0; i < times.size(); ++i) {
            EXPECT_GT(times[i], slice * static_cast<double>(i)) << i;
            EXPECT_LT(times[i], slice * static_cast<double>(i + 1)) << i;
        }
    }
}

// A movie larger than the pictures made of it comes out at the size asked, its aspect kept,
// never larger than it is: the picture is shrunk as it is decoded.
TEST(LibraryPictures, ScrubFramesOfALargeMovieComeAtTheSizeAsked) {
    test::TempDir dir;
    const auto movie = dir / "large.mov";
    ASSERT_TRUE(makeTestMovie(movie, 1.0, 1600, 1200, 10));
    const struct {
        int maxSide;
        QSize size;
    } cases[] = {{ReelPictures::scrubFrameMaxSide, {480, 360}}, {200, {200, 150}}, {4000, {1600, 1200}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxSide);
        const auto frames = grabScrubFrames(movie, {0.25, 0.75}, c.maxSide, ReelPictures::scrubTolerance);
        ASSERT_EQ(frames.size(), 2u);
        for (const ScrubFrame& frame : frames) EXPECT_EQ(frame.image.size(), c.size);
    }
}

// A 12 s counting movie at 2 frames a second: frame n shows the number n.
class ScrubbedReel : public SharedReelTest<ScrubbedReel> {
public:
    static ReelSpec reelSpec() { return {CountingMovie{12.0, 2, false, {192, 108}}, {}, 0, false}; }
};

TEST_F(ScrubbedReel, TwelveFramesNearTheirTimes) {
    const auto times = ReelPictures::scrubTimes(12.0);
    const auto frames =
        grabScrubFrames(reel_->rawURL(), times, ReelPictures::scrubFrameMaxSide, ReelPictures::scrubTolerance);
    ASSERT_EQ(frames.size(), 12u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_NEAR(frames[i].timeSeconds, times[i], ReelPictures::scrubTolerance) << i;
        EXPECT_NEAR(countedIndex(frames[i].image) / 2.0, times[i], ReelPictures::scrubTolerance) << i;
        EXPECT_LE(std::max(frames[i].image.width(), frames[i].image.height()), ReelPictures::scrubFrameMaxSide);
    }
}

// A stop is heard before every frame decoded: what was grabbed before it is all there is, the
// first frames in order; a stop before the first frame gives none.
TEST_F(ScrubbedReel, AStopEndsTheGrabBeforeItsNextFrame) {
    const auto times = ReelPictures::scrubTimes(12.0);
    for (const int asksBeforeTheStop : {0, 3, 8}) {
        SCOPED_TRACE(asksBeforeTheStop);
        int asked = 0;
        const auto frames = grabScrubFrames(reel_->rawURL(), times, ReelPictures::scrubFrameMaxSide,
                                            ReelPictures::scrubTolerance, [&] { return asked++ >= asksBeforeTheStop; });
        // Each frame grabbed was asked for at least once.
        EXPECT_LE(frames.size(), static_cast<std::size_t>(asksBeforeTheStop));
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_NEAR(frames[i].timeSeconds, times[i], ReelPictures::scrubTolerance) << i;
        }
    }
}

// Quitting while a card's skimming frames are made: the work stops, and what it brings is not
// kept, nor is any more asked for.
// The shared reel, 12 s long, in a library of its own that counts the skimming frames arriving.
struct SkimmedLibrary {
    explicit SkimmedLibrary(const Project& shared) : reel(shared) {
        reel.info().duration = 12.0;
        QObject::connect(&library.pictures(), &ReelPictures::scrubFramesChanged,
                         [this](const std::filesystem::path&) { ++arrivals; });
    }
    ReelPictures& pictures() { return library.pictures(); }

    int arrivals = 0;  // first, so it outlives the library that counts into it
    LibraryHarness harness;
    Library& library = harness.library();
    Project reel;
};

TEST_F(ScrubbedReel, AQuitStopsTheSkimmingUnderWayAndKeepsNone) {
    SkimmedLibrary skim(*reel_);
    skim.pictures().loadScrubFrames(skim.reel);
    bool told = false;
    skim.library.finishBeforeQuit([&] { told = true; });
    ASSERT_TRUE(waitUntil([&] { return told; }));
    QApplication::processEvents();
    skim.pictures().loadScrubFrames(skim.reel);
    skim.library.waitForBackgroundWork();
    QApplication::processEvents();
    EXPECT_EQ(skim.arrivals, 0);
    EXPECT_FALSE(skim.pictures().scrubFrames(skim.reel.folder()).has_value());
}

TEST_F(ScrubbedReel, AskedOnceAndStoredOnTheMainThread) {
    SkimmedLibrary skim(*reel_);
    const auto stored = [&] { return skim.pictures().scrubFrames(skim.reel.folder()).has_value(); };
    skim.pictures().loadScrubFrames(skim.reel);
    EXPECT_TRUE(skim.pictures().scrubLoading(skim.reel.folder()));
    skim.pictures().loadScrubFrames(skim.reel);
    ASSERT_TRUE(waitUntil(stored));
    skim.pictures().loadScrubFrames(skim.reel);
    QApplication::processEvents();
    EXPECT_EQ(skim.arrivals, 1);
    EXPECT_EQ(skim.pictures().scrubFrames(skim.reel.folder())->size(), 12u);
}

TEST(LibraryPictures, AMovieWithoutFramesGivesAnEmptyListOnce) {
    LibraryHarness harness;
    Library& library = harness.library();
    const Project reel = writeReel(harness.root() / "r", reelInfo("Broken", std::chrono::system_clock::now()));
    library.pictures().loadScrubFrames(reel);
    ASSERT_TRUE(waitUntil([&] { return library.pictures().scrubFrames(reel.folder()).has_value(); }));
    EXPECT_TRUE(library.pictures().scrubFrames(reel.folder())->empty());
}

TEST(LibraryPictures, AThumbnailThatFailedIsAskedAgainByTheNextScan) {
    LibraryHarness harness;
    Library& library = harness.library();
    const Project reel = writeReel(harness.root() / "r", reelInfo("Late movie", std::chrono::system_clock::now(), 1.0));
    library.scans().reload();
    library.waitForBackgroundWork();
    QApplication::processEvents();
    EXPECT_FALSE(library.pictures().thumbnail(reel.folder()).has_value());
    // The movie is complete now (a recording still being written looks like this at first).
    ASSERT_TRUE(makeTestMovie(reel.rawURL(), 1.0));
    library.scans().reload();
    ASSERT_TRUE(waitUntil([&] { return library.pictures().thumbnail(reel.folder()).has_value(); }));
}

class ThumbnailReel : public SharedReelTest<ThumbnailReel> {
public:
    static ReelSpec reelSpec() { return {CountingMovie{2.0, 10, false, {160, 90}}, {}, 0, false}; }
};

TEST_F(ThumbnailReel, RenderedOnceThenTakenFromTheDiskCache) {
    ASSERT_TRUE(reel_->save());
    LibraryHarness harness;
    {
        Library& library = harness.library();
        library.pictures().makeThumbnail(*reel_);
        ASSERT_TRUE(waitUntil([&] { return library.pictures().thumbnail(reel_->folder()).has_value(); }));
        const QImage thumb = *library.pictures().thumbnail(reel_->folder());
        EXPECT_EQ(std::max(thumb.width(), thumb.height()), ReelPictures::thumbnailLongSide);
        library.waitForBackgroundWork();  // kept on disk after it is shown
    }
    ThumbnailCache cache(harness.temp() / "cache");
    const auto file = cache.fileFor(*reel_);
    ASSERT_TRUE(file.has_value());
    EXPECT_TRUE(fs::exists(*file));
    ASSERT_TRUE(cache.load(*reel_).has_value());

    // A saved change of the look changes the cache's name for the reel; a new name alone
    // changes no pixel of the picture, nor its name.
    Project renamed = *reel_;
    renamed.info().name = "Renamed";
    EXPECT_EQ(cache.fileFor(renamed), file);
    Project changed = *reel_;
    changed.info().settings.padding = 0.2;
    ASSERT_TRUE(changed.save());
    const auto after = cache.fileFor(changed);
    ASSERT_TRUE(after.has_value());
    EXPECT_NE(*after, *file);
    EXPECT_FALSE(cache.load(changed).has_value());
}

// Ten saves of a reel in a row, while its thumbnail is being made: the pictures made for the
// saves in between are never shown, and the one shown answers the last save. Disk keeps the
// last save's picture alone.
TEST_F(ThumbnailReel, ASavedReelIsDrawnOnceForManySaves) {
    ASSERT_TRUE(reel_->save());
    LibraryHarness harness;
    const fs::path root = harness.root();
    fs::create_directories(root);
    const fs::path folder = root / "reel";
    fs::create_directories(folder);
    fs::copy_file(reel_->rawURL(), folder / "raw.mov");
    Project reel(folder, reel_->info());
    ASSERT_TRUE(reel.save());
    Library& library = harness.library();
    library.scans().reload();
    library.waitForBackgroundWork();
    QApplication::processEvents();
    ASSERT_TRUE(library.pictures().thumbnail(folder).has_value());

    int announced = 0;
    QObject::connect(&library.pictures(), &ReelPictures::thumbnailChanged, [&] { ++announced; });
    const std::uint64_t before = library.pictures().thumbnailGeneration(folder);
    for (int save = 1; save <= 10; ++save) {
        reel.info().settings.padding = 0.01 * save;
        ASSERT_TRUE(saveAsTheEditorDoes(library, reel).ok());
    }
    library.waitForBackgroundWork();
    ASSERT_TRUE(waitUntil([&] { return announced > 0 && library.pictures().thumbnailGeneration(folder) > before; }));
    library.waitForBackgroundWork();  // a picture made for a card is kept on disk after it is shown
    QApplication::processEvents();
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(library.pictures().thumbnailGeneration(folder), before + 10);
    ThumbnailCache cache(harness.temp() / "cache");
    const auto file = cache.fileFor(reel);
    ASSERT_TRUE(file.has_value());
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(harness.temp() / "cache")) kept.push_back(entry.path());
    EXPECT_EQ(kept, std::vector<fs::path>{*file}) << "the pictures of the earlier saves are gone";
}

TEST_F(ThumbnailReel, AnOlderRenderNeverReplacesANewerOne) {
    ASSERT_TRUE(reel_->save());
    LibraryHarness harness;
    Library& library = harness.library();
    // The requests race; whichever order they finish in, what stays is the last one asked.
    for (int i = 0; i < 6; ++i) library.pictures().makeThumbnail(*reel_);
    library.waitForBackgroundWork();
    QApplication::processEvents();
    ASSERT_TRUE(library.pictures().thumbnail(reel_->folder()).has_value());
    EXPECT_EQ(library.pictures().thumbnailGeneration(reel_->folder()), 6u);
}

}  // namespace
}  // namespace lumivid::test
