#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QStyleHints>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>

#include "app/library/library_view.h"
#include "app/library/reel_card.h"
#include "app/polish/manual_clock.h"
#include "app/polish/motion.h"
#include "app/polish/toaster.h"
#include "app/settings/settings_store.h"
#include "app/shell/cross_fade.h"
#include "app/shell/editor_holder.h"
#include "app/shell/recovery_offer.h"
#include "app/shell/root_view.h"
#include "app/theme/alert_view.h"
#include "app/theme/dark_button.h"
#include "app/theme/toast_host.h"
#include "core/common/atomic_file.h"
#include "core/model/recovery_copies.h"
#include "shell/shell_fixture.h"
#include "window_clicks.h"

namespace lumivid {
namespace {

// The editor's page as a stand-in: it logs the presses, double clicks and clicks it takes, and a
// click on it runs `clicked` (none: nothing), as the editor's library button may.
class LoggedPage : public QLabel {
public:
    LoggedPage(const QString& name, QStringList& log, const std::function<void()>* clicked, QWidget* parent)
        : QLabel(name, parent), log_(log), clicked_(clicked) {}

protected:
    void mousePressEvent(QMouseEvent*) override { log_ << "press on " + text(); }
    void mouseDoubleClickEvent(QMouseEvent*) override { log_ << "double click on " + text(); }
    void mouseReleaseEvent(QMouseEvent*) override {
        log_ << "click on " + text();
        // Later, as the editor's own library button does: not inside the click.
        if (clicked_ && *clicked_) QTimer::singleShot(0, qApp, *clicked_);
    }

private:
    QStringList& log_;
    const std::function<void()>* clicked_;
};

// An editor session that records its life in a shared log.
class LoggedSession : public EditorSession {
public:
    LoggedSession(Project project, QStringList& log, const std::function<void()>* clicked = nullptr)
        : project_(std::move(project)), log_(log), clicked_(clicked) {
        log_ << "open " + name();
    }
    ~LoggedSession() override { log_ << "release " + name(); }
    const Project& project() const override { return project_; }
    void close() override { log_ << "close " + name(); }
    // How many more leaves find the edits kept nowhere (a full disk, no recovery copy either).
    int unkeptLeaves = 0;
    std::optional<Error> closeIfKept() override {
        if (unkeptLeaves == 0) return std::nullopt;
        --unkeptLeaves;
        log_ << "unkept " + name();
        return Error::fromLibrary(ErrorDomain::fileSystem, ENOSPC, "Couldn’t write", "disk");
    }
    void discardAndClose() override {
        log_ << "discard " + name();
        unkeptLeaves = 0;  // closed: nothing is left to keep
    }
    QWidget* makeView(QWidget* parent) override { return new LoggedPage(name(), log_, clicked_, parent); }
    // The reel's folder renamed under the open session, as the editor's model follows it.
    void moveTo(const std::filesystem::path& folder) { project_ = Project(folder, project_.info()); }

private:
    QString name() const { return QString::fromStdString(project_.info().name); }
    Project project_;
    QStringList& log_;
    const std::function<void()>* clicked_;
};

EditorFactory loggedFactory(QStringList& log, const std::function<void()>* clicked = nullptr) {
    return [&log, clicked](const Project& project) { return std::make_unique<LoggedSession>(project, log, clicked); };
}

// Each folder holds a recording of its own: a recovery copy is one reel's, not any reel's.
Project reel(const std::string& folder, const std::string& name) {
    ProjectInfo info;
    info.name = name;
    info.created = std::chrono::system_clock::time_point(
        std::chrono::seconds(std::hash<std::string>{}(folder) % (std::uint64_t(3600) * 24 * 365 * 30)));
    return Project(folder, info);
}

TEST(EditorHolder, KeepsOneSessionPerFolderAndClosesWhatItDrops) {
    QStringList log;
    {
        EditorHolder holder(loggedFactory(log));
        EditorSession& a = holder.editor(reel("/reels/a", "A"));
        EXPECT_EQ(&holder.editor(reel("/reels/a", "A renamed")), &a) << "same folder, same session";
        holder.editor(reel("/reels/b", "B"));
        holder.drop();
        EXPECT_EQ(holder.held(), nullptr);
        holder.editor(reel("/reels/a", "A"));
    }
    EXPECT_EQ(log, (QStringList{"open A", "close A", "release A", "open B", "close B", "release B", "open A", "close A",
                                "release A"}))
        << "a session is closed before it is released, also when the holder goes";
}

class RootViewTest : public ::testing::Test {
protected:
    std::unique_ptr<RootView> makeView(RootView::Sheets sheets = {}) {
        auto view = std::make_unique<RootView>(shell.library(), shell.navigation(), shell.toaster(), shell.store(),
                                               loggedFactory(log, &pageClicked), std::move(sheets));
        view->resize(1320, 800);
        view->show();
        QApplication::processEvents();
        return view;
    }
    void settle(std::int64_t ms = 2000) {
        clock.advance(ms);
        QApplication::processEvents();
    }

    ManualClock clock;
    ScopedAnimationClock scope{clock};
    test::ShellHarness shell;
    QStringList log;
    // What a click on the editor's stand-in page does.
    std::function<void()> pageClicked;
};

TEST_F(RootViewTest, SwitchesBetweenLibraryAndEditorByTheOpenReel) {
    auto view = makeView();
    EXPECT_TRUE(view->libraryView()->isVisible());
    EXPECT_TRUE(view->toastHost()->isVisible());

    shell.navigation().setOpenProject(reel("/reels/a", "A"));
    ASSERT_NE(view->editorView(), nullptr);
    EXPECT_FALSE(view->libraryView()->isVisible());
    EXPECT_FALSE(view->toastHost()->isVisible()) << "the editor shows its own toasts";
    EXPECT_TRUE(view->crossFade()->isRunning());
    settle();
    EXPECT_FALSE(view->crossFade()->isVisible());

    shell.navigation().setOpenProject(reel("/reels/b", "B"));
    shell.navigation().setOpenProject(std::nullopt);
    EXPECT_EQ(view->editorView(), nullptr);
    EXPECT_TRUE(view->libraryView()->isVisible());
    EXPECT_TRUE(view->toastHost()->isVisible());
    EXPECT_EQ(view->holder().held(), nullptr);
    EXPECT_EQ(log, (QStringList{"open A", "close A", "release A", "open B", "close B", "release B"}));
}

// A click that replaces the view under the pointer is often the first half of a double click.
// Its second half reaches nothing; a click just past the desktop's double-click interval
// reaches the new view.
TEST_F(RootViewTest, TheRestOfADoubleClickThatSwitchesTheViewReachesNothing) {
    const struct {
        const char* name;
        const char* shot;
        bool inEditor;  // where the double click lands, its page going back to the library when
                        // clicked; else the library
        QStringList afterDoubleClick;
        QStringList afterNextClick;
    } cases[] = {
        {"a reel card opens the editor", "double-click-on-a-reel-card", false, {"open A"}, {"press on A", "click on A"}},
        {"the library button brings the library back", "double-click-on-the-library-button", true,
         {"press on A", "click on A", "close A", "release A"}, {"open A"}},
    };
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    const Project a = shell.writeReel("2026-12-14", "A");
    shell.library().scans().reload();
    auto view = makeView();
    LibraryView* library = view->libraryView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return library->card(a.folder()) != nullptr; }, 30000));
    settle();
    int ms = test::clickTimeAfterQTest();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReelCard* card = library->card(a.folder());
        ASSERT_NE(card, nullptr);
        const QPoint at = card->mapTo(view.get(), card->rect().center());
        if (c.inEditor) {
            shell.navigation().setOpenProject(a);
            settle();
            pageClicked = [this] { shell.navigation().setOpenProject(std::nullopt); };
        }
        log.clear();

        test::clickThroughWindow(view->windowHandle(), at, ms);
        settle();
        test::clickThroughWindow(view->windowHandle(), at, ms + interval / 2);
        settle();
        EXPECT_EQ(log, c.afterDoubleClick);
        EXPECT_EQ(view->editorView() != nullptr, !c.inEditor) << "switched once";
        EXPECT_EQ(library->isVisible(), c.inEditor);
        test::saveShot(view.get(), QString::fromUtf8(c.shot));

        log.clear();
        test::clickThroughWindow(view->windowHandle(), at, ms + interval);
        settle();
        EXPECT_EQ(log, c.afterNextClick);
        EXPECT_NE(view->editorView(), nullptr);

        pageClicked = nullptr;
        shell.navigation().setOpenProject(std::nullopt);
        settle();
        ms += 10 * interval;
    }
}

TEST_F(RootViewTest, ANewNameOfTheOpenReelNeitherSwitchesNorRebuilds) {
    auto view = makeView();
    shell.navigation().setOpenProject(reel("/reels/a", "A"));
    settle();
    QWidget* editor = view->editorView();
    shell.navigation().setOpenProject(reel("/reels/a", "A renamed"));
    EXPECT_EQ(view->editorView(), editor);
    EXPECT_FALSE(view->crossFade()->isRunning());
    EXPECT_EQ(log, QStringList{"open A"});
}

// The open reel's folder renamed in a file manager: its editor follows it, and the root view
// keeps the same editor instead of closing it and making another for "another" reel.
TEST_F(RootViewTest, TheOpenReelsFolderMovingNeitherSwitchesNorRebuilds) {
    auto view = makeView();
    shell.navigation().setOpenProject(reel("/reels/a", "A"));
    settle();
    QWidget* editor = view->editorView();
    auto* session = dynamic_cast<LoggedSession*>(view->holder().held());
    ASSERT_NE(session, nullptr);
    session->moveTo("/reels/a, renamed");
    shell.navigation().setOpenProject(reel("/reels/a, renamed", "A"));
    EXPECT_EQ(view->editorView(), editor);
    EXPECT_FALSE(view->crossFade()->isRunning());
    EXPECT_EQ(log, QStringList{"open A"});
    // Another reel is still another reel.
    shell.navigation().setOpenProject(reel("/reels/b", "B"));
    EXPECT_EQ(log, (QStringList{"open A", "close A", "release A", "open B"}));
}

// Leaving a reel whose edits can be kept nowhere asks first: the editor stays until a try keeps
// them or the user discards them, and only then does the library (or the next reel) show.
TEST_F(RootViewTest, LeavingAReelWhoseEditsCanBeKeptNowhereAsksFirst) {
    enum class Answer { tryAgainThenKept, discard };
    for (const Answer answer : {Answer::tryAgainThenKept, Answer::discard}) {
        SCOPED_TRACE(answer == Answer::discard ? "discard" : "try again");
        log.clear();
        auto view = makeView();
        shell.navigation().setOpenProject(reel("/reels/a", "A"));
        settle();
        QWidget* editor = view->editorView();
        auto* session = dynamic_cast<LoggedSession*>(view->holder().held());
        ASSERT_NE(session, nullptr);
        // The first try fails, and so does the second, asked for by Try Again.
        session->unkeptLeaves = 2;
        shell.navigation().setOpenProject(std::nullopt);
        EXPECT_EQ(view->editorView(), editor);
        ASSERT_TRUE(shell.navigation().openProject());
        EXPECT_EQ(shell.navigation().openProject()->folder(), "/reels/a");
        ASSERT_NE(view->unkeptEditsAlert(), nullptr);
        EXPECT_EQ(view->unkeptEditsAlert()->title(), QStringLiteral("Your edits to “A” can’t be saved"));
        EXPECT_TRUE(view->unkeptEditsAlert()->text().contains(QStringLiteral("the disk is full")));
        EXPECT_EQ(view->unkeptEditsAlert()->okButton()->text(), QStringLiteral("Try Again"));
        EXPECT_EQ(view->unkeptEditsAlert()->secondaryButton()->text(), QStringLiteral("Discard Edits"));
        settle();
        QDir().mkpath(QStringLiteral(LUMIVID_SHOTS_DIR));
        view->window()->grab().save(QStringLiteral(LUMIVID_SHOTS_DIR "/unkept-edits.png"));

        view->unkeptEditsAlert()->okButton()->click();
        settle();
        // Still nowhere: asked again, still on the reel.
        EXPECT_EQ(view->editorView(), editor);
        ASSERT_NE(view->unkeptEditsAlert(), nullptr);
        if (answer == Answer::tryAgainThenKept) {
            view->unkeptEditsAlert()->okButton()->click();
        } else {
            view->unkeptEditsAlert()->secondaryButton()->click();
        }
        settle();
        EXPECT_EQ(view->editorView(), nullptr);
        EXPECT_TRUE(view->libraryView()->isVisible());
        EXPECT_FALSE(shell.navigation().openProject());
        const QStringList expected =
            answer == Answer::discard
                ? QStringList{"open A", "unkept A", "unkept A", "discard A", "close A", "release A"}
                : QStringList{"open A", "unkept A", "unkept A", "close A", "release A"};
        EXPECT_EQ(log, expected);
    }
}

// Try Again while the disk is still full asks again at once, with a new question that says it
// is still full, while the first one's sheet is still on its way out; the editor stays.
TEST_F(RootViewTest, TryAgainThatFindsTheDiskStillFullAsksAgainSayingSo) {
    auto view = makeView();
    shell.navigation().setOpenProject(reel("/reels/a", "A"));
    settle();
    QWidget* editor = view->editorView();
    auto* session = dynamic_cast<LoggedSession*>(view->holder().held());
    ASSERT_NE(session, nullptr);
    session->unkeptLeaves = 3;
    shell.navigation().setOpenProject(std::nullopt);
    AlertView* first = view->unkeptEditsAlert();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->text().startsWith(QStringLiteral("Couldn’t save your edits to “A”: the disk is full,")))
        << first->text().toStdString();
    settle();
    for (int again = 1; again <= 2; ++again) {
        SCOPED_TRACE(again);
        const QPointer<AlertView> answered = view->unkeptEditsAlert();
        ASSERT_NE(answered, nullptr);
        answered->okButton()->click();
        // No time passes: the answered sheet is still closing.
        QApplication::processEvents();
        AlertView* asked = view->unkeptEditsAlert();
        ASSERT_NE(asked, nullptr) << "Try Again that found the disk full asked nothing";
        EXPECT_NE(asked, answered.data());
        EXPECT_TRUE(asked->text().startsWith(
            QStringLiteral("Still couldn’t save your edits to “A”: the disk is still full, and no recovery copy")))
            << asked->text().toStdString();
        EXPECT_EQ(view->editorView(), editor);
        settle();
        if (again == 1) {
            QDir().mkpath(QStringLiteral(LUMIVID_SHOTS_DIR));
            view->window()->grab().save(QStringLiteral(LUMIVID_SHOTS_DIR "/unkept-edits-still-full.png"));
        }
    }
    view->unkeptEditsAlert()->okButton()->click();
    settle();
    EXPECT_EQ(view->editorView(), nullptr) << "kept on the last try: the library shows";
    EXPECT_FALSE(shell.navigation().openProject());
}

TEST_F(RootViewTest, SpringsWithScaleOrFadesPlainlyWithReducedMotion) {
    for (const bool reduced : {false, true}) {
        test::ScopedVariable motion("LUMIVID_REDUCED_MOTION", reduced ? "1" : "0");
        auto view = makeView();
        shell.navigation().setOpenProject(reel("/reels/a", "A"));
        EXPECT_EQ(view->crossFade()->animation(), reduced ? Motion::fade() : Animation::spring(0.3, 1.0));
        settle();
        shell.navigation().setOpenProject(std::nullopt);
        settle();
    }
}

TEST_F(RootViewTest, ClosingTheWindowClosesTheOpenReelsSession) {
    shell.navigation().setOpenProject(reel("/reels/a", "A"));
    auto view = makeView();
    ASSERT_NE(view->editorView(), nullptr) << "a reel open before the window shows in it";
    view.reset();
    EXPECT_EQ(log, (QStringList{"open A", "close A", "release A"}));
}

namespace fs = std::filesystem;

// A reel on disk as saved, and a recovery copy of edits its last save could not write.
struct ReelWithUnsavedEdits {
    test::TempDir dir;
    Project saved{dir / "reel", ProjectInfo{}};
    RecoveryCopies copies{{dir / "recovery"}, RecoveryCopies::Beside::never};

    explicit ReelWithUnsavedEdits(const std::string& name = "Onboarding",
                                  RecoveryCopies::Cause cause = RecoveryCopies::Cause::saveFailed) {
        fs::create_directories(saved.folder());
        saved.info().name = name;
        saved.info().duration = 10;
        EXPECT_TRUE(saved.save());
        ProjectInfo edited = saved.info();
        edited.settings.aspect = AspectRatio::square;
        RecoveryCopies::markCause(edited, cause);
        EXPECT_TRUE(copies.write(saved, *edited.encodeFile()));
    }
    RootView::Sheets sheets() const { return {{}, {}, copies, {}}; }
    AspectRatio aspectOnDisk() const {
        return ProjectInfo::decodeFile(*readWholeFile(saved.infoURL()))->settings.aspect;
    }
};

AspectRatio heldAspect(RootView& view) {
    EXPECT_NE(view.holder().held(), nullptr);
    return view.holder().held() ? view.holder().held()->project().info().settings.aspect : AspectRatio::wide;
}

// The question says why the edits were not saved: a save that failed, or another program's
// change of the reel's file that the user had not chosen about when the reel closed.
TEST_F(RootViewTest, TheRecoveryQuestionNamesWhyTheEditsWereKept) {
    const struct {
        const char* name;
        RecoveryCopies::Cause cause;
        const char* text;
    } cases[] = {
        {"a failed save", RecoveryCopies::Cause::saveFailed,
         "Lumivid couldn’t save your last edits to “Onboarding”. It kept a copy."},
        {"another program's change", RecoveryCopies::Cause::outsideChange,
         "Another program changed “Onboarding” while you had edits that weren’t saved, and the reel closed before "
         "you chose which to keep. Lumivid kept your edits as a copy; the reel has the other program’s change."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReelWithUnsavedEdits unsaved("Onboarding", c.cause);
        auto view = makeView(unsaved.sheets());
        shell.navigation().setOpenProject(unsaved.saved);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->recoveryAlert() != nullptr; }));
        EXPECT_EQ(view->recoveryAlert()->text(), QString::fromUtf8(c.text));
        view->recoveryAlert()->secondaryButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->editorView() != nullptr; }));
        shell.navigation().setOpenProject(std::nullopt);
        settle();
    }
}

TEST_F(RootViewTest, AReelWithUnsavedEditsAsksBeforeItsEditorIsMade) {
    const struct {
        const char* name;
        bool recover;
        bool saveFails;
        AspectRatio opensWith;
        AspectRatio onDisk;
        bool copyStays;
    } cases[] = {
        {"Recover", true, false, AspectRatio::square, AspectRatio::square, false},
        {"Recover, and the save fails", true, true, AspectRatio::square, AspectRatio::wide, true},
        {"Discard", false, false, AspectRatio::wide, AspectRatio::wide, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReelWithUnsavedEdits unsaved;
        auto view = makeView(unsaved.sheets());
        shell.navigation().setOpenProject(unsaved.saved);
        EXPECT_EQ(view->editorView(), nullptr);
        EXPECT_EQ(view->holder().held(), nullptr) << "no editor before the answer";
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->recoveryAlert() != nullptr; }));
        AlertView* alert = view->recoveryAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), QStringLiteral("Recover unsaved edits?"));
        EXPECT_EQ(alert->text(), QStringLiteral("Lumivid couldn’t save your last edits to “Onboarding”. It kept a copy."));
        ASSERT_NE(alert->secondaryButton(), nullptr);
        EXPECT_EQ(alert->okButton()->text(), QStringLiteral("Recover"));
        EXPECT_EQ(alert->secondaryButton()->text(), QStringLiteral("Discard"));
        QTest::keyClick(alert, Qt::Key_Escape);
        EXPECT_EQ(view->recoveryAlert(), alert) << "Esc chooses neither";

        if (c.saveFails) {
            // A folder in the project file's place cannot be replaced.
            fs::remove(unsaved.saved.infoURL());
            fs::create_directories(unsaved.saved.infoURL() / "inside");
        }
        (c.recover ? alert->okButton() : alert->secondaryButton())->click();
        EXPECT_EQ(view->recoveryAlert(), nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->editorView() != nullptr; }));
        EXPECT_EQ(heldAspect(*view), c.opensWith);
        if (!c.saveFails) {
            EXPECT_EQ(unsaved.aspectOnDisk(), c.onDisk);
        }
        EXPECT_EQ(unsaved.copies.find(unsaved.saved).has_value(), c.copyStays);

        shell.navigation().setOpenProject(std::nullopt);
        settle();
    }
}

TEST_F(RootViewTest, AGarbledCopyOffersNothingAndGoes) {
    ReelWithUnsavedEdits unsaved;
    ASSERT_TRUE(unsaved.copies.write(unsaved.saved, "{\"name\": "));
    auto view = makeView(unsaved.sheets());
    shell.navigation().setOpenProject(unsaved.saved);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->editorView() != nullptr; }));
    EXPECT_EQ(view->recoveryAlert(), nullptr);
    EXPECT_EQ(heldAspect(*view), AspectRatio::wide);
    EXPECT_FALSE(unsaved.copies.find(unsaved.saved).has_value());
}

// The question waits for the reel: going elsewhere while it is asked leaves the copy for the next
// open, and a reel open before its window asks once the window shows.
TEST_F(RootViewTest, TheQuestionWaitsWhileTheUserIsElsewhere) {
    ReelWithUnsavedEdits unsaved;
    auto view = makeView(unsaved.sheets());
    shell.navigation().setOpenProject(unsaved.saved);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->recoveryAlert() != nullptr; }));
    shell.navigation().setOpenProject(unsaved.saved);  // the same reel again: still asking
    ASSERT_NE(view->recoveryAlert(), nullptr);

    shell.navigation().setOpenProject(reel("/reels/b", "B"));
    EXPECT_EQ(view->recoveryAlert(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->editorView() != nullptr; }));
    EXPECT_EQ(log, QStringList{"open B"});
    EXPECT_TRUE(unsaved.copies.find(unsaved.saved).has_value());

    shell.navigation().setOpenProject(unsaved.saved);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->recoveryAlert() != nullptr; }));
    EXPECT_EQ(log, QStringList{"open B"}) << "B stays until the answer";
    view.reset();
    EXPECT_TRUE(unsaved.copies.find(unsaved.saved).has_value());

    auto again = makeView(unsaved.sheets());
    EXPECT_EQ(again->editorView(), nullptr) << "held back for the question";
    again->presentSheets();
    EXPECT_TRUE(QTest::qWaitFor([&] { return again->recoveryAlert() != nullptr; }));
    AlertView* alert = again->recoveryAlert();
    ASSERT_NE(alert, nullptr);
    alert->okButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return again->editorView() != nullptr; }));
    EXPECT_EQ(heldAspect(*again), AspectRatio::square);
}

// Holds the reading of the copies until the test lets it run, in any order.
class HeldWork {
public:
    RecoveryOffer::Work work() {
        return [this](RecoveryOffer::Job job) { jobs_.push_back(std::move(job)); };
    }
    std::size_t waiting() const { return jobs_.size(); }
    // Runs the job at `index` (0: the oldest waiting) and hands its result to the main thread.
    void release(std::size_t index = 0) {
        RecoveryOffer::Job job = std::move(jobs_.at(index));
        jobs_.erase(jobs_.begin() + std::ptrdiff_t(index));
        if (RecoveryOffer::Delivery delivery = job()) delivery();
    }
    void releaseNewest() { release(jobs_.size() - 1); }

private:
    std::vector<RecoveryOffer::Job> jobs_;
};

// A copy kept beside its reel (no folder of copies took it) is offered as any other: the
// application's copies are the library's, whose scan tells them of it, so opening the reel asks.
TEST_F(RootViewTest, ACopyBesideAReelIsOfferedOnceTheLibrarySawIt) {
    const Project saved = shell.writeReel("2026-12-14", "Onboarding");
    ProjectInfo edited = saved.info();
    edited.settings.aspect = AspectRatio::square;
    const fs::path beside = RecoveryCopies::besideFile(saved.folder());
    test::writeFile(beside, *edited.encodeFile());
    const RecoveryCopies copies = RecoveryOffer::applicationCopies(shell.library());
    ASSERT_TRUE(copies.listed());
    EXPECT_EQ(copies.known(saved), std::optional(false)) << "not before the library's scan";
    shell.library().scans().reload();
    EXPECT_EQ(copies.known(saved), std::optional(true));

    HeldWork held;
    auto view = makeView({{}, {}, copies, held.work()});
    shell.navigation().setOpenProject(saved);
    EXPECT_EQ(view->holder().held(), nullptr) << "the copy is read first";
    ASSERT_EQ(held.waiting(), 1u);
    held.release();
    ASSERT_NE(view->recoveryAlert(), nullptr);
    view->recoveryAlert()->okButton()->click();
    ASSERT_EQ(held.waiting(), 1u);
    held.release();
    ASSERT_NE(view->editorView(), nullptr);
    EXPECT_EQ(heldAspect(*view), AspectRatio::square);
    EXPECT_EQ(ProjectInfo::decodeFile(*readWholeFile(saved.infoURL()))->settings.aspect, AspectRatio::square);
    EXPECT_FALSE(fs::exists(beside)) << "the copy goes once its edits are saved";
    shell.navigation().setOpenProject(std::nullopt);
    settle();
}

void writeCopy(const RecoveryCopies& copies, const Project& project) {
    ProjectInfo edited = project.info();
    edited.settings.aspect = AspectRatio::square;
    EXPECT_TRUE(copies.write(project, *edited.encodeFile()));
}

// Which reels have a copy is known in memory once the copies' folder was listed, kept true as
// copies come and go: a reel without one opens at once. Any other open reads the copy off the
// main thread, and nothing new shows until it is read.
TEST_F(RootViewTest, AReelOpensAtOnceOrOnceItsCopyWasReadOffTheMainThread) {
    enum class Later { nothing, written, discarded };
    const struct {
        const char* name;
        bool copyAtStart;
        Later later;
        bool listed;
    } cases[] = {
        {"a copy", true, Later::nothing, true},
        {"no copy", false, Later::nothing, true},
        {"a copy discarded after the listing", true, Later::discarded, true},
        {"a copy written after the listing", false, Later::written, true},
        {"a copy, opened before the listing ends", true, Later::nothing, false},
        {"no copy, opened before the listing ends", false, Later::nothing, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const RecoveryCopies copies({dir / "recovery"}, RecoveryCopies::Beside::never);
        const Project a = reel("/reels/a", "A");
        if (c.copyAtStart) writeCopy(copies, a);
        HeldWork held;
        auto view = makeView({{}, {}, copies, held.work()});
        ASSERT_EQ(held.waiting(), 1u) << "the listing";
        if (c.listed) held.release();
        if (c.later == Later::written) writeCopy(copies, a);
        if (c.later == Later::discarded) copies.discard(a);
        const bool hasCopy = (c.copyAtStart && c.later != Later::discarded) || c.later == Later::written;

        shell.navigation().setOpenProject(a);
        if (c.listed && !hasCopy) {
            EXPECT_NE(view->editorView(), nullptr) << "opened at once";
            EXPECT_EQ(held.waiting(), 0u) << "nothing read";
        } else {
            EXPECT_EQ(view->holder().held(), nullptr);
            EXPECT_EQ(view->recoveryAlert(), nullptr);
            EXPECT_TRUE(view->libraryView()->isVisible()) << "nothing new while the copy is read";
            held.releaseNewest();
        }
        EXPECT_EQ(view->recoveryAlert() != nullptr, hasCopy);
        EXPECT_EQ(view->editorView() != nullptr, !hasCopy);
        shell.navigation().setOpenProject(std::nullopt);
        settle();
        log.clear();
    }
}

// The answer's saving or dropping is done off the main thread as well, and the reel opens once
// it is done; a user gone elsewhere meanwhile keeps the answer but not the open reel.
TEST_F(RootViewTest, TheAnswerIsCarriedOutOffTheMainThreadBeforeTheReelOpens) {
    const struct {
        const char* name;
        bool recover;
        bool goesElsewhere;
        AspectRatio onDisk;
    } cases[] = {
        {"Recover", true, false, AspectRatio::square},
        {"Discard", false, false, AspectRatio::wide},
        {"Recover, then back to the library", true, true, AspectRatio::square},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReelWithUnsavedEdits unsaved;
        HeldWork held;
        auto view = makeView({{}, {}, unsaved.copies, held.work()});
        held.release();  // the listing
        shell.navigation().setOpenProject(unsaved.saved);
        held.release();  // the reading
        ASSERT_NE(view->recoveryAlert(), nullptr);
        (c.recover ? view->recoveryAlert()->okButton() : view->recoveryAlert()->secondaryButton())->click();
        EXPECT_EQ(view->holder().held(), nullptr);
        EXPECT_EQ(unsaved.aspectOnDisk(), AspectRatio::wide) << "nothing written on the main thread";
        EXPECT_TRUE(unsaved.copies.find(unsaved.saved).has_value());
        if (c.goesElsewhere) shell.navigation().setOpenProject(std::nullopt);

        ASSERT_EQ(held.waiting(), 1u);
        held.release();
        EXPECT_EQ(view->editorView() != nullptr, !c.goesElsewhere);
        EXPECT_EQ(unsaved.aspectOnDisk(), c.onDisk);
        EXPECT_FALSE(unsaved.copies.find(unsaved.saved).has_value());
        shell.navigation().setOpenProject(std::nullopt);
        settle();
    }
}

// Whatever the order the copies are read in, the question (or the reel) is the last one asked
// for; a window gone meanwhile gets nothing, and every copy not answered for stays.
TEST_F(RootViewTest, TheNewestOpenWinsAndAGoneWindowGetsNothing) {
    enum class Then { reelWithCopy, reelWithoutCopy, library, windowCloses };
    const struct {
        const char* name;
        Then then;
        bool newestReadFirst;
        QStringList log;
    } cases[] = {
        {"B with a copy, A's read first", Then::reelWithCopy, false, {}},
        {"B with a copy, B's read first", Then::reelWithCopy, true, {}},
        {"B without a copy", Then::reelWithoutCopy, false, {"open B"}},
        {"back to the library", Then::library, false, {}},
        {"the window closes", Then::windowCloses, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const RecoveryCopies copies({dir / "recovery"}, RecoveryCopies::Beside::never);
        const Project a = reel("/reels/a", "A");
        const Project b = reel("/reels/b", "B");
        writeCopy(copies, a);
        if (c.then == Then::reelWithCopy) writeCopy(copies, b);
        HeldWork held;
        auto view = makeView({{}, {}, copies, held.work()});
        held.release();  // the listing

        shell.navigation().setOpenProject(a);
        switch (c.then) {
            case Then::reelWithCopy:
            case Then::reelWithoutCopy: shell.navigation().setOpenProject(b); break;
            case Then::library: shell.navigation().setOpenProject(std::nullopt); break;
            case Then::windowCloses: view.reset(); break;
        }
        while (held.waiting() > 0) {
            c.newestReadFirst ? held.releaseNewest() : held.release();
        }

        EXPECT_EQ(log, c.log);
        if (view) {
            AlertView* alert = view->recoveryAlert();
            EXPECT_EQ(alert != nullptr, c.then == Then::reelWithCopy);
            if (alert) {
                EXPECT_TRUE(alert->text().contains(QStringLiteral("“B”"))) << alert->text().toStdString();
            }
            EXPECT_EQ(view->libraryView()->isVisible(), c.then != Then::reelWithoutCopy);
        }
        EXPECT_TRUE(copies.find(a).has_value());
        view.reset();
        shell.navigation().setOpenProject(std::nullopt);
        log.clear();
    }
}

}  // namespace
}  // namespace lumivid
