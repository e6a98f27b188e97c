/*
 * Fills the desktop editor's services with the speaker-backed preview player, reel saving, library
 * notifications, the picture makers, the shared work pool, the alert sound, the desktop picture
 * and the system clock; buildComposition, keepAside and readProjectFile keep their defaults.
 */
#include "app/editor/editor_services.h"

#include <QApplication>

#include "app/library_model/library.h"
#include "app/polish/clock.h"
#include "core/playback/preview_player.h"
#include "platform/desktop/desktop_picture.h"

namespace lumivid {

EditorServices EditorServices::platform(Library& library, SettingsStore& settings, Toaster& toaster) {
    EditorServices services;
    services.makePlayer = []() -> std::unique_ptr<Player> { return PreviewPlayer::withSpeaker(); };
    services.save = [](const Project& project, const std::string& bytes, const Project::Expected& expected) {
        return ReelSaves::writeReel(project, bytes, expected);
    };
    // Captures `library` by reference, so the library must outlive these services; `moved` does
    // too.
    services.saved = [&library](const Project& project) { library.saves().takeSaved(project); };
    services.moved = [&library](const std::filesystem::path&, const Project&) { library.scans().reloadInBackground(); };
    services.thumbnails = EditorPictures::makeThumbnails;
    services.lookPreviews = EditorPictures::renderLookPreviews;
    // The same process-wide pool on every call.
    services.work = EditorWork::pool();
    services.toaster = &toaster;
    services.beep = [] { QApplication::beep(); };
    services.settings = &settings;
    services.wallpaper = currentDesktopPicture;
    services.clock = &Clock::system();
    // Checks the project file once a second for another program's change; 0 would turn the watch
    // off.
    services.watchIntervalMs = 1000;
    return services;
}

}  // namespace lumivid
