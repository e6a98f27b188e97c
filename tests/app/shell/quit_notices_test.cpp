#include <gtest/gtest.h>

#include <QColor>
#include <QStringList>

#include "app/polish/manual_clock.h"
#include "app/polish/toaster.h"
#include "app/settings/settings_store.h"
#include "app/shell/quit_notices.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <vector>

namespace lumivid {
namespace {

// One run of the application as far as its toasts go: a toaster on a clock the test moves, and
// the settings file every run shares.
struct OneRun {
    explicit OneRun(const QString& settingsFile, std::vector<std::filesystem::path> copyFolders = {})
        : store(settingsFile), notices(toaster, store, std::move(copyFolders)) {}

    // The texts shown from now on, each until it hides by itself.
    QStringList shownUntilQuiet() {
        QStringList shown;
        while (toaster.current()) {
            shown << toaster.current()->text;
            clock.advance(Toaster::hideDelayWithActionMs);
        }
        return shown;
    }

    ManualClock clock;
    Toaster toaster{clock};
    SettingsStore store;
    QuitNotices notices;
};

TEST(QuitNotices, WhatIsToldWhileQuittingShowsAtTheNextStartOnce) {
    const struct {
        const char* what;
        QStringList beforeQuit;
        QStringList whileQuitting;
    } cases[] = {
        {"nothing told", {}, {}},
        {"told before quitting: seen then", {"Renamed to “Demo”"}, {}},
        {"told while quitting",
         {},
         {"The recording couldn’t be saved completely: No space left on device",
          "The pointer and clicks of this recording couldn’t be saved."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const QString file = QString::fromStdString((dir / "Lumivid.conf").string());
        const QColor warn(255, 159, 10);
        {
            OneRun first(file);
            first.notices.showKept();
            for (const QString& text : c.beforeQuit) first.toaster.show(text, "pencil", warn);
            first.notices.keep();
            for (const QString& text : c.whileQuitting) first.toaster.show(text, "exclamationmark.triangle.fill", warn);
        }
        OneRun next(file);
        next.notices.showKept();
        ASSERT_EQ(next.toaster.current().has_value(), !c.whileQuitting.isEmpty());
        if (next.toaster.current()) {
            EXPECT_EQ(next.toaster.current()->symbol, "exclamationmark.triangle.fill");
            EXPECT_EQ(next.toaster.current()->tint, warn);
        }
        EXPECT_EQ(next.shownUntilQuiet(), c.whileQuitting) << "one after the other, in order";

        next.store.flush();  // as its quit does
        OneRun third(file);
        third.notices.showKept();
        EXPECT_FALSE(third.toaster.current()) << "shown once";
    }
}

// A toast of the new run that comes first is not swept away: the kept ones wait for it.
TEST(QuitNotices, KeptNoticesWaitForAToastAlreadyShowing) {
    test::TempDir dir;
    const QString file = QString::fromStdString((dir / "Lumivid.conf").string());
    {
        OneRun first(file);
        first.notices.keep();
        first.toaster.show("The recording stopped early: the display went away", "exclamationmark.triangle.fill",
                           Qt::red);
    }
    OneRun next(file);
    next.toaster.show("Settings can’t be saved", "exclamationmark.triangle.fill", Qt::red);
    next.notices.showKept();
    EXPECT_EQ(next.shownUntilQuiet(),
              (QStringList{"Settings can’t be saved", "The recording stopped early: the display went away"}));
}

// A toast about a recovery copy, told while quitting, shows at the next start even when the
// settings file took nothing (a full disk): it was kept beside the copy too, and is found there.
// It shows while that copy is there; with the copy gone (a logout clears one kept in memory),
// the words it was given for that show instead, or nothing. Each text shows once. A copy kept in
// the reel's own folder, where the next start does not look, gets no notice file beside it.
TEST(QuitNotices, ANoticeAboutACopyIsKeptBesideItAndTrueWhenItShows) {
    const struct {
        const char* what;
        bool settingsTakeIt;
        bool copyStays;
        bool hasWordsForGone;
        QStringList shown;
        bool inTheReel = false;
    } cases[] = {
        {"settings take it, copy there", true, true, true, {"Kept as a recovery copy"}},
        {"settings take nothing, copy there", false, true, true, {"Kept as a recovery copy"}},
        {"settings take nothing, copy cleared at logout", false, false, true, {"Cleared at logout: lost"}},
        {"settings take it, copy cleared at logout", true, false, true, {"Cleared at logout: lost"}},
        {"copy gone, nothing to say for it", true, false, false, {}},
        {"settings take it, copy in the reel's folder", true, true, true, {"Kept as a recovery copy"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        test::writeFile(dir / "a file", "");
        // Under a plain file, the settings can never be written, even by root.
        const std::filesystem::path settings =
            c.settingsTakeIt ? dir / "Lumivid.conf" : dir / "a file" / "Lumivid.conf";
        const QString file = QString::fromStdString(settings.string());
        const std::filesystem::path copies = dir / "recovery";
        std::filesystem::create_directories(copies);
        std::filesystem::create_directories(dir / "reel");
        const std::filesystem::path copy =
            c.inTheReel ? dir / "reel" / ".project.recovery.json" : copies / "reel-0123456789abcdef.json";
        test::writeFile(copy, "{}");
        {
            OneRun first(file, {copies});
            first.notices.keep();
            Toaster::Toast toast;
            toast.text = QStringLiteral("Kept as a recovery copy");
            toast.symbol = QStringLiteral("exclamationmark.triangle.fill");
            toast.tint = Qt::red;
            toast.needs = QString::fromStdString(copy.string());
            if (c.hasWordsForGone) toast.withoutIt = QStringLiteral("Cleared at logout: lost");
            first.toaster.show(std::move(toast));
            first.store.flush();
        }
        EXPECT_EQ(std::filesystem::exists(QuitNotices::noticeFileFor(copy)), !c.inTheReel) << "kept beside the copy";
        if (!c.copyStays) std::filesystem::remove(copy);
        OneRun next(file, {copies});
        next.notices.showKept();
        EXPECT_EQ(next.shownUntilQuiet(), c.shown);
        EXPECT_FALSE(std::filesystem::exists(QuitNotices::noticeFileFor(copy))) << "taken in once";
        if (!c.shown.isEmpty()) {
            next.store.flush();
            OneRun third(file, {copies});
            third.notices.showKept();
            EXPECT_FALSE(third.toaster.current()) << "shown once";
        }
    }
}

}  // namespace
}  // namespace lumivid
