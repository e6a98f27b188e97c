#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSettings>
#include <QVariant>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app_run.h"
#include "support/temp_dir.h"

namespace lumivid::e2e {
namespace {

namespace fs = std::filesystem;

std::string tourOutput(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// The sizes of the windows the tour photographs, as the application makes them: the main
// window at the catalogue's 1440 × 900 and at its smallest, the recording bar's panel, the
// countdown badge's panel, the Settings window; the area picker covers the screen.
constexpr QSize kMainWindow{1440, 900};
constexpr QSize kSmallestMainWindow{1100, 700};
constexpr QSize kRecordingBar{760, 76};
constexpr QSize kCountdown{260, 260};
constexpr QSize kSettings{560, 470};

struct Image {
    std::string name;
    QSize size;
};

// Every image of the tour with the size of its window. The offscreen platform has a screen, so
// the area picker's image is among them.
std::vector<Image> expectedImages() {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    std::vector<Image> images;
    for (const char* name : {"library", "library-scrub", "welcome-1", "welcome-2", "welcome-3", "welcome-4",
                             "welcome-5", "library-nomatch", "library-empty", "library-toast", "permission", "editor",
                             "editor-shot-zoom", "editor-shot-cut", "editor-finetune", "editor-pointer-camera",
                             "editor-speed"}) {
        images.push_back({name, kMainWindow});
    }
    images.push_back({"editor-min", kSmallestMainWindow});
    for (const char* name :
         {"export", "export-vertical", "export-gif", "export-running", "export-done", "export-failed"}) {
        images.push_back({name, kMainWindow});
    }
    images.push_back({"recording-bar", kRecordingBar});
    images.push_back({"recording-bar-area", kRecordingBar});
    images.push_back({"countdown", kCountdown});
    images.push_back({"recording-bar-live", kRecordingBar});
    images.push_back({"recording-bar-paused", kRecordingBar});
    images.push_back({"region-picker", screen});
    for (const char* tab : {"general", "storage", "about"}) {
        images.push_back({std::string("settings-") + tab, kSettings});
        images.push_back({std::string("settings-") + tab + "-dark", kSettings});
    }
    return images;
}

bool isOneColour(const QImage& image) {
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb first = pixels.pixel(0, 0);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        if (std::any_of(row, row + pixels.width(), [first](QRgb p) { return p != first; })) return false;
    }
    return true;
}

// The keys the tour changes as it goes, each seeded with a value of the user's (or left out,
// as a user who never touched it has it): the run must leave every one as it found it.
const std::map<std::string, std::optional<QVariant>>& seededKeys() {
    static const std::map<std::string, std::optional<QVariant>> keys{
        {"panel.look", QVariant(false)},     {"panel.pointer", std::nullopt}, {"panel.camera", QVariant(true)},
        {"panel.speed", std::nullopt},       {"panel.finetune", QVariant(true)}, {"settingsTab", QVariant("about")},
        {"renderPreset", QVariant("square")}, {"welcomeDone", std::nullopt},  {"sawOnboarding", std::nullopt},
    };
    return keys;
}

fs::path settingsFile(const fs::path& configHome) { return configHome / "Lumivid" / "Lumivid.conf"; }

// The tour into a folder of the build, so a person can look at its images; its settings in a
// home of its own.
TEST(SnapshotTour, WritesEveryScreenAndLeavesTheSettingsAsTheyWere) {
    const fs::path out = workFolder() / "snapshots";
    fs::remove_all(out);
    test::TempDir home;
    {
        QSettings seeded(QString::fromStdString(settingsFile(home / "config").string()), QSettings::IniFormat);
        for (const auto& [key, value] : seededKeys()) {
            if (value) seeded.setValue(QString::fromStdString(key), *value);
        }
        seeded.sync();
        ASSERT_EQ(seeded.status(), QSettings::NoError);
    }

    const auto run = runApp({{"LUMIVID_SNAPSHOT_DIR", out.string()},
                             {"XDG_CONFIG_HOME", (home / "config").string()},
                             {"XDG_CACHE_HOME", (home / "cache").string()},
                             {"XDG_DATA_HOME", (home / "data").string()}});
    ASSERT_TRUE(run.finished) << run.errors;
    EXPECT_EQ(run.exitCode, 0) << tourOutput(run.lines) << run.errors;
    ASSERT_FALSE(run.lines.empty()) << run.errors;
    EXPECT_EQ(run.lines.back(), "snapshots done") << tourOutput(run.lines);
    for (const auto& line : run.lines) {
        EXPECT_FALSE(line.starts_with("no window for") || line.starts_with("✗")) << line;
    }

    std::set<std::string> expectedFiles{"library"};
    std::map<std::string, QImage> images;
    for (const Image& expected : expectedImages()) {
        SCOPED_TRACE(expected.name);
        const std::string file = expected.name + ".png";
        expectedFiles.insert(file);
        QImage image;
        ASSERT_TRUE(image.load(QString::fromStdString((out / file).string()), "PNG")) << "missing or unreadable";
        EXPECT_EQ(image.size(), expected.size);
        EXPECT_FALSE(isOneColour(image));
        images[expected.name] = image;
    }
    // The light and dark Settings images show the same window in two looks.
    for (const char* tab : {"general", "storage", "about"}) {
        SCOPED_TRACE(tab);
        const QImage& light = images[std::string("settings-") + tab];
        const QImage& dark = images[std::string("settings-") + tab + "-dark"];
        EXPECT_EQ(light.size(), dark.size());
        EXPECT_NE(light, dark);
    }
    // Nothing else in the folder: no half-written image, no temporary file.
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(out)) found.insert(entry.path().filename().string());
    EXPECT_EQ(found, expectedFiles);

    QSettings after(QString::fromStdString(settingsFile(home / "config").string()), QSettings::IniFormat);
    for (const auto& [key, value] : seededKeys()) {
        SCOPED_TRACE(key);
        const QString name = QString::fromStdString(key);
        ASSERT_EQ(after.contains(name), value.has_value());
        if (value) {
            EXPECT_EQ(after.value(name).toString(), value->toString());
        }
    }
}

// A tour whose library cannot be made has no reel to open: it says so and fails, even when
// told to stay; the images it could not write are said, and it goes on until then.
TEST(SnapshotTour, WithoutAnEditorItSaysSoAndFailsEvenWhenToldToStay) {
    test::TempDir home;
    const fs::path notAFolder = home / "a-file";
    test::writeFile(notAFolder, "not a folder");

    const auto run = runApp({{"LUMIVID_SNAPSHOT_DIR", notAFolder.string()},
                             {"LUMIVID_SNAPSHOT_STAY", ""},
                             {"XDG_CONFIG_HOME", (home / "config").string()},
                             {"XDG_CACHE_HOME", (home / "cache").string()},
                             {"XDG_DATA_HOME", (home / "data").string()}});
    ASSERT_TRUE(run.finished) << run.errors;
    EXPECT_EQ(run.exitCode, 1) << tourOutput(run.lines) << run.errors;
    ASSERT_FALSE(run.lines.empty()) << run.errors;
    EXPECT_EQ(run.lines.back(), "no editor") << tourOutput(run.lines);
    const auto said = [&](const std::string& start) {
        return std::any_of(run.lines.begin(), run.lines.end(), [&](const auto& line) { return line.starts_with(start); });
    };
    EXPECT_TRUE(said("✗ could not write")) << tourOutput(run.lines);
    EXPECT_FALSE(said("snapshots done"));
    EXPECT_EQ(test::readFile(notAFolder), "not a folder");
}

}  // namespace
}  // namespace lumivid::e2e
