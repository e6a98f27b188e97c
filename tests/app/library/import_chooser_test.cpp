// Import asks with the desktop's chooser, never holding the caller in a loop of its own, starting
// in Videos or where the last imported movie came from.

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QSettings>

#include "app/library/reel_actions.h"
#include "app/polish/toaster.h"
#include "app/settings/settings_store.h"
#include "library_fixtures.h"
#include "support/media_tools.h"

namespace lumivid::test {
namespace {

// Lumivid's own chooser, which stands in once the desktop has said it has none of its own (a
// test run has no file-chooser portal), a moment after the call came back.
QFileDialog* openChooser(const QWidget& window) {
    QFileDialog* shown = nullptr;
    waitUntil(
        [&] {
            const QList<QFileDialog*> open = window.findChildren<QFileDialog*>();
            shown = open.isEmpty() ? nullptr : open.back();
            return shown != nullptr;
        },
        std::chrono::seconds(20));
    return shown;
}

// A home of the test's own, so "Videos" is a folder the test made.
class ScopedHome {
public:
    explicit ScopedHome(const fs::path& home) : before_(qgetenv("HOME")) {
        fs::create_directories(home / "Videos");
        qputenv("HOME", QByteArray::fromStdString(home.string()));
    }
    ~ScopedHome() { qputenv("HOME", before_); }
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

private:
    QByteArray before_;
};

TEST(ImportChooser, StartsInVideosOrTheLastFolderAndImportsTheChoice) {
    LibraryHarness harness;
    ScopedHome home(harness.temp() / "home");
    const QString videos = QString::fromStdString((harness.temp() / "home" / "Videos").string());
    const fs::path recordings = harness.temp() / "recordings";
    fs::create_directories(recordings);
    const QString recordingsFolder = QString::fromStdString(recordings.string());

    struct Case {
        const char* what;
        QString remembered;
        QString startsIn;
    };
    const Case cases[] = {
        {"nothing remembered", {}, videos},
        {"the last folder", recordingsFolder, recordingsFolder},
        {"a last folder since removed", QString::fromStdString((harness.temp() / "gone").string()), videos},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness.store().setValue(SettingsStore::importFolder, c.remembered);
        ReelActions actions(harness.library(), harness.toaster(), harness.store());
        QWidget window;
        window.show();
        actions.chooseAndImport(&window);
        // Back at once, the chooser still open: no event loop of its own.
        const QPointer<QFileDialog> chooser = openChooser(window);
        ASSERT_NE(chooser, nullptr);
        EXPECT_TRUE(chooser->isVisible());
        EXPECT_EQ(chooser->windowModality(), Qt::WindowModal);
        EXPECT_FALSE(chooser->testOption(QFileDialog::DontUseNativeDialog)) << "the desktop's chooser is allowed";
        EXPECT_EQ(chooser->directory().absolutePath(), c.startsIn);
        EXPECT_TRUE(chooser->nameFilters().front().startsWith(QStringLiteral("Movies (")));
        chooser->reject();
        EXPECT_EQ(harness.store().value(SettingsStore::importFolder), c.remembered) << "a cancel changes nothing";
    }

    // A movie chosen is imported, and the next chooser starts where it was found.
    const fs::path movie = recordings / "Team demo.mp4";
    ASSERT_TRUE(makeTestMovie(movie, 1.0, 320, 180, 30, false));
    harness.store().setValue(SettingsStore::importFolder, QString());
    ReelActions actions(harness.library(), harness.toaster(), harness.store());
    QWidget window;
    window.show();
    std::optional<Project> opened;
    QObject::connect(&actions, &ReelActions::openRequested, [&](const Project& reel) { opened = reel; });
    actions.chooseAndImport(&window);
    QFileDialog* chooser = openChooser(window);
    ASSERT_NE(chooser, nullptr);
    // As the chooser reports a choice, whichever chooser the desktop gave.
    emit chooser->fileSelected(QString::fromStdString(movie.string()));
    chooser->reject();
    EXPECT_EQ(harness.store().value(SettingsStore::importFolder), recordingsFolder);
    ASSERT_TRUE(waitUntil([&] { return opened.has_value(); })) << "the chosen movie was not imported";
    EXPECT_EQ(opened->info().name, "Team demo");
    EXPECT_EQ(harness.store().value(SettingsStore::importFolder), recordingsFolder);
    harness.toaster().dismiss();
}

}  // namespace
}  // namespace lumivid::test
