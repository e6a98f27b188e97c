#pragma once

// What the library's tests share: a library folder in a temporary place with fake desktop
// services, reel folders written by hand or with real movies, and a way to wait for the
// library's background work.

#include <gtest/gtest.h>
#include <QApplication>
#include <QDeadlineTimer>
#include <QSettings>
#include <QThread>
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/library/library_view.h"
#include "app/library/reel_grid.h"
#include "app/library_model/library.h"
#include "app/library_model/reel_list.h"
#include "app/library_model/reel_pictures.h"
#include "app/library_model/screen_access_model.h"
#include "app/polish/toaster.h"
#include "app/settings/settings_store.h"
#include "core/common/thread_handover.h"
#include "core/model/project.h"
#include "core/model/project_info.h"
#include "platform/desktop/fake_file_manager.h"
#include "platform/desktop/fake_trash.h"
#include "platform/screen/fake_screen_access.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace lumivid::test {

namespace fs = std::filesystem;


// Renames `reel` on the library's threads and waits for the answer the list takes; an error of
// its own when none came.
inline Result<std::optional<Project>> renameAndWait(Library& library, const Project& reel, const QString& name) {
    std::optional<Result<std::optional<Project>>> answer;
    library.saves().rename(reel, name, [&answer](Result<std::optional<Project>> renamed) { answer = std::move(renamed); });
    if (!waitUntil([&answer] { return answer.has_value(); })) {
        return Error(ErrorDomain::platform, "The rename never answered.");
    }
    return std::move(*answer);
}

// Moves `reel` to the Trash on the library's threads and waits for the answer the list takes;
// an error of its own when none came.
inline Result<ReelTrash::Trashed> trashAndWait(Library& library, const Project& reel) {
    std::optional<Result<ReelTrash::Trashed>> answer;
    library.trash().moveToTrash(reel, [&answer](Result<ReelTrash::Trashed> trashed) { answer = std::move(trashed); });
    if (!waitUntil([&answer] { return answer.has_value(); })) {
        return Error(ErrorDomain::platform, "The Trash never answered.");
    }
    return std::move(*answer);
}

// Puts a trashed reel back on the library's threads and waits for the answer; an error of its
// own when none came.
inline Status restoreAndWait(Library& library, const ReelTrash::Trashed& trashed) {
    std::optional<Status> answer;
    library.trash().restore(trashed, [&answer](Status restored) { answer = std::move(restored); });
    if (!waitUntil([&answer] { return answer.has_value(); })) {
        return Error(ErrorDomain::platform, "The Trash never answered.");
    }
    return std::move(*answer);
}

// Whether the Trash has answered every move and putting back asked of it, and the rescans
// those asked for are shown.
inline bool trashSettled(Library& library) {
    return library.trash().pending() == 0 && !library.scans().isLoading();
}

// Keeps every thread of the library's pool busy until release() (or the holder's end), as a
// disk that does not answer holds them: work the library hands its threads meanwhile waits.
class HeldLibraryThreads {
public:
    explicit HeldLibraryThreads(Library& library) : pool_(library.threads()), gate_(std::make_shared<Gate>()) {
        const int threads = pool_.maxThreadCount();
        for (int i = 0; i < threads; ++i) {
            // Through the hand-over the thread sanitizer can follow, as the library's own work.
            startOnPool(pool_, [gate = gate_] {
                std::unique_lock lock(gate->mutex);
                ++gate->holding;
                gate->changed.notify_all();
                // Bounded, so a failing test ends rather than holding the pool for good.
                gate->changed.wait_for(lock, std::chrono::minutes(3), [&] { return gate->released; });
            });
        }
        std::unique_lock lock(gate_->mutex);
        held_ = gate_->changed.wait_for(lock, std::chrono::minutes(3), [&] { return gate_->holding == threads; });
    }
    ~HeldLibraryThreads() { release(); }
    HeldLibraryThreads(const HeldLibraryThreads&) = delete;
    HeldLibraryThreads& operator=(const HeldLibraryThreads&) = delete;

    // Every thread was taken.
    bool held() const { return held_; }
    void release() {
        const std::lock_guard lock(gate_->mutex);
        gate_->released = true;
        gate_->changed.notify_all();
    }

private:
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        int holding = 0;
        bool released = false;
    };
    QThreadPool& pool_;
    std::shared_ptr<Gate> gate_;
    bool held_ = false;
};

// Sets an environment variable (none: unsets it) for the life of the object, then puts back what
// was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Settings of this process only, in `folder`: test programs that run side by side would
// otherwise share one settings file. A store finds its file anew at each read and write, so the
// stores the test holds follow.
inline void privateSettings(const fs::path& folder) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(folder.string()));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(folder.string()));
}

inline std::chrono::system_clock::time_point at(const QDateTime& time) {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(time.toMSecsSinceEpoch()));
}

inline ProjectInfo reelInfo(const std::string& name, std::chrono::system_clock::time_point created,
                            double duration = 10) {
    ProjectInfo info;
    info.name = name;
    info.created = created;
    info.duration = duration;
    info.width = 320;
    info.height = 180;
    return info;
}

// A reel saved as the editor saves it: written (on its writer thread), then taken by the list.
inline Status saveAsTheEditorDoes(Library& library, const Project& project) {
    Status saved = ReelSaves::writeReel(project);
    if (saved) library.saves().takeSaved(project);
    return saved;
}

// A reel folder as the scan sees it: raw.mov (any bytes unless a movie is wanted) and a valid
// project file.
inline Project writeReel(const fs::path& folder, const ProjectInfo& info, const std::string& movieBytes = "movie") {
    fs::create_directories(folder);
    writeFile(folder / "raw.mov", movieBytes);
    const Project project(folder, info);
    EXPECT_TRUE(project.save());
    return project;
}

// A library in a fresh folder (LUMIVID_LIBRARY_DIR points there) with settings of its own, fake
// desktop services and a thumbnail cache of its own; `services` changes what else is wanted
// (the pictures' budgets).
class LibraryHarness {
public:
    explicit LibraryHarness(const std::function<void(LibraryServices&)>& adjust = {})
        : root_(dir_.path() / "library"),
          env_("LUMIVID_LIBRARY_DIR", root_.string()),
          access_(std::make_shared<FakeScreenAccess>()),
          trash_(std::make_shared<FakeTrash>(dir_.path() / "trash")),
          files_(std::make_shared<FakeFileManager>()) {
        privateSettings(dir_.path() / "config");
        LibraryServices services;
        services.screenAccess = access_;
        services.trash = trash_;
        services.fileManager = files_;
        services.thumbnailCache = dir_.path() / "cache";
        services.settings = &store_;
        if (adjust) {
            adjust(services);
        }
        services_ = services;
        library_ = std::make_unique<Library>(services);
        // As the application's.
        library_->pictures().setSmallestCard(ReelGrid::smallestCard());
    }

    // What the test changed in the settings reaches its folder before the folder goes.
    ~LibraryHarness() { store_.flush(); }
    LibraryHarness(const LibraryHarness&) = delete;
    LibraryHarness& operator=(const LibraryHarness&) = delete;

    // The services the library was made with, for a second library over the same folder (the
    // next start of the application).
    const LibraryServices& services() const { return services_; }

    Library& library() { return *library_; }
    // The library's preferences, and the toaster for the views and actions over it: the test's
    // own, as the application's start-up hands in its own.
    SettingsStore& store() { return store_; }
    Toaster& toaster() { return toaster_; }
    const fs::path& root() const { return root_; }
    const fs::path& temp() const { return dir_.path(); }
    FakeScreenAccess& access() { return *access_; }
    FakeTrash& trash() { return *trash_; }
    FakeFileManager& files() { return *files_; }

private:
    TempDir dir_;
    fs::path root_;
    ScopedEnv env_;
    std::shared_ptr<FakeScreenAccess> access_;
    std::shared_ptr<FakeTrash> trash_;
    std::shared_ptr<FakeFileManager> files_;
    SettingsStore store_;
    Toaster toaster_;
    LibraryServices services_;
    std::unique_ptr<Library> library_;
};

// A test of the library window: a library of its own and the window at its usual size, on
// screen, in the American English locale.
class LibraryWindowTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    LibraryView* showWindow() {
        host.resize(1080, 760);
        auto* view = new LibraryView(harness.library(), harness.toaster(), harness.store(), &host);
        view->setGeometry(host.rect());
        host.show();
        return view;
    }

    LibraryHarness harness;
    QWidget host;
};

// A library of every kind of entry the scan meets: a reel at the top, one in a day folder, one
// two levels down (ignored), hidden entries, a damaged reel, Exports with movies and a plain
// file. Returns the names of the good reels, newest first.
inline std::vector<std::string> writeFixtureLibrary(const fs::path& root) {
    using std::chrono::hours;
    const auto base = at(QDateTime(QDate(2024, 5, 10), QTime(9, 0)));
    writeReel(root / "top", reelInfo("Top", base + hours(3)));
    writeReel(root / "2024-05-09" / "10.00.00", reelInfo("In a day", base + hours(1)));
    writeReel(root / "2024-05-08" / "deep" / "10.00.00", reelInfo("Too deep", base + hours(5)));
    writeReel(root / ".hidden", reelInfo("Hidden", base + hours(6)));
    writeReel(root / "2024-05-09" / ".hidden-reel", reelInfo("Hidden in a day", base + hours(7)));
    writeReel(root / "older", reelInfo("Older", base));
    fs::create_directories(root / "2024-05-07" / "damaged");
    writeFile(root / "2024-05-07" / "damaged" / "raw.mov", "not a movie");
    writeFile(root / "2024-05-07" / "damaged" / "project.json", "{ broken");
    fs::create_directories(root / "Exports");
    writeFile(root / "Exports" / "Demo.mp4", "an export");
    writeFile(root / "Exports" / "Other.mp4", "an export");
    writeFile(root / "notes.txt", "a plain file at the top");
    return {"Top", "In a day", "Older"};
}

// Every reel folder under the library (one level of day folders).
inline std::vector<fs::path> reelFolders(const fs::path& root) {
    std::vector<fs::path> out;
    if (!fs::exists(root)) return out;
    for (const auto& day : fs::directory_iterator(root)) {
        if (!day.is_directory()) continue;
        for (const auto& reel : fs::directory_iterator(day.path())) out.push_back(reel.path());
    }
    return out;
}

inline std::vector<std::string> names(const std::vector<Project>& reels) {
    std::vector<std::string> out;
    for (const Project& reel : reels) {
        out.push_back(reel.info().name);
    }
    return out;
}

}  // namespace lumivid::test
