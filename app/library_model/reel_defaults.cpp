/*
 * Fills a registration's zoom level and canvas from the settings, or from those settings'
 * fallbacks when there are no settings. The aspect text goes through choiceFromText on both paths,
 * so both parse it the same way.
 */
#include "app/library_model/reel_defaults.h"

#include "app/settings/settings_store.h"
#include "core/model/choices.h"

namespace lumivid {

Project::Registration reelDefaults(const SettingsStore* settings) {
    Project::Registration registration;
    if (settings == nullptr) {
        registration.zoomLevel = SettingsStore::defaultZoom.fallback;
        registration.aspect = choiceFromText<AspectRatio>(SettingsStore::defaultAspect.fallback);
        return registration;
    }
    registration.zoomLevel = settings->value(SettingsStore::defaultZoom);
    registration.aspect = choiceFromText<AspectRatio>(settings->value(SettingsStore::defaultAspect).toStdString());
    return registration;
}

}  // namespace lumivid
