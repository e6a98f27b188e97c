// What a change of the library redraws in its window: a save of one reel its card alone, a
// change of the list the days and cards, and nothing at all while the window is hidden, which
// catches up when it shows. And the import card: progress, Cancel, and the failure's words.

#include <QCursor>
#include <QDir>
#include <QTest>

#include <map>

#include "app/library/access_banner.h"
#include "app/library/day_section.h"
#include "app/library/ghost_layer.h"
#include "app/library/import_progress_view.h"
#include "app/library/library_view.h"
#include "app/library/no_matches_view.h"
#include "app/library/reel_actions.h"
#include "app/library/reel_card.h"
#include "app/library/transition_slot.h"
#include "app/library_model/import_job.h"
#include "app/polish/manual_clock.h"
#include "app/polish/toaster.h"
#include "app/settings/settings_store.h"
#include "app/theme/dark_button.h"
#include "app/theme/numeric_text.h"
#include "library_fixtures.h"

namespace lumivid::test {
namespace {

// Counts the paint events of the widgets it watches, and what they painted.
class PaintCounter : public QObject {
public:
    void watch(QWidget* widget) {
        widget->installEventFilter(this);
        paints[widget] = 0;
    }
    std::map<QObject*, int> paints;
    std::map<QObject*, QRegion> painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints[watched];
            painted[watched] += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

// Lets every posted update be painted.
void paintNow() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

std::vector<std::string> shownNames(const LibraryView& view) {
    std::vector<std::string> out;
    for (DaySection* section : view.sections()) {
        for (const Project& reel : section->grid()->reels()) out.push_back(reel.info().name);
    }
    return out;
}

class LibraryViewChanges : public ::testing::Test {
protected:
    void SetUp() override {
        harness.toaster().dismiss();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // One day for the reels' dates and the view's sections, whenever midnight passes.
        today_ = QDate::currentDate();
        harness.library().reels().setToday(today_);
        for (const auto& [name, hour] : std::vector<std::pair<std::string, int>>{{"A", 12}, {"B", 11}, {"C", 10}}) {
            writeReel(harness.root() / name, reelInfo(name, at(QDateTime(today_, QTime(hour, 0))), 10));
        }
        harness.library().scans().reload();
        // The pointer stays where an earlier test left it; the window opens away from it, so
        // no card starts out hovered and repaints on its own.
        QCursor::setPos(0, 0);
        host_.move(40, 40);
        host_.resize(1000, 700);
        view_ = new LibraryView(harness.library(), harness.toaster(), harness.store(), &host_);
        view_->setGeometry(host_.rect());
        host_.show();
        paintNow();
    }

    fs::path folder(const std::string& name) const { return harness.root() / name; }
    Project listed(const std::string& name) { return *harness.library().reels().find(folder(name)); }

    // Animations move only when told: the cards' loading shimmer would repaint them on its own.
    ManualClock clock_;
    ScopedAnimationClock clockInUse_{clock_};
    LibraryHarness harness;
    QWidget host_;
    LibraryView* view_ = nullptr;
    QDate today_;
};

TEST_F(LibraryViewChanges, ASaveOfOneReelRedrawsItsCardAlone) {
    ASSERT_EQ(shownNames(*view_), (std::vector<std::string>{"A", "B", "C"}));
    const std::vector<DaySection*> sections = view_->sections();
    ReelCard* a = view_->card(folder("A"));
    ReelCard* b = view_->card(folder("B"));
    ReelCard* c = view_->card(folder("C"));
    ASSERT_TRUE(a && b && c);
    const QRect aPlace = a->geometry();
    const QRect cPlace = c->geometry();
    PaintCounter counter;
    for (QWidget* w : {static_cast<QWidget*>(a), static_cast<QWidget*>(b), static_cast<QWidget*>(c)}) counter.watch(w);
    counter.watch(sections.front());

    Project saved = listed("B");
    saved.info().name = "B, edited";
    saved.info().duration = 20;
    ASSERT_TRUE(saveAsTheEditorDoes(harness.library(), saved).ok());
    paintNow();

    EXPECT_EQ(view_->sections(), sections) << "no day was made again";
    EXPECT_EQ(view_->card(folder("A")), a);
    EXPECT_EQ(view_->card(folder("B")), b) << "the card itself takes the change";
    EXPECT_EQ(view_->card(folder("C")), c);
    EXPECT_EQ(b->accessibleName(), QStringLiteral("B, edited"));
    EXPECT_EQ(b->lengthText(), QStringLiteral("00:20.00"));
    EXPECT_GE(counter.paints[b], 1);
    EXPECT_EQ(counter.paints[a], 0);
    EXPECT_EQ(counter.paints[c], 0);
    // Beneath the card the day is painted again (the card is not opaque), but nothing else of it.
    const QRect underB(b->mapTo(sections.front(), QPoint(0, 0)), b->size());
    EXPECT_TRUE(counter.painted[sections.front()].subtracted(underB).isEmpty())
        << "the day's title and count stay as drawn";
    EXPECT_EQ(a->geometry(), aPlace);
    EXPECT_EQ(c->geometry(), cPlace);
    EXPECT_EQ(shownNames(*view_), (std::vector<std::string>{"A", "B, edited", "C"}));
    EXPECT_EQ(view_->subtitleText(), QStringLiteral("3 REELS · 0:40 RECORDED")) << "the time recorded follows";

    // A save that takes the reel out of the search shows the list again.
    harness.library().reels().setQuery(QStringLiteral("edited"));
    ASSERT_EQ(shownNames(*view_), std::vector<std::string>{"B, edited"});
    saved.info().name = "B";
    ASSERT_TRUE(saveAsTheEditorDoes(harness.library(), saved).ok());
    EXPECT_TRUE(shownNames(*view_).empty());
    EXPECT_TRUE(view_->noMatchesView()->isVisible());
}

TEST_F(LibraryViewChanges, AHiddenWindowDoesNoWorkUntilShown) {
    const std::vector<DaySection*> sections = view_->sections();
    ReelCard* a = view_->card(folder("A"));
    ReelCard* b = view_->card(folder("B"));
    ASSERT_TRUE(a && b);
    const QString subtitle = view_->subtitleText();
    PaintCounter counter;
    counter.watch(a);
    counter.watch(b);
    // As the root view hides it behind an open reel.
    view_->hide();

    Library& library = harness.library();
    ASSERT_TRUE(trashAndWait(library, listed("A")).ok());
    Project renamed = listed("B");
    renamed.info().name = "B, renamed";
    ASSERT_TRUE(saveAsTheEditorDoes(library, renamed).ok());
    writeReel(folder("D"), reelInfo("D", at(QDateTime(today_, QTime(13, 0))), 10));
    library.scans().reload();
    harness.access().allowed = false;
    library.screenAccess().refreshScreenAccess();
    paintNow();

    // Nothing was laid out, made or drawn for it.
    EXPECT_EQ(view_->sections(), sections);
    EXPECT_EQ(shownNames(*view_), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(view_->card(folder("A")), a);
    EXPECT_EQ(b->accessibleName(), QStringLiteral("B"));
    EXPECT_EQ(view_->subtitleText(), subtitle);
    EXPECT_TRUE(view_->bannerSlot()->isHidden());
    EXPECT_EQ(counter.paints[a], 0);
    EXPECT_EQ(counter.paints[b], 0);

    view_->show();
    paintNow();
    EXPECT_EQ(shownNames(*view_), (std::vector<std::string>{"D", "B, renamed", "C"}));
    EXPECT_EQ(view_->card(folder("A")), nullptr);
    EXPECT_EQ(view_->card(folder("B")), b) << "a card that stays is kept";
    EXPECT_EQ(b->accessibleName(), QStringLiteral("B, renamed"));
    EXPECT_EQ(view_->subtitleText(), QStringLiteral("3 REELS · 0:30 RECORDED"));
    EXPECT_TRUE(view_->banner()->isVisible());
    // Caught up without motion: nothing leaves, arrives or rolls.
    EXPECT_EQ(view_->ghosts()->count(), 0);
    EXPECT_EQ(view_->card(folder("D"))->presence(), 1.0);
    EXPECT_FALSE(view_->subtitleFigure()->isChanging());
}

TEST_F(LibraryViewChanges, TheImportCardShowsProgressAndCancels) {
    ReelActions& actions = view_->actions();
    actions.setProgressFromBytes(0);
    const fs::path movie = harness.temp() / "Long walkthrough.mov";
    writeFile(movie, std::string(3 * ImportJob::copyChunkBytes, 'x'));
    ImportJob* job = actions.importFile(movie);
    // The card shows once the library's threads have read the movie's size.
    ASSERT_TRUE(waitUntil([&] { return view_->findChild<ImportProgressView*>() != nullptr; }));
    const fs::path folder = job->folder();
    ASSERT_FALSE(folder.empty());
    ImportProgressView* card = view_->findChild<ImportProgressView*>();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->titleText(), QStringLiteral("Importing “Long walkthrough.mov”"));
    EXPECT_EQ(card->button()->text(), QStringLiteral("Cancel"));
    EXPECT_LE(card->geometry().bottom(), view_->height() - 22 - 36) << "clear of the toast";
    QDir().mkpath(QStringLiteral(LUMIVID_SHOTS_DIR));
    host_.grab().save(QStringLiteral(LUMIVID_SHOTS_DIR "/library-import-progress.png"));

    // Cancel, however far the copy has come by now.
    card->button()->click();
    ASSERT_TRUE(waitUntil([&] { return view_->findChild<ImportProgressView*>() == nullptr; }));
    EXPECT_FALSE(fs::exists(folder));
    harness.library().waitForBackgroundWork();
    QApplication::processEvents();
    EXPECT_EQ(harness.library().reels().projects().size(), 3u);
    EXPECT_FALSE(harness.toaster().current().has_value()) << "a cancel needs no words";
}

TEST_F(LibraryViewChanges, AnImportThatFailsSaysWhyOnItsCard) {
    ReelActions& actions = view_->actions();
    const fs::path missing = harness.temp() / "missing.mov";
    ImportJob* job = actions.importFile(missing);
    fs::path folder;
    bool cardAtBegin = true;
    QObject::connect(job, &ImportJob::begun, view_, [&, job] {
        folder = job->folder();
        // Connected after the actions' own: their card would be there by now.
        cardAtBegin = view_->findChild<ImportProgressView*>() != nullptr;
    });
    ASSERT_TRUE(waitUntil([&] {
        auto* card = view_->findChild<ImportProgressView*>();
        return card && card->showsFailure();
    }));
    EXPECT_FALSE(cardAtBegin) << "no progress for what is quick";
    ASSERT_FALSE(folder.empty());
    ImportProgressView* card = view_->findChild<ImportProgressView*>();
    EXPECT_EQ(card->titleText(), QStringLiteral("Import failed"));
    EXPECT_EQ(card->detailText(),
              QStringLiteral("The file “missing.mov” couldn’t be copied into the library: No such file or directory"));
    EXPECT_FALSE(fs::exists(folder));
    host_.grab().save(QStringLiteral(LUMIVID_SHOTS_DIR "/library-import-failed.png"));
    card->button()->click();
    EXPECT_FALSE(card->isVisible()) << "OK puts it away";
}

}  // namespace
}  // namespace lumivid::test
