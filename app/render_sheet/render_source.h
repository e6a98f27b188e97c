#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include <QImage>
#include <QString>

#include "app/render_model/export_folder_check.h"
#include "core/common/error.h"
#include "core/composition/time_map.h"
#include "core/model/project.h"
#include "core/model/project_settings.h"
#include "core/model/rendered_movie.h"

namespace lumivid {

class DesktopHandlers;
class FileChooser;
class FileManager;
class Library;
class RenderRuns;
class SettingsStore;
class Toaster;

// What the Render sheet renders, as whoever opens it holds it: the reel, the edit as it stands
// (saved or not), the desktop picture for a desktop backdrop, and the time map of that edit.
struct RenderSource {
    Project project;
    ProjectSettings settings;
    std::optional<QImage> wallpaper;
    TimeMap map;
    // Told of each movie a render of this reel finished (see RenderJob::Request::rendered).
    std::function<bool(const RenderedMovie&)> rendered = {};

    // The reel with its own saved settings; the desktop picture is read only when the backdrop
    // shows it.
    static RenderSource saved(const Project& project);
};

// What the sheet asks of the desktop; tests hand in fakes.
struct RenderSheetServices {
    // "Show in Files".
    std::shared_ptr<FileManager> fileManager;
    // Which kinds of file the desktop has a program for: "Show in Files" and "Open" are offered
    // only where one is there, and say why not elsewhere. None offers both everywhere.
    std::shared_ptr<DesktopHandlers> handlers;
    // Opens a file in its default application; the outcome comes later, on the event loop,
    // and not after the sheet has gone.
    std::function<void(const std::filesystem::path&, std::function<void(Status)>)> openFile;
    // The desktop's file chooser, which "Change…" asks for a folder; its portal's when null.
    std::shared_ptr<FileChooser> fileChooser;
    // Where renders run, which outlives the sheet (the application's, from its start-up);
    // required.
    RenderRuns* runs = nullptr;
    // How full the export folder's disk is; the file system's answer when empty.
    ExportFolderCheck::FreeBytes freeBytes;
    // Where the chosen preset, its options and the export folder are read and kept; required.
    SettingsStore* settings = nullptr;
    // The window's toaster, which tells why a folder chosen for the renders was refused;
    // required.
    Toaster* toaster = nullptr;

    // The desktop's own: the desktop's opener and file chooser, `library`'s file manager (none
    // without a library: the sheet then offers no "Show in Files"), with `settings` and the
    // window's `toaster`.
    static RenderSheetServices platform(Library* library, SettingsStore& settings, Toaster& toaster);
};

}  // namespace lumivid
