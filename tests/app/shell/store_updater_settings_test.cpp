#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/settings/settings_store.h"
#include "app/shell/store_updater_settings.h"
#include "pivora/updater.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

namespace fs = std::filesystem;

// The updater reads its choice from the application's settings store and writes it there: the
// store's listeners hear of it, and the store alone writes the file.
TEST(StoreUpdaterSettings, TheUpdatersChoiceGoesThroughTheStore) {
    const struct {
        const char* stored;  // the settings file's line; empty: none
        bool downloads;      // as the updater reads it
    } cases[] = {
        {"", true},
        {"PivoraAutoUpdate=false", false},
        {"PivoraAutoUpdate=true", true},
        {"PivoraAutoUpdate=0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const test::TempDir dir;
        const fs::path file = dir / "Lumivid.conf";
        test::writeFile(file, std::string("[General]\n") + c.stored + "\n");
        SettingsStore store(QString::fromStdString(file.string()));
        pivora::UpdaterSetup setup;
        setup.appInfo.name = QStringLiteral("Lumivid");
        setup.appInfo.version = QStringLiteral("2.3");
        setup.cacheFolder = QString::fromStdString((dir / "cache").string());
        setup.store = std::make_shared<StoreUpdaterSettings>(store);
        pivora::Updater updater(std::move(setup));
        EXPECT_EQ(updater.automaticallyDownloads(), c.downloads);

        QSignalSpy changes(&store, &SettingsStore::changed);
        updater.setAutomaticallyDownloads(!c.downloads);
        ASSERT_EQ(changes.count(), 1);
        EXPECT_EQ(changes.first().first().toString(), QStringLiteral("PivoraAutoUpdate"));
        EXPECT_EQ(store.value(BoolSetting{"PivoraAutoUpdate", c.downloads}), !c.downloads);
        store.flush();
        const std::string line = std::string("\nPivoraAutoUpdate=") + (c.downloads ? "false" : "true") + "\n";
        EXPECT_NE(test::readFile(file).find(line), std::string::npos) << test::readFile(file);
    }
}

}  // namespace
}  // namespace lumivid
