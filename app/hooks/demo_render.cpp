#include "app/hooks/demo_render.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include <QCoreApplication>
#include <QImage>
#include <QMetaObject>
#include <QThreadPool>

#include "app/hooks/held_reel.h"
#include "app/hooks/hook_report.h"
#include "app/hooks/render_request.h"
#include "app/hooks/report_text.h"
#include "app/hooks/signal_stop.h"
#include "app/log/app_log.h"
#include "core/common/log.h"
#include "core/common/thread_handover.h"
#include "core/export/exporter.h"
#include "core/export/movie_names.h"
#include "core/export/write_failure.h"
#include "core/model/auto_zoom.h"
#include "core/model/project.h"
#include "core/render/frame_renderer.h"
#include "platform/desktop/desktop_picture.h"

namespace lumivid {

namespace {

namespace fs = std::filesystem;

// The desktop picture is read only for a backdrop that shows it.
std::optional<QImage> desktopPictureFor(const ProjectSettings& settings) {
    if (settings.background != BackgroundKind::wallpaper) return std::nullopt;
    return FrameRenderer::loadWallpaper(currentDesktopPicture);
}

// A movie was written, but the recording's damage shows in it, the pointer log could not be used,
// or the reel could not record it.
constexpr int kRenderedWithAFlaw = 2;

std::string lowerFirst(std::string text) {
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

int fail(const std::string& line) {
    HookReport::print(line);
    return 1;
}

}  // namespace

int DemoRender::render(const std::string& folder, const EnvironmentLookup& environment) {
    const ExportCancel cancel;
    return render(folder, environment, cancel, [] { return 0; });
}

int DemoRender::render(const std::string& folder, const EnvironmentLookup& environment, const ExportCancel& cancel,
                       const std::function<int()>& stopSignal) {
    const RenderRequest request = RenderRequest::read(folder, environment);
    if (auto named = request.checkFolder(); !named) return fail("✗ " + named.error().message);
    // Held from before the read: the movie meant for the reel's folder and the record of it go
    // into this very folder, where it is by then, never into another folder moved to its name
    // during the render.
    HeldReel held{fs::path(folder)};
    auto project = Project::load(fs::path(folder));
    if (!project) {
        logError(lcApp(), "Loading the reel in " + folder, project.error());
        // A reel whose project file cannot be read is still the user's reel: saying there is
        // none would send them looking elsewhere instead of at the damaged file.
        if (project.error().is(LumividCode::projectDamaged)) {
            return fail("✗ the project file of the reel in " + HookReport::shownPath(folder) +
                        " is damaged; the reel is left as it is");
        }
        // Too large is no damage: the file still holds every edit.
        if (project.error().is(LumividCode::projectTooLarge)) {
            return fail("✗ the project file of the reel in " + HookReport::shownPath(folder) + " is larger than " +
                        Project::kFileLimitText + "; the reel is left as it is");
        }
        return fail("✗ no Lumivid project in " + HookReport::shownPath(folder));
    }
    if (held.handle().holds() && !held.handle().isAt(project->folder())) {
        // Swapped for another between the hold and the read: which reel was read is unknown.
        return fail("✗ the reel in " + HookReport::shownPath(folder) +
                    " was moved while it was read; the reel is left as it is");
    }
    held.noteRecordRead();
    // Refused before anything is written: a bad output leaves the reel as it was.
    if (auto usable = request.checkOutput(); !usable) {
        return fail("✗ render failed: " + HookReport::escapeControls(usable.error().message));
    }

    // The log is let go before the export, which reads its own: a long recording's log must
    // not be held twice while the frames are drawn.
    std::string clicksNotUsed;
    std::vector<ZoomSegment> zooms;
    {
        Project::EventsRead events = project->readEvents();
        clicksNotUsed = std::move(events.notUsed);
        zooms = AutoZoom::segments(events.events.clicks, project->info().duration, request.zoomLevel);
    }
    const std::size_t zoomCount = zooms.size();
    // The look of this movie only: the reel's own settings stay the user's.
    const ProjectSettings settings = request.presentation(project->info().settings, std::move(zooms));

    // A movie at the output another reel rendered (or the user put there) stays: this one goes
    // beside it under the next free number, the name taken only as the movie is complete, so a
    // render that finished first, or a file put there meanwhile, is never replaced. The reel's
    // own movies, and the default one in its own folder (whatever is there now), are replaced
    // while unchanged. An output that is one of the reel's own files is no movie to go beside:
    // the export refuses it as it was asked. An output in the reel's folder is written through
    // the folder held, so it finishes there even when the folder is renamed meanwhile.
    const fs::path asked = held.writingPath(request.outputPath());
    std::vector<RenderedMovie> own = held.ownMovies(*project);
    // The name a failure speaks of: the one the movie would take now.
    const fs::path meant = Exporter::targetApart(*project, asked)
                               ? MovieNames::unclaimed(asked, own, held.reelFolder(), MovieNames::exists)
                               : asked;
    Exporter::Placing placing{std::move(own), held.reelFolder(), {}};
    ExportOptions options;
    options.format = request.format();
    options.shortSide = 1080;
    options.fps = 30;
    options.gifWidth = 640;
    options.gifFPS = 15;
    options.aspect = std::nullopt;
    options.fill = request.fill;
    std::string note;
    const auto exported = Exporter::exportReel(*project, settings, options, asked, desktopPictureFor(settings), cancel,
                                               {}, [](double) {}, &note, &placing);
    if (!exported) {
        if (const int signal = stopSignal(); signal != 0) {
            // Stopped as the Stop button stops: the temporary is gone and the reel untouched.
            HookReport::print(std::string("✗ render stopped by ") + SignalStop::nameOf(signal));
            return SignalStop::exitStatusOf(signal);
        }
        // A file that could not be written is said in the Render sheet's words, naming the
        // output and its folder rather than the hidden file the render was writing into.
        std::error_code unknown;
        const fs::path shownMeant = held.shown(meant);
        const fs::path target = fs::absolute(shownMeant, unknown);
        const fs::path& named = target.empty() ? shownMeant : target;
        const WriteFailure::Wording wording{"the folder “" + named.parent_path().string() + "”",
                                            "“" + named.filename().string() + "”",
                                            "set LUMIVID_RENDER_OUT to a file in another folder."};
        const Error said = WriteFailure::explain(held.shown(exported.error()), named.parent_path(),
                                                 WriteFailure::diskFreeBytes, wording);
        return fail("✗ render failed: " + HookReport::escapeControls(said.message));
    }

    // The movie is made even when the reel cannot record it, but then the next render of the
    // reel takes this movie for another's and goes beside it: the line says so. Only the movie's
    // entry goes into the reel's file, as the file is now: a name, a canvas or a cut saved
    // meanwhile by the editor or another program stays.
    const fs::path output = held.shown(placing.placed);
    const Status saved = held.remember(placing.placed);
    if (!saved) {
        logError(lcApp(),
                 "Recording the movie " + output.string() + " in " +
                     held.shown(held.reelFolder() / "project.json").string(),
                 held.shown(saved.error()));
    }

    std::error_code ignored;
    const fs::path shown = fs::absolute(output, ignored);
    const std::string rendered = "rendered " + HookReport::shownPath((shown.empty() ? output : shown).string()) +
                                 " with " + countOf(zoomCount, "zoom", "zooms");
    if (!note.empty() || !clicksNotUsed.empty() || !saved) {
        // The movie is there but shows the recording's damage, lacks the zooms and the pointer
        // the clicks would have given it, or the reel does not know it: no "✓", and a status of
        // its own that a script can tell from a failed render.
        std::string flaws = note.empty() ? std::string() : lowerFirst(note);
        if (!clicksNotUsed.empty()) {
            flaws += flaws.empty() ? "the clicks were not used: " : " The clicks were not used either: ";
            flaws += HookReport::escapeControls(clicksNotUsed) + ".";
        }
        if (!saved) {
            flaws += flaws.empty() ? "the reel could not record it: " : " The reel could not record it either: ";
            flaws += held.unrecordedReason(saved.error()) + ".";
        }
        HookReport::print("✗ " + rendered + ", but " + flaws);
        return kRenderedWithAFlaw;
    }
    HookReport::print("✓ " + rendered);
    return 0;
}

void DemoRender::run(std::string folder) {
    startOnPool(*QThreadPool::globalInstance(), [path = std::move(folder)] {
        ExportCancel cancel;
        int status = 0;
        {
            // An interrupt stops the export at its next frame; the render then ends by itself.
            SignalStop stop([&cancel](int) { cancel.cancel(); });
            status = render(path, processEnvironment, cancel, [&stop] { return stop.received(); });
        }
        callOnMainThread([status] { QCoreApplication::exit(status); });
    });
}

}  // namespace lumivid
