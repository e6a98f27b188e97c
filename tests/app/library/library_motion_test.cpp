/*
 * Tests of the library window's motion: cards growing in and shrinking out, a trashed card leaving
 * while its neighbours glide, the access banner sliding, state views fading, day sections moving,
 * the first fill staying still, and a thumbnail fading in over its placeholder. The fixture
 * installs a manual clock as the animation clock, so animations move only when advance() steps it
 * by exact milliseconds and then handles events. Widgets that leave are painted as ghosts on the
 * view's ghost layer, which the tests count and grab. Most tests run each case twice, with
 * LUMIVID_REDUCED_MOTION set to "0" and then "1" in the same window, expecting only fades in
 * reduced mode, and save screenshots partway.
 */
#include <QDir>
#include <QGraphicsEffect>
#include <QPainter>
#include <QTest>
#include <QThreadPool>

#include "app/library/access_banner.h"
#include "app/library/day_section.h"
#include "app/library/empty_library_view.h"
#include "app/library/ghost_layer.h"
#include "app/library/library_view.h"
#include "app/library/no_matches_view.h"
#include "app/library/reel_card.h"
#include "app/library/transition_slot.h"
#include "app/polish/manual_clock.h"
#include "app/polish/toaster.h"
#include "app/settings/settings_store.h"
#include "app/theme/ink.h"
#include "app/theme/numeric_text.h"
#include "core/composition/reel_fixtures.h"
#include "library_fixtures.h"
#include "library_shots.h"

namespace lumivid::test {
namespace {

// A short counting reel recorded today at `hour`:`minute`; its thumbnail is two flat greys.
Project countingReelAt(const fs::path& folder, const std::string& name, int hour, int minute) {
    // The folder is made first so the movie and the project file have somewhere to be written.
    fs::create_directories(folder);
    // The movie's length and size match the duration passed to reelInfo and the width and height
    // set below.
    EXPECT_TRUE(writeCountingMovie(folder / "raw.mov", CountingMovie{2.0, 10, false, {192, 108}}));
    // The hour and minute set the order of the reels within today: Alpha at 12:30, Beta at 12:20
    // and Gamma at 12:10, as threeReels makes them.
    ProjectInfo info = reelInfo(name, at(QDateTime(QDate::currentDate(), QTime(hour, minute))), 2.0);
    info.width = 192;
    info.height = 108;
    const Project project(folder, info);
    // A failed save is reported but the project is still returned, so the test goes on and shows
    // its later failures too.
    EXPECT_TRUE(project.save());
    return project;
}

// Where a picture is drawn along row `y`: the first and last columns showing it (a grey of the
// counting reel or the banner's plate, at any opacity), or none.
std::optional<std::pair<int, int>> spanAt(const QImage& image, int y, int from, int to) {
    std::optional<std::pair<int, int>> span;
    // The range is clamped to the image, so callers may pass bounds past its edges, as the leaving
    // test does with old.left() - 20.
    for (int x = std::max(0, from); x <= std::min(image.width() - 1, to); ++x) {
        const QColor c = image.pixelColor(x, y);
        // Only pixels past both small floors count, so nearly transparent edges of a fade do not
        // widen the span.
        if (c.alpha() > 8 && c.green() > 18) {
            // The first match sets both ends and later ones move only the right end, so gaps
            // inside do not split the span: matches at 5, 6 and 40 give (5, 40).
            span = span ? std::make_pair(span->first, x) : std::make_pair(x, x);
        }
    }
    return span;
}

// The same for a column: the first and last rows.
std::optional<std::pair<int, int>> rowsAt(const QImage& image, int x, int from, int to) {
    std::optional<std::pair<int, int>> span;
    for (int y = std::max(0, from); y <= std::min(image.height() - 1, to); ++y) {
        // Unlike spanAt, any pixel that is not nearly transparent counts, whatever its colour.
        if (image.pixelColor(x, y).alpha() > 8) {
            span = span ? std::make_pair(span->first, y) : std::make_pair(y, y);
        }
    }
    return span;
}

// One run of a motion test: the value put in the environment and whether the view should scale or
// slide as well as fade.
struct MotionCase {
    const char* name;
    const char* reduced;  // LUMIVID_REDUCED_MOTION
    bool moves;           // scales and slides besides fading
};
// Normal first, then reduced; each test sets the variable before starting the changes it checks.
const MotionCase kCases[] = {{"normal", "0", true}, {"reduced", "1", false}};

class LibraryMotion : public ::testing::Test {
protected:
    void SetUp() override {
        // A toast left by an earlier step would otherwise be the current one when the trash test
        // reaches for its undo.
        harness.toaster().dismiss();
        // A fixed locale keeps formatted text such as the "2 REELS" subtitle comparable.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // The variable is process-wide, so it is cleared to keep later tests in normal motion.
    void TearDown() override { qunsetenv("LUMIVID_REDUCED_MOTION"); }

    std::unique_ptr<QWidget> window(Library& library, QSize size = {1000, 700}) {
        auto host = std::make_unique<QWidget>();
        host->resize(size);
        // The view is owned by host through Qt parenting; view_ stays valid only while the
        // returned host lives.
        view_ = new LibraryView(library, harness.toaster(), harness.store(), host.get());
        view_->setGeometry(host->rect());
        host->show();
        // One pass of events lets the first layout run before the test measures geometry.
        QApplication::processEvents();
        return host;
    }

    // Lets the smoothly scaled thumbnails come back, so pictures compare exactly.
    static void settlePictures() {
        // Scaled thumbnails come from the global thread pool; waiting for it and then handling
        // events twice lets their results reach the cards and be painted before pixels are
        // compared exactly.
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
        QApplication::processEvents();
    }

    void advance(int ms) {
        // Animations read time only from clock_, so this is the one place they move; handling
        // events afterwards lets the new frame be laid out and painted.
        clock_.advance(ms);
        QApplication::processEvents();
    }

    // The three reels of today, thumbnails made, in a view that shows them at rest.
    std::unique_ptr<QWidget> threeReels() {
        countingReelAt(harness.root() / "alpha", "Alpha", 12, 30);
        countingReelAt(harness.root() / "beta", "Beta", 12, 20);
        countingReelAt(harness.root() / "gamma", "Gamma", 12, 10);
        Library& library = harness.library();
        library.scans().reload();
        // Waiting for every thumbnail means the cards made by window() start with their pictures
        // rather than placeholders, so a grab at rest is stable.
        EXPECT_TRUE(waitUntil([&] {
            return std::all_of(library.reels().projects().begin(), library.reels().projects().end(),
                               [&](const Project& p) { return library.pictures().thumbnail(p.folder()).has_value(); });
        }));
        auto host = window(library);
        settlePictures();
        return host;
    }

    // Members are built in declaration order: clock_ exists before clockInUse_ binds to it and
    // outlives it on teardown.
    ManualClock clock_;
    ScopedAnimationClock clockInUse_{clock_};
    LibraryHarness harness;
    // Set by window(); null until a test opens one.
    LibraryView* view_ = nullptr;
};

TEST_F(LibraryMotion, CardsGrowInAndShrinkOutOrOnlyFade) {
    auto host = threeReels();
    Library& library = harness.library();
    const fs::path beta = harness.root() / "beta";
    ASSERT_NE(view_->card(beta), nullptr);
    // A grab of Beta before anything has moved, the picture every later rest state must match
    // exactly.
    const QImage neverAnimated = view_->card(beta)->grab().toImage();
    EXPECT_EQ(view_->card(beta)->presence(), 1.0);

    for (const MotionCase& c : kCases) {
        SCOPED_TRACE(c.name);
        qputenv("LUMIVID_REDUCED_MOTION", c.reduced);
        const QString suffix = QString::fromLatin1(c.name) + QStringLiteral(".png");

        // A search narrowing to Alpha: Beta and Gamma leave, painted where they stood.
        ReelCard* leaving = view_->card(beta);
        // Beta's rectangle is mapped through the host into the ghost layer's coordinates, where
        // the ghost is painted; pictureMiddle is the row through the middle of its picture.
        const QRect old =
            QRect(view_->ghosts()->mapFrom(host.get(), leaving->mapTo(host.get(), QPoint(0, 0))), leaving->size());
        const int pictureMiddle = old.top() + int(leaving->pictureRect().center().y());
        library.reels().setQuery(QStringLiteral("Alpha"));
        EXPECT_EQ(view_->card(beta), nullptr);
        // Narrowing to Alpha drops Beta and Gamma, so two ghosts stand where their cards were.
        EXPECT_EQ(view_->ghosts()->count(), 2);
        // Sixty milliseconds is partway through: the ghosts are still drawn but already changed.
        advance(60);
        const QImage ghosts = view_->ghosts()->grab().toImage();
        saveShot(host->grab().toImage(), QStringLiteral("library-card-leaving-") + suffix);
        // The row is scanned twenty pixels beyond each side, so a ghost drawn larger than the card
        // would also show up.
        const auto span = spanAt(ghosts, pictureMiddle, old.left() - 20, old.right() + 20);
        ASSERT_TRUE(span.has_value());
        // In normal motion both ends sit more than a pixel inside the old edges, shrunk about the
        // centre; in reduced motion they match the old edges exactly.
        if (c.moves) {
            EXPECT_GT(span->first, old.left() + 1) << "shrinks about its centre";
            EXPECT_LT(span->second, old.right() - 1);
        } else {
            EXPECT_EQ(span->first, old.left());
            EXPECT_EQ(span->second, old.right());
        }
        EXPECT_LT(ghosts.pixelColor(old.center().x(), pictureMiddle).alpha(), 250) << "fades";
        // A full second is past the end of every animation here, so all ghosts must have gone and
        // left nothing painted.
        advance(1000);
        EXPECT_EQ(view_->ghosts()->count(), 0);
        EXPECT_EQ(view_->ghosts()->grab().toImage().pixelColor(old.center().x(), pictureMiddle).alpha(), 0);

        // The search cleared: they come back, smaller and fainter than at rest until they settle.
        library.reels().setQuery(QString());
        // Clearing the query makes a new card for Beta, since the query above had left it with
        // none.
        ReelCard* arriving = view_->card(beta);
        ASSERT_NE(arriving, nullptr);
        advance(60);
        EXPECT_GT(arriving->presence(), 0.0);
        EXPECT_LT(arriving->presence(), 1.0);
        // The arriving card is read as it is currently drawn, scale and opacity included, rather
        // than as a plain grab.
        const QImage mid = GhostLayer::lookOf(*arriving);
        saveShot(host->grab().toImage(), QStringLiteral("library-card-arriving-") + suffix);
        const int y = int(arriving->pictureRect().center().y());
        const auto drawn = spanAt(mid, y, 0, mid.width() - 1);
        ASSERT_TRUE(drawn.has_value());
        if (c.moves) {
            EXPECT_GT(drawn->first, 1) << "grows from 0.94 about its centre";
            EXPECT_LT(drawn->second, mid.width() - 2);
        } else {
            EXPECT_EQ(drawn->first, 0);
            EXPECT_EQ(drawn->second, mid.width() - 1);
        }
        EXPECT_LT(mid.pixelColor(mid.width() / 2, y).alpha(), 250);
        advance(1000);
        // Thumbnails may be scaled again once the card is at rest, so they are let through before
        // the exact comparison.
        settlePictures();
        EXPECT_EQ(arriving->presence(), 1.0);
        EXPECT_EQ(arriving->grab().toImage(), neverAnimated) << "at rest it is a card that never moved";
    }
}

TEST_F(LibraryMotion, ATrashedCardLeavesTheOthersGlideAndUndoBringsItBack) {
    auto host = threeReels();
    Library& library = harness.library();
    ReelCard* alpha = view_->card(harness.root() / "alpha");
    ReelCard* gamma = view_->card(harness.root() / "gamma");
    ASSERT_TRUE(alpha && gamma);
    // Cells are read before trashing, so the later glide can be checked against where each card
    // stood.
    const QRect alphaCell = alpha->geometry();
    const QRect gammaCell = gamma->geometry();

    EXPECT_FALSE(view_->subtitleFigure()->isChanging()) << "the first count simply shows";
    // The first project is Alpha, the newest: after it leaves, Beta takes Alpha's cell and Gamma
    // takes Beta's.
    view_->moveToTrash(library.reels().projects().front());
    // The card leaves once the Trash, asked on the library's threads, has taken the folder.
    ASSERT_TRUE(waitUntil([&] { return view_->ghosts()->count() == 1; }));
    // The count rolls down to two.
    EXPECT_TRUE(view_->subtitleFigure()->isChanging());
    EXPECT_TRUE(view_->subtitleText().startsWith(QStringLiteral("2 REELS")));
    // Gamma moves over to where Beta was, from where it stood; Beta kept its card.
    ReelCard* beta = view_->card(harness.root() / "beta");
    ASSERT_NE(beta, nullptr);
    // The cell is where the card is laid out, its geometry where it is drawn; right after the
    // change Gamma is still drawn in its old place.
    EXPECT_EQ(beta->cell(), alphaCell);
    EXPECT_EQ(gamma->geometry(), gammaCell);
    advance(80);
    EXPECT_TRUE(gamma->isGliding());
    // Gamma's x lies between its old place and its new cell on the left, so it is gliding, not
    // jumping.
    EXPECT_LT(gamma->x(), gammaCell.x());
    EXPECT_GT(gamma->x(), gamma->cell().x());
    saveShot(host->grab().toImage(), QStringLiteral("library-card-trashed.png"));
    advance(1000);
    EXPECT_EQ(view_->ghosts()->count(), 0);
    EXPECT_FALSE(view_->subtitleFigure()->isChanging());
    EXPECT_FALSE(gamma->isGliding());
    EXPECT_EQ(gamma->geometry(), gamma->cell());
    EXPECT_EQ(beta->geometry(), alphaCell);

    // Undo: the rescan brings the card back growing in, and the others glide back.
    ASSERT_TRUE(harness.toaster().current().has_value());
    // The toast's action is the undo; it brings the folder back and starts a rescan.
    harness.toaster().triggerAction(harness.toaster().current()->id);
    // The rescan runs in the background.
    ASSERT_TRUE(waitUntil([&] { return view_->card(harness.root() / "alpha") != nullptr; }));
    ReelCard* back = view_->card(harness.root() / "alpha");
    advance(60);
    EXPECT_GT(back->presence(), 0.0);
    EXPECT_LT(back->presence(), 1.0);
    // Making room for Alpha sends Gamma gliding back to its old cell.
    EXPECT_TRUE(gamma->isGliding());
    advance(1000);
    EXPECT_EQ(back->presence(), 1.0);
    EXPECT_EQ(back->geometry(), alphaCell);
    EXPECT_EQ(gamma->geometry(), gammaCell);
}

TEST_F(LibraryMotion, TheBannerSlidesFromTheTopOrOnlyFades) {
    auto host = threeReels();
    Library& library = harness.library();
    TransitionSlot* slot = view_->bannerSlot();
    for (const MotionCase& c : kCases) {
        SCOPED_TRACE(c.name);
        qputenv("LUMIVID_REDUCED_MOTION", c.reduced);
        const QString suffix = QString::fromLatin1(c.name) + QStringLiteral(".png");

        DaySection* today = view_->sections().front();
        // Where today's section rests without a banner; the banner pushes it down when it arrives.
        const int restingY = today->mapTo(host.get(), QPoint(0, 0)).y();
        // Denying access and refreshing is what makes the banner appear.
        harness.access().allowed = false;
        library.screenAccess().refreshScreenAccess();
        EXPECT_TRUE(view_->banner()->isVisible());
        // On the first frame the cards have not moved yet; they glide down from there instead of
        // jumping.
        EXPECT_EQ(today->mapTo(host.get(), QPoint(0, 0)).y(), restingY) << "the cards start where they stood";
        advance(60);
        const int midY = today->mapTo(host.get(), QPoint(0, 0)).y();
        EXPECT_GT(midY, restingY) << "and glide down to make room";
        EXPECT_GT(slot->opacity(), 0.0);
        EXPECT_LT(slot->opacity(), 1.0);
        if (c.moves) {
            // In normal motion the slot is offset and the banner drawn above the top, sliding
            // down; in reduced motion it only fades in place.
            EXPECT_GT(slot->offset(), 1.0);
            EXPECT_LT(view_->banner()->y(), 0) << "drawn above its place";
        } else {
            EXPECT_EQ(slot->offset(), 0.0);
            EXPECT_EQ(view_->banner()->y(), 0);
        }
        saveShot(host->grab().toImage(), QStringLiteral("library-banner-arriving-") + suffix);
        advance(1000);
        EXPECT_GT(today->mapTo(host.get(), QPoint(0, 0)).y(), midY);
        EXPECT_EQ(slot->offset(), 0.0);
        EXPECT_EQ(slot->opacity(), 1.0);
        EXPECT_EQ(view_->banner()->y(), 0);
        // At rest the banner carries no graphics effect and is drawn like one that never moved.
        EXPECT_EQ(view_->banner()->graphicsEffect(), nullptr) << "at rest drawn as one that never moved";

        // Access granted: it leaves the same way, from where it stood.
        const QRect old(view_->ghosts()->mapFrom(host.get(), view_->banner()->mapTo(host.get(), QPoint(0, 0))),
                        view_->banner()->size());
        // Granting access hides the banner and leaves its ghost to play the exit.
        harness.access().allowed = true;
        library.screenAccess().refreshScreenAccess();
        EXPECT_FALSE(view_->banner()->isVisible());
        EXPECT_EQ(view_->ghosts()->count(), 1);
        advance(60);
        EXPECT_GT(today->mapTo(host.get(), QPoint(0, 0)).y(), restingY) << "gliding back up";
        saveShot(host->grab().toImage(), QStringLiteral("library-banner-leaving-") + suffix);
        const QImage ghosts = view_->ghosts()->grab().toImage();
        // The column is scanned from one banner height above its top, so a ghost sliding upward
        // shows rows above old.top().
        const auto rows = rowsAt(ghosts, old.center().x(), old.top() - old.height(), old.bottom());
        ASSERT_TRUE(rows.has_value());
        if (c.moves) {
            EXPECT_LT(rows->first, old.top() - 2);
        } else {
            EXPECT_EQ(rows->first, old.top());
        }
        EXPECT_LT(ghosts.pixelColor(old.center()).alpha(), 250);
        advance(1000);
        EXPECT_EQ(view_->ghosts()->count(), 0);
        // With the ghost gone the section is back exactly where it rested before the banner.
        EXPECT_EQ(today->mapTo(host.get(), QPoint(0, 0)).y(), restingY);
    }
}

TEST_F(LibraryMotion, TheStateViewsFadeInPlace) {
    auto host = threeReels();
    Library& library = harness.library();
    TransitionSlot* slot = view_->noMatchesSlot();
    for (const MotionCase& c : kCases) {
        SCOPED_TRACE(c.name);
        qputenv("LUMIVID_REDUCED_MOTION", c.reduced);
        // A query matching no reel brings up the no-matches view.
        library.reels().setQuery(QStringLiteral("nothing like it"));
        EXPECT_TRUE(view_->noMatchesView()->isVisible());
        advance(60);
        EXPECT_GT(slot->opacity(), 0.0);
        EXPECT_LT(slot->opacity(), 1.0);
        // The offset stays zero in both modes: state views only fade, never slide.
        EXPECT_EQ(slot->offset(), 0.0);
        saveShot(host->grab().toImage(),
                 QStringLiteral("library-no-matches-arriving-") + QString::fromLatin1(c.name) + QStringLiteral(".png"));
        advance(1000);
        EXPECT_EQ(slot->opacity(), 1.0);
        EXPECT_EQ(view_->noMatchesView()->graphicsEffect(), nullptr);
        library.reels().setQuery(QString());
        EXPECT_FALSE(view_->noMatchesView()->isVisible());
        // It fades where it stood while the cards come back.
        EXPECT_EQ(view_->ghosts()->count(), 1);
        EXPECT_LT(view_->card(harness.root() / "beta")->presence(), 1.0);
        advance(1000);
        EXPECT_EQ(view_->ghosts()->count(), 0);
    }
}

TEST_F(LibraryMotion, DaysThatComeAndGoMoveTheOthersSmoothly) {
    // One reel today and one yesterday give two day sections.
    writeReel(harness.root() / "new", reelInfo("Fresh take", at(QDateTime(QDate::currentDate(), QTime(12, 0)))));
    writeReel(harness.root() / "old",
              reelInfo("Older take", at(QDateTime(QDate::currentDate().addDays(-1), QTime(12, 0)))));
    Library& library = harness.library();
    library.scans().reload();
    auto host = window(library);
    ASSERT_EQ(view_->sections().size(), 2u);
    DaySection* yesterday = view_->sections()[1];
    // Yesterday's section top in host coordinates, read again at each step.
    const auto top = [&] { return yesterday->mapTo(host.get(), QPoint(0, 0)).y(); };
    const int lower = top();

    // Today's only reel searched away: its day leaves (title and card fading where they were)
    // and yesterday's section glides up from where it stood.
    library.reels().setQuery(QStringLiteral("Older"));
    ASSERT_EQ(view_->sections().size(), 1u);
    ASSERT_EQ(view_->sections().front(), yesterday);
    // The same section object is kept and starts where it stood before gliding up.
    EXPECT_EQ(top(), lower);
    EXPECT_EQ(view_->ghosts()->count(), 2);
    advance(60);
    const int gliding = top();
    EXPECT_LT(gliding, lower);
    saveShot(host->grab().toImage(), QStringLiteral("library-day-leaving.png"));
    advance(1000);
    const int upper = top();
    EXPECT_LT(upper, gliding);
    EXPECT_EQ(view_->ghosts()->count(), 0);

    // Back again: today's title fades in above its arriving card, and yesterday glides down.
    library.reels().setQuery(QString());
    ASSERT_EQ(view_->sections().size(), 2u);
    EXPECT_EQ(view_->sections()[1], yesterday);
    // The returning day's title starts fully transparent and fades in.
    EXPECT_EQ(view_->sections()[0]->headerOpacity(), 0.0);
    advance(60);
    EXPECT_GT(view_->sections()[0]->headerOpacity(), 0.0);
    EXPECT_LT(view_->sections()[0]->headerOpacity(), 1.0);
    EXPECT_GT(top(), upper);
    EXPECT_LT(top(), lower);
    advance(1000);
    EXPECT_EQ(view_->sections()[0]->headerOpacity(), 1.0);
    EXPECT_EQ(top(), lower);
}

TEST_F(LibraryMotion, TheFirstFillOfTheLibraryDoesNotAnimate) {
    for (const char* name : {"a", "b", "c", "d"}) {
        writeReel(harness.root() / name, reelInfo(name, std::chrono::system_clock::now()));
    }
    Library& library = harness.library();
    auto host = window(library);
    // Before the first scan the empty-library view stays hidden, so an unscanned library is not
    // shown as empty.
    EXPECT_FALSE(view_->emptyView()->isVisible()) << "nothing is said of the library before its first scan";
    library.scans().reload();
    QApplication::processEvents();  // the first cards are made on the next pass
    EXPECT_EQ(view_->sections().size(), 1u);
    const auto cards = view_->sections().front()->grid()->cards();
    EXPECT_EQ(cards.size(), 4u);
    for (ReelCard* card : cards) {
        // Every card of the first fill is at full presence at once, with no growing in.
        EXPECT_EQ(card->presence(), 1.0);
    }
    // The empty state leaves without a ghost.
    EXPECT_EQ(view_->ghosts()->count(), 0) << "the first-run state simply goes";

    // Later changes do animate.
    library.reels().setQuery(QStringLiteral("a"));
    library.reels().setQuery(QString());
    ReelCard* back = view_->card(harness.root() / "b");
    ASSERT_NE(back, nullptr);
    EXPECT_LT(back->presence(), 1.0);
}

TEST_F(LibraryMotion, AThumbnailFadesInOverThePlaceholder) {
    writeReel(harness.root() / "r", reelInfo("Still loading", std::chrono::system_clock::now()));
    Library& library = harness.library();
    library.scans().reload();
    auto host = window(library);
    ReelCard* card = view_->card(harness.root() / "r");
    ASSERT_NE(card, nullptr);
    // With no thumbnail the card shows its shimmering placeholder.
    card->setThumb(std::nullopt);
    EXPECT_TRUE(card->showsShimmer());
    const QPoint middle = card->pictureRect().center().toPoint();
    // The placeholder's red channel at the middle of the picture, the starting point of the fade.
    const int placeholder = card->grab().toImage().pixelColor(middle).red();

    // A flat red thumbnail whose red channel is 220, the value the fade ends at.
    QImage red(320, 180, QImage::Format_ARGB32_Premultiplied);
    red.fill(QColor(220, 30, 30));
    card->setThumb(red);
    EXPECT_FALSE(card->showsShimmer());
    advance(100);
    const int halfway = card->grab().toImage().pixelColor(middle).red();
    saveShot(card->grab().toImage(), QStringLiteral("library-thumbnail-arriving.png"));
    advance(1000);
    settlePictures();
    const int arrived = card->grab().toImage().pixelColor(middle).red();
    // Halfway must differ by more than twenty from both ends: a placeholder red of 60 needs a
    // value between 80 and 200 at 100 ms, so a jump fails.
    EXPECT_GT(halfway, placeholder + 20);
    EXPECT_LT(halfway, arrived - 20);
    EXPECT_NEAR(arrived, 220, 2);
}

}  // namespace
}  // namespace lumivid::test
