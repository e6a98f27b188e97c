// Files another program may put in place of ours (a project file, the recovery copy, the pointer
// log, the settings) are all read the one way: opened without blocking, taken only when they are
// regular files within their cap. Whatever stands at the name, a reader answers at once that it
// read nothing; none hangs on a FIFO or reads a device without end.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QString>

#include <filesystem>
#include <functional>
#include <string>

#include "app/editor/project_file_watch.h"
#include "app/settings/settings_store.h"
#include "core/model/project.h"
#include "core/model/recording_events.h"
#include "core/model/recovery_copies.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

namespace fs = std::filesystem;

enum class Hostile { fifo, endlessDevice, folder, overTheCap, unreadable };

// Puts `kind` at `path`; false where this machine cannot make it (unreadable as root).
bool place(Hostile kind, const fs::path& path, std::uintmax_t cap) {
    fs::create_directories(path.parent_path());
    switch (kind) {
        case Hostile::fifo: return ::mkfifo(path.c_str(), 0600) == 0;
        case Hostile::endlessDevice: fs::create_symlink("/dev/zero", path); return true;
        case Hostile::folder: fs::create_directory(path); return true;
        case Hostile::overTheCap:
            // Sparse: as large as asked, with nothing written.
            test::writeFile(path, "{");
            fs::resize_file(path, cap + 1);
            return true;
        case Hostile::unreadable:
            test::writeFile(path, "{}");
            fs::permissions(path, fs::perms::none);
            return ::access(path.c_str(), R_OK) != 0;
    }
    return false;
}

TEST(OutsideFileReaders, NothingAtTheNameHangsAReaderOrIsReadPastItsCap) {
    const struct {
        const char* reader;
        std::uintmax_t cap;
        // Puts the file's name under `dir` and reads it; true when the reader read something.
        std::function<bool(const fs::path& dir, const std::function<void(const fs::path&)>& put)> reads;
    } readers[] = {
        {"the project file", Project::kFileLimitBytes,
         [](const fs::path& dir, const auto& put) {
             fs::create_directories(dir / "reel");
             test::writeFile(dir / "reel" / "raw.mov", "");
             put(dir / "reel" / "project.json");
             return Project::load(dir / "reel").ok();
         }},
        {"the editor's watch", Project::kFileLimitBytes,
         [](const fs::path& dir, const auto& put) {
             put(dir / "reel" / "project.json");
             return ProjectFileWatch::readFile((dir / "reel" / "project.json").string()).bytes.has_value();
         }},
        {"the recovery copy", RecoveryCopies::kReadLimitBytes,
         [](const fs::path& dir, const auto& put) {
             const RecoveryCopies copies({dir / "recovery"}, RecoveryCopies::Beside::never);
             const Project reel(dir / "reel", ProjectInfo{});
             put(copies.fileFor(reel));
             return copies.find(reel).has_value();
         }},
        {"the recovery copy beside the reel", Project::kFileLimitBytes,
         [](const fs::path& dir, const auto& put) {
             const RecoveryCopies copies({}, RecoveryCopies::Beside::allowed);
             const Project reel(dir / "reel", ProjectInfo{});
             put(RecoveryCopies::besideFile(reel.folder()));
             return copies.find(reel).has_value();
         }},
        {"the pointer log", 128ull * 1024 * 1024,
         [](const fs::path& dir, const auto& put) {
             put(dir / "reel" / "events.json");
             return RecordingEvents::readFile(dir / "reel" / "events.json", 128ull * 1024 * 1024).ok();
         }},
        {"the settings", SettingsStore::kFileLimitBytes,
         [](const fs::path& dir, const auto& put) {
             put(dir / "settings.conf");
             return SettingsStore::isOpenable(QString::fromStdString((dir / "settings.conf").string()));
         }},
    };
    const struct {
        const char* what;
        Hostile kind;
    } kinds[] = {
        {"a FIFO", Hostile::fifo},
        {"a link to an endless device", Hostile::endlessDevice},
        {"a folder", Hostile::folder},
        {"a file over the cap", Hostile::overTheCap},
        {"an unreadable file", Hostile::unreadable},
    };
    for (const auto& reader : readers) {
        for (const auto& kind : kinds) {
            SCOPED_TRACE(std::string(reader.reader) + ", " + kind.what);
            test::TempDir dir;
            bool placed = true;
            const bool read =
                reader.reads(dir.path(), [&](const fs::path& path) { placed = place(kind.kind, path, reader.cap); });
            if (!placed) continue;  // unreadable files are readable to root
            EXPECT_FALSE(read);
        }
    }
}

}  // namespace
}  // namespace lumivid
