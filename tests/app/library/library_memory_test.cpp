// What the library holds in memory for a large library: thumbnails at the size a card shows them,
// only for the cards near the screen, brought back when scrolled to again; and a long recovery of
// damaged reels told on a progress card instead of a window that waits in silence.

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "app/library/day_section.h"
#include "app/library/empty_library_view.h"
#include "app/library/library_view.h"
#include "app/library/progress_card.h"
#include "app/library/reel_actions.h"
#include "app/library/reel_card.h"
#include "app/library/reel_grid.h"
#include "app/library_model/thumbnail_cache.h"
#include "app/polish/toaster.h"
#include "app/settings/settings_store.h"
#include "library_fixtures.h"
#include "support/media_tools.h"

namespace lumivid::test {
namespace {

// Three upright bands, red, green and blue: what survives a crop shows in the held picture.
QImage bands(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    const int third = size.width() / 3;
    for (int x = 0; x < size.width(); ++x) {
        const QColor color = x < third ? Qt::red : x < 2 * third ? Qt::green : Qt::blue;
        for (int y = 0; y < size.height(); ++y) image.setPixelColor(x, y, color);
    }
    return image;
}

// Close to `expected`, allowing for the disk cache's JPEG.
bool near(const QColor& got, const QColor& expected) {
    return std::abs(got.red() - expected.red()) < 40 && std::abs(got.green() - expected.green()) < 40 &&
           std::abs(got.blue() - expected.blue()) < 40;
}

TEST(HeldPictures, ThumbnailsAreHeldAtTheSizeOfTheCardsPicture) {
    struct Case {
        const char* name;
        QSize full;   // the picture on disk
        QSize box;    // the card's picture box in device pixels
        qreal ratio;  // device pixels per point
    };
    const Case cases[] = {
        {"wide reel, ordinary screen", {720, 405}, {340, 191}, 1.0},
        {"wide reel, double-density screen", {720, 405}, {680, 383}, 2.0},
        {"wide reel, one and a half", {720, 405}, {510, 287}, 1.5},
        {"square reel, cropped top and bottom", {720, 720}, {340, 191}, 1.0},
        {"upright reel on a double-density screen", {405, 720}, {680, 383}, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryHarness harness;
        const Project reel = writeReel(harness.root() / "r", reelInfo("Reel", std::chrono::system_clock::now()));
        ThumbnailCache(harness.temp() / "cache").store(reel, bands(c.full));
        ReelPictures& pictures = harness.library().pictures();
        pictures.setHeldSize(c.box, c.ratio);
        pictures.requestThumbnail(reel);
        ASSERT_TRUE(waitUntil([&] { return pictures.thumbnail(reel.folder()).has_value(); }));
        const QImage held = *pictures.thumbnail(reel.folder());
        EXPECT_EQ(held.size(), c.box);
        EXPECT_EQ(held.devicePixelRatio(), c.ratio);
        EXPECT_LT(held.sizeInBytes(), bands(c.full).sizeInBytes()) << "smaller than the still on disk";
        // Filled, aspect kept: the bands keep their order and the middle one the middle.
        const int middle = c.box.height() / 2;
        EXPECT_TRUE(near(held.pixelColor(c.box.width() / 2, middle), Qt::green));
        if (c.full.width() * c.box.height() >= c.full.height() * c.box.width()) {
            EXPECT_TRUE(near(held.pixelColor(2, middle), Qt::red));
            EXPECT_TRUE(near(held.pixelColor(c.box.width() - 3, middle), Qt::blue));
        }
    }
}

TEST(HeldPictures, AnotherHeldSizeReadsThePicturesAgainAtIt) {
    LibraryHarness harness;
    const Project reel = writeReel(harness.root() / "r", reelInfo("Reel", std::chrono::system_clock::now()));
    ThumbnailCache(harness.temp() / "cache").store(reel, bands({720, 405}));
    ReelPictures& pictures = harness.library().pictures();
    pictures.setHeldSize({340, 191}, 1.0);
    pictures.requestThumbnail(reel);
    ASSERT_TRUE(waitUntil([&] { return pictures.thumbnail(reel.folder()).has_value(); }));
    pictures.setHeldSize({680, 383}, 2.0);
    EXPECT_FALSE(pictures.thumbnail(reel.folder()).has_value()) << "nothing of the old size stays";
    pictures.requestThumbnail(reel);
    ASSERT_TRUE(waitUntil([&] { return pictures.thumbnail(reel.folder()).has_value(); }));
    EXPECT_EQ(pictures.thumbnail(reel.folder())->size(), QSize(680, 383));
}

class HeldPicturesWindow : public LibraryWindowTest {
protected:
    static std::vector<ReelCard*> cards(const LibraryView& view) {
        std::vector<ReelCard*> out;
        for (DaySection* section : view.sections()) {
            for (ReelCard* card : section->grid()->cards()) out.push_back(card);
        }
        return out;
    }

    static bool cardsInViewPictured(const LibraryView& view) {
        bool any = false;
        for (ReelCard* card : cards(view)) {
            if (card->isVisible() && !card->visibleRegion().isEmpty()) {
                any = true;
                if (!card->hasThumb()) return false;
            }
        }
        return any;
    }
};

// Ninety reels, their thumbnails on disk. Scrolled to the end, the cards at the top are far out
// of sight: neither they nor the library hold their pictures. Scrolled back, the pictures are
// read again.
TEST_F(HeldPicturesWindow, PicturesOfCardsFarOffScreenLeaveMemoryAndComeBack) {
    ThumbnailCache disk(harness.temp() / "cache");
    const auto now = std::chrono::system_clock::now();
    std::vector<Project> reels;
    for (int i = 0; i < 90; ++i) {
        reels.push_back(writeReel(harness.root() / ("r" + std::to_string(i)),
                                  reelInfo("Reel " + std::to_string(i), now - std::chrono::minutes(i))));
        disk.store(reels.back(), bands({720, 405}));
    }
    Library& library = harness.library();
    LibraryView* view = showWindow();
    library.scans().reloadInBackground();
    ASSERT_TRUE(waitUntil([&] { return cardsInViewPictured(*view); }));
    const fs::path newest = reels.front().folder();
    const PictureCache& memory = library.pictures().memory();
    ASSERT_TRUE(memory.contains(newest, PictureCache::Kind::thumbnail));
    const QSize box(ReelGrid::maxColumn, int(std::round(ReelGrid::maxColumn * 9.0 / 16.0)));
    EXPECT_EQ(library.pictures().thumbnail(newest)->size(), box * view->devicePixelRatio())
        << "held at the largest card's size, not the still's";

    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitUntil([&] { return cardsInViewPictured(*view); }));
    ReelCard* top = view->card(newest);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->isHidden());
    EXPECT_FALSE(top->hasThumb());
    EXPECT_FALSE(memory.contains(newest, PictureCache::Kind::thumbnail));
    const std::vector<ReelCard*> made = cards(*view);
    const auto nearScreen = std::count_if(made.begin(), made.end(), [](ReelCard* c) { return !c->isHidden(); });
    // Only the cards near the screen hold pictures: a card under the pointer (left wherever an
    // earlier test put it) may hold its scrub frames besides its thumbnail, but no card out of
    // sight holds either.
    std::size_t holding = 0;
    for (const Project& reel : reels) {
        const bool held = memory.contains(reel.folder(), PictureCache::Kind::thumbnail) ||
                          memory.contains(reel.folder(), PictureCache::Kind::scrubFrames);
        if (!held) continue;
        ++holding;
        const ReelCard* card = view->card(reel.folder());
        EXPECT_TRUE(card != nullptr && !card->isHidden()) << reel.folder().filename() << " is out of sight";
    }
    EXPECT_LE(holding, std::size_t(nearScreen)) << "only the cards near the screen hold pictures";

    bar->setValue(0);
    ASSERT_TRUE(waitUntil([&] { return top->hasThumb(); }));
    EXPECT_TRUE(memory.contains(newest, PictureCache::Kind::thumbnail));
}

// Damaged reels (movies without a project file) rebuilt at the start: from a handful on, a card
// tells how far the rebuilding has come until the list holds them, and the first-run state
// does not claim an empty library meanwhile.
TEST_F(HeldPicturesWindow, RecoveringManyReelsShowsItsProgressUntilTheyAreListed) {
    const fs::path movie = harness.temp() / "movie.mov";
    ASSERT_TRUE(makeTestMovie(movie, 1.0));
    struct Case {
        int reels;
        bool card;
    };
    for (const Case c : {Case{3, false}, Case{30, true}}) {
        SCOPED_TRACE(c.reels);
        LibraryHarness library;
        for (int i = 0; i < c.reels; ++i) {
            const fs::path folder = library.root() / "2024-05-10" / ("09." + std::to_string(10 + i) + ".00");
            fs::create_directories(folder);
            fs::copy_file(movie, folder / "raw.mov");
        }
        QWidget window;
        window.resize(1080, 760);
        auto* view = new LibraryView(library.library(), library.toaster(), library.store(), &window);
        view->setGeometry(window.rect());
        window.show();
        // What the window showed at each step of the recovery.
        std::vector<int> done;
        std::vector<QString> details;
        bool emptyShownWhileRecovering = false;
        QObject::connect(&library.library().recovery(), &ReelRecovery::progressed, [&] {
            const auto progress = library.library().recovery().progress();
            if (!progress) return;
            done.push_back(progress->done);
            if (auto* card = view->findChild<ProgressCard*>(QStringLiteral("recoveryProgress"))) {
                EXPECT_TRUE(card->isVisible());
                EXPECT_EQ(card->titleText(), QStringLiteral("Recovering recordings…"));
                details.push_back(card->detailText());
                if (progress->done == c.reels / 2) {
                    QDir().mkpath(QStringLiteral(LUMIVID_SHOTS_DIR));
                    window.grab().save(QStringLiteral(LUMIVID_SHOTS_DIR "/library-recovering.png"));
                }
            }
            emptyShownWhileRecovering = emptyShownWhileRecovering || view->emptyView()->isVisible();
        });
        library.library().scans().reloadInBackground();
        ASSERT_TRUE(waitUntil([&] {
            return library.library().reels().projects().size() == std::size_t(c.reels) &&
                   !library.library().recovery().progress();
        }));
        ASSERT_FALSE(done.empty());
        EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
        EXPECT_EQ(done.back(), c.reels);
        EXPECT_FALSE(emptyShownWhileRecovering);
        if (c.card) {
            ASSERT_EQ(details.size(), done.size());
            EXPECT_EQ(details.front(), QStringLiteral("0 of 30"));
            EXPECT_EQ(details.back(), QStringLiteral("30 of 30"));
        } else {
            EXPECT_TRUE(details.empty()) << "a few reels are rebuilt quicker than a card reads";
        }
        EXPECT_EQ(view->findChild<ProgressCard*>(QStringLiteral("recoveryProgress")), nullptr);
        EXPECT_FALSE(view->emptyView()->isVisible());
    }
}

}  // namespace
}  // namespace lumivid::test
