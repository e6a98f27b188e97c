#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <cstdint>
#include <optional>
#include <string>

#include <QImage>

#include "app/editor/editor_pictures.h"
#include "app/editor/editor_work.h"
#include "app/editor/project_file_watch.h"
#include "core/common/error.h"
#include "core/composition/reel_composition.h"
#include "core/model/project.h"
#include "core/model/project_settings.h"
#include "core/playback/player.h"
#include "core/render/frame_renderer.h"

namespace lumivid {

class Clock;
class Library;
class SettingsStore;
class Toaster;

// Everything the editor model talks to. The application hands in the preview player, the
// library, its toaster and settings, the desktop picture and the system clock; tests
// hand in a fake player, a manual clock, fakes for the saving and the pictures, and a runner
// that holds the background work until they release it.
struct EditorServices {
    using PlayerFactory = std::function<std::unique_ptr<Player>()>;
    using CompositionBuild = std::function<Result<ReelComposition>(const Project&, const ProjectSettings&)>;
    // Where a recovery copy went: its file, and whether only memory holds it (the runtime
    // folder, which a logout clears).
    struct KeptCopy {
        std::filesystem::path file;
        bool untilLogout = false;
    };
    using Keep = std::function<Result<KeptCopy>(const Project&)>;
    // `bytes` are the project's info().encodeFile(), made once by the editor: a large reel's
    // record takes a while to encode, and the editor compares them with the file before writing.
    // `expected` tells, at the moment the file is replaced, whether what it holds may be written
    // over (Project::saveEncoded); a save that found otherwise fails with
    // LumividCode::projectChanged, one that found the file being written with projectBusy.
    using Write =
        std::function<Status(const Project&, const std::string& bytes, const Project::Expected& expected)>;
    using Thumbnails = std::function<std::map<int, QImage>(const EditorPictures::ThumbnailBatch&)>;
    using LookPreviews = std::function<std::map<std::string, QImage>(const EditorPictures::LookPreviewRequest&)>;
    using ReadProjectFile = std::function<ProjectFileWatch::FileRead(const Project&)>;

    // The player the model drives, one per model.
    PlayerFactory makePlayer;
    // Runs off the main thread. None: the reel's movies are read once, at the first build, and
    // every later timeline is laid on what was read.
    CompositionBuild buildComposition;
    // Writes the reel's project file. Runs on the editor's writer thread (see saveOffMainThread),
    // so it touches nothing the main thread owns.
    Write save;
    // Keeps the reel's edits apart from its project file, as the reel's recovery copy that the
    // next open offers: where they go as soon as a save fails (a crash or a logout before the
    // next try must not take them), when the save as the editor closes fails, and when the
    // editor closes while the file holds another program's change and the user has not said
    // which to keep. Runs on the writer thread too. None, or one that fails, leaves the edits of
    // an unanswered change to `save` after all.
    Keep keepAside;
    // After a save that worked, on the main thread: the library's list takes the saved reel
    // (and makes its card's thumbnail again when the reel changed).
    std::function<void(const Project&)> saved;
    // The reel's folder was renamed or moved while open, from `from` to the project's folder, on
    // the main thread: the library lists it again.
    std::function<void(const std::filesystem::path& from, const Project&)> moved;
    // Saves go to a writer thread of the model's own; off, they run in place when asked for
    // (tests that look at each save as it happens).
    bool saveOffMainThread = true;
    // Run off the main thread.
    Thumbnails thumbnails = EditorPictures::makeThumbnails;
    LookPreviews lookPreviews = EditorPictures::renderLookPreviews;
    std::shared_ptr<EditorWork> work;
    // Where the editor's presenter shows what the model reports (the model itself shows nothing).
    Toaster* toaster = nullptr;
    // The desktop's alert sound, for a refused command; the presenter's too.
    std::function<void()> beep;
    // Where "defaultZoom" is read, at every use; without one the level is 2.0.
    SettingsStore* settings = nullptr;
    // The desktop picture, read once, off the main thread, with the first composition build.
    WallpaperProvider wallpaper = FrameRenderer::noDesktopPicture;
    // Whether the reel's camera movie is on disk; asked once, off the main thread, with the
    // first composition build, for a reel recorded with the camera.
    std::function<bool(const Project&)> cameraMovieThere = [](const Project& reel) { return reel.cameraAvailable(); };
    // The save's wait, the Look previews' waits and the 60 Hz frame pull.
    Clock* clock = nullptr;
    // How often the reel's project file is looked at for a change another program made (see
    // ProjectFileWatch); 0 never looks. The file as read: its bytes, none when it is missing, or
    // why it is there and cannot be read (a save never writes over such a file);
    // read as background work (EditorJob::projectFile) and by each save just before it writes,
    // off the main thread. None reads the reel's project.json where the watch looks, and nothing
    // where it does not.
    std::int64_t watchIntervalMs = 0;
    ReadProjectFile readProjectFile;

    // The desktop's services, saving into `library`, reading `settings` and telling the user
    // through `toaster`. Made in the editor's target above the model (editor_services.cpp), which
    // links the library: the model itself never names it.
    static EditorServices platform(Library& library, SettingsStore& settings, Toaster& toaster);
};

}  // namespace lumivid
