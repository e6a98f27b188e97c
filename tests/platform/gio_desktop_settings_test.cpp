#include "platform/desktop/gio_desktop_settings.h"

#include <optional>
#include <string>

#include <gio/gio.h>

#include <QImage>
#include <QImageReader>
#include <QString>

#include <gtest/gtest.h>

#include "platform/desktop/desktop_picture.h"

namespace lumivid {
namespace {

bool schemaInstalled(const char* id) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (source == nullptr) return false;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, id, TRUE);
    if (schema == nullptr) return false;
    g_settings_schema_unref(schema);
    return true;
}

// Runs with the memory backend, so an installed schema answers with its defaults; it also runs
// with no schemas at all, where every answer is none instead of an abort.
TEST(GioDesktopSettingsTest, AnswersWhenTheSchemaIsInstalledAndStaysSilentOtherwise) {
    GioDesktopSettings settings;
    const bool interfaceInstalled = schemaInstalled("org.gnome.desktop.interface");
    const std::optional<bool> animations = settings.animationsEnabled();
    EXPECT_EQ(animations.has_value(), interfaceInstalled);
    if (animations) {
        EXPECT_TRUE(*animations) << "the schema's default animates";
    }
    const std::optional<std::string> uri = settings.pictureUri();
    if (!schemaInstalled("org.gnome.desktop.background")) {
        EXPECT_FALSE(uri.has_value());
    }
}

// Whatever this machine's settings name, the app's provider loads exactly that, or nothing.
TEST(GioDesktopSettingsTest, CurrentDesktopPictureIsTheOneTheSettingsName) {
    GioDesktopSettings settings;
    const std::optional<std::string> uri = settings.pictureUri();
    const std::optional<QString> file = uri ? desktopPictureFile(*uri) : std::nullopt;
    const bool readable = file.has_value() && QImageReader(*file).canRead();
    EXPECT_EQ(!currentDesktopPicture().isNull(), readable);
}

}  // namespace
}  // namespace lumivid
