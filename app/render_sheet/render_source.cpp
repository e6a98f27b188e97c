/*
 * Builds the two inputs a Render sheet is made from: the reel with its saved settings, and the
 * desktop services the sheet calls.
 */
#include "app/render_sheet/render_source.h"

#include <QUrl>

#include "app/library_model/library.h"
#include "core/render/frame_renderer.h"
#include "platform/desktop/desktop_opener.h"
#include "platform/desktop/desktop_picture.h"
#include "platform/desktop/file_manager.h"
#include "platform/desktop/freedesktop_file_manager.h"

namespace lumivid {

RenderSource RenderSource::saved(const Project& project) {
    const ProjectSettings& settings = project.info().settings;
    std::optional<QImage> wallpaper;
    // Only a wallpaper backdrop needs the desktop picture; other backdrops leave it empty and skip
    // the read.
    if (settings.background == BackgroundKind::wallpaper) {
        wallpaper = FrameRenderer::loadWallpaper(currentDesktopPicture);
    }
    // The time map comes from the same settings the source carries, with the project's duration.
    return RenderSource{project, settings, std::move(wallpaper), TimeMap(settings, project.info().duration)};
}

RenderSheetServices RenderSheetServices::platform(Library* library, SettingsStore& settings, Toaster& toaster) {
    RenderSheetServices services;
    // Without a library both stay null, so the sheet offers no "Show in Files".
    if (library) {
        services.fileManager = library->services().fileManager;
        services.handlers = library->services().handlers;
    }
    // The sheet's own opener: answers due after the sheet has gone are dropped with it.
    services.openFile = [opener = std::make_shared<DesktopOpener>()](const std::filesystem::path& file,
                                                                     std::function<void(Status)> done) {
        // Each copy of the lambda holds the opener through the shared pointer, so it lives as long
        // as any copy of openFile does.
        opener->open(QUrl::fromEncoded(FreedesktopFileManager::fileUri(file), QUrl::StrictMode), std::move(done));
    };
    services.settings = &settings;
    services.toaster = &toaster;
    return services;
}

}  // namespace lumivid
