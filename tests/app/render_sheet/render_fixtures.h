#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/render_model/render_job.h"
#include "app/render_sheet/render_source.h"
#include "app/settings/settings_store.h"
#include "core/composition/time_map.h"
#include "core/synthetic/synthetic.h"
#include "library/library_fixtures.h"
#include "support/temp_dir.h"

namespace lumivid::test {

namespace fs = std::filesystem;

// The tests run in several processes at once, and the sheet keeps its choices in
// the application's settings: every process gets settings of its own, made before the first
// use of the settings and removed as the process ends.
struct OwnSettings {
    OwnSettings() : folder(fs::path(LUMIVID_TEST_REEL_DIR) / ("config-" + std::to_string(::getpid()))) {
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    ~OwnSettings() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path folder;
};
inline const OwnSettings ownSettings;

// The reel the tests render: the synthetic recording named "Demo". Its movie takes a while to
// encode, so it is made once in the build folder (the test programs make it first, in a test of
// its own) and every process finds it there; a half-made one is never seen, as it is made under
// another name and renamed into place.
inline const Project& demoReel() {
    static const Project reel = [] {
        const fs::path kept = fs::path(LUMIVID_TEST_REEL_DIR) / "Demo";
        if (auto found = Project::load(kept)) return *found;
        const fs::path making = fs::path(LUMIVID_TEST_REEL_DIR) / ("Demo." + std::to_string(::getpid()));
        auto made =
            Synthetic::makeProject(making, "Demo", Synthetic::Camera::without, std::chrono::system_clock::now());
        if (!made) throw std::runtime_error(made.error().describe());
        std::error_code lost;
        fs::rename(making, kept, lost);
        // Another program may have put its reel in place first; that one is as good.
        if (lost) fs::remove_all(making, lost);
        auto found = Project::load(kept);
        if (!found) throw std::runtime_error(found.error().describe());
        return *found;
    }();
    return reel;
}

// Takes a finished movie as an editor open on the reel does, so the reel every process shares
// keeps its file as it was made.
inline bool takenByTheEditor(const RenderedMovie&) { return true; }

// The reel with `settings` in place of its own.
inline RenderSource sourceWith(const ProjectSettings& settings) {
    return RenderSource{demoReel(), settings, std::nullopt, TimeMap(settings, demoReel().info().duration),
                        takenByTheEditor};
}

// The first `seconds` of the reel: quick to render.
inline ProjectSettings firstSeconds(double seconds) {
    ProjectSettings settings = demoReel().info().settings;
    settings.trimEnd = seconds;
    return settings;
}

// The Render sheet's stored choices in `store` back at their defaults, renders going to `folder`.
inline void resetRenderChoices(SettingsStore& store, const fs::path& folder) {
    store.setValue(SettingsStore::renderPreset, QString::fromLatin1(SettingsStore::renderPreset.fallback));
    store.setValue(SettingsStore::exportShortSide, SettingsStore::exportShortSide.fallback);
    store.setValue(SettingsStore::exportFPS, SettingsStore::exportFPS.fallback);
    store.setValue(SettingsStore::gifWidth, SettingsStore::gifWidth.fallback);
    store.setValue(SettingsStore::exportFolder, QString::fromStdString(folder.string()));
}

// The names of what a folder holds, hidden files included; none for a missing folder.
inline std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Waits until the job's render has ended and been told.
inline bool waitForEnd(const RenderJob& job) {
    return waitUntil([&job] { return !job.isRendering(); });
}

// Waits until the render has really begun drawing.
inline bool waitForProgress(const RenderJob& job) {
    return waitUntil([&job] { return job.progress() > 0.0 || !job.isRendering(); });
}

}  // namespace lumivid::test
