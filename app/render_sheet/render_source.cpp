#include "app/render_sheet/render_source.h"

#include <QDesktopServices>
#include <QUrl>

#include "app/library/library.h"
#include "app/render_sheet/path_text.h"
#include "core/render/frame_renderer.h"
#include "platform/desktop_picture.h"
#include "platform/file_manager.h"

namespace lumivid {

RenderSource RenderSource::saved(const Project& project) {
    const ProjectSettings& settings = project.info().settings;
    std::optional<QImage> wallpaper;
    if (settings.background == BackgroundKind::wallpaper) {
        wallpaper = FrameRenderer::loadWallpaper(currentDesktopPicture);
    }
    return RenderSource{project, settings, std::move(wallpaper), TimeMap(settings, project.info().duration)};
}

RenderSheetServices RenderSheetServices::platform() {
    RenderSheetServices services;
    services.fileManager = Library::shared().services().fileManager;
    services.openFile = [](const std::filesystem::path& file) -> Status {
        const QUrl url = QUrl::fromLocalFile(pathText(file));
        if (QDesktopServices::openUrl(url)) return success();
        return Error{ErrorDomain::platform, "There is no application to open this file.", url.toString().toStdString()};
    };
    return services;
}

}  // namespace lumivid
