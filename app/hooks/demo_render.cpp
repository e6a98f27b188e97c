#include "app/hooks/demo_render.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include <QCoreApplication>
#include <QImage>
#include <QMetaObject>
#include <QThreadPool>

#include "app/hooks/hook_report.h"
#include "app/hooks/render_request.h"
#include "core/export/exporter.h"
#include "core/model/auto_zoom.h"
#include "core/model/project.h"
#include "core/render/frame_renderer.h"
#include "platform/desktop_picture.h"

namespace lumivid {

namespace {

namespace fs = std::filesystem;

// The desktop picture is read only for a backdrop that shows it.
std::optional<QImage> desktopPictureFor(const ProjectSettings& settings) {
    if (settings.background != BackgroundKind::wallpaper) return std::nullopt;
    return FrameRenderer::loadWallpaper(currentDesktopPicture);
}

int fail(const std::string& line) {
    HookReport::print(line);
    return 1;
}

ProjectSettings presentationSettings(ProjectSettings settings, const RenderRequest& request,
                                     std::vector<ZoomSegment> zooms) {
    settings.background = BackgroundKind::gradient;
    settings.gradientIndex = request.gradientIndex;
    settings.padding = 0.06;
    settings.cornerRadius = 16.0;
    settings.shadow = 0.7;
    settings.aspect = request.aspect;
    settings.showCursor = true;
    settings.cursorSize = 1.25;
    settings.clickRipple = true;
    settings.zooms = std::move(zooms);
    settings.showCamera = false;
    return settings;
}

}  // namespace

int DemoRender::render(const std::string& folder, const EnvironmentLookup& environment) {
    const RenderRequest request = RenderRequest::read(folder, environment);
    auto project = Project::load(fs::path(folder));
    if (!project) return fail("✗ no Lumivid project in " + folder);
    // Refused before anything is written: a bad output leaves the reel as it was.
    if (auto usable = request.checkOutput(); !usable) return fail("✗ render failed: " + usable.error().message);

    const RecordingEvents events = project->loadEvents();
    auto zooms = AutoZoom::segments(events.clicks, project->info().duration, request.zoomLevel);
    const std::size_t zoomCount = zooms.size();
    project->info().settings = presentationSettings(project->info().settings, request, std::move(zooms));
    // Not saving only means the editor will not show this look later; the movie is still made.
    (void)project->save();

    ExportOptions options;
    options.format = ExportFormat::mp4;
    options.shortSide = 1080;
    options.fps = 30;
    options.gifWidth = 640;
    options.gifFPS = 15;
    options.aspect = std::nullopt;
    options.fill = request.fill;
    const fs::path output = request.outputPath();
    const ExportCancel cancel;
    const auto exported = Exporter::exportReel(*project, project->info().settings, options, output,
                                               desktopPictureFor(project->info().settings), cancel, {},
                                               [](double) {});
    if (!exported) return fail("✗ render failed: " + exported.error().message);

    std::error_code ignored;
    const fs::path shown = fs::absolute(output, ignored);
    HookReport::print("✓ rendered " + (shown.empty() ? output : shown).string() + " with " +
                      std::to_string(zoomCount) + " zooms");
    return 0;
}

void DemoRender::run(const QString& folder) {
    const std::string path = folder.toStdString();
    QThreadPool::globalInstance()->start([path] {
        const int status = render(path, processEnvironment);
        QMetaObject::invokeMethod(qApp, [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
    });
}

}  // namespace lumivid
