#include "app/render_sheet/render_source.h"

#include <QDesktopServices>
#include <QUrl>

#include "app/library/library.h"
#include "app/render_sheet/path_text.h"
#include "app/theme/file_chooser.h"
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
    services.chooseFolder = [](QWidget* parent, const QString& start, std::function<void(const QString&)> chosen) {
        FileChoice choice;
        choice.kind = FileChoice::Kind::folder;
        choice.title = QStringLiteral("Choose the export folder");
        choice.folder = start;
        chooseFile(choice, parent, std::move(chosen));
    };
    return services;
}

}  // namespace lumivid
