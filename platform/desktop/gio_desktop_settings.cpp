#include "platform/desktop/gio_desktop_settings.h"

#include <gio/gio.h>

namespace lumivid {

namespace {

constexpr const char* kBackgroundSchema = "org.gnome.desktop.background";
constexpr const char* kInterfaceSchema = "org.gnome.desktop.interface";

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct SchemaUnref {
    void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
struct SchemaKeyUnref {
    void operator()(GSettingsSchemaKey* key) const { g_settings_schema_key_unref(key); }
};
struct GFree {
    void operator()(gchar* text) const { g_free(text); }
};

using SettingsPtr = std::unique_ptr<GSettings, ObjectUnref>;
using SchemaPtr = std::unique_ptr<GSettingsSchema, SchemaUnref>;
using SchemaKeyPtr = std::unique_ptr<GSettingsSchemaKey, SchemaKeyUnref>;
using GCharPtr = std::unique_ptr<gchar, GFree>;

}  // namespace

// One installed schema and the settings object reading it.
struct GioDesktopSettings::Schema {
    SchemaPtr schema;
    SettingsPtr settings;

    // None when the schema is not installed: g_settings_new() would abort the process.
    static std::unique_ptr<Schema> open(const char* id) {
        GSettingsSchemaSource* source = g_settings_schema_source_get_default();  // not owned
        if (source == nullptr) return nullptr;
        SchemaPtr schema(g_settings_schema_source_lookup(source, id, TRUE));
        if (!schema) return nullptr;
        SettingsPtr settings(g_settings_new_full(schema.get(), nullptr, nullptr));
        if (!settings) return nullptr;
        auto opened = std::make_unique<Schema>();
        opened->schema = std::move(schema);
        opened->settings = std::move(settings);
        return opened;
    }

    // Reading a key that is missing, or of another type than asked for, aborts as well; a
    // different version of the schemas may have either.
    bool hasKey(const char* key, const GVariantType* type) const {
        if (!g_settings_schema_has_key(schema.get(), key)) return false;
        const SchemaKeyPtr found(g_settings_schema_get_key(schema.get(), key));
        return found && g_variant_type_equal(g_settings_schema_key_get_value_type(found.get()), type);
    }

    std::optional<std::string> text(const char* key) const {
        if (!hasKey(key, G_VARIANT_TYPE_STRING)) return std::nullopt;
        const GCharPtr value(g_settings_get_string(settings.get(), key));
        if (!value) return std::nullopt;
        return std::string(value.get());
    }

    std::optional<bool> flag(const char* key) const {
        if (!hasKey(key, G_VARIANT_TYPE_BOOLEAN)) return std::nullopt;
        return g_settings_get_boolean(settings.get(), key) != FALSE;
    }
};

GioDesktopSettings::GioDesktopSettings()
    : background_(Schema::open(kBackgroundSchema)), interface_(Schema::open(kInterfaceSchema)) {}

GioDesktopSettings::~GioDesktopSettings() = default;

std::optional<std::string> GioDesktopSettings::pictureUri() {
    if (!background_) return std::nullopt;
    // "none" is how the desktop shows a plain colour instead of its picture.
    if (background_->text("picture-options") == "none") return std::nullopt;
    // The app is dark, so the desktop's picture for dark mode matches it best when there is one.
    if (auto dark = background_->text("picture-uri-dark"); dark && !dark->empty()) return dark;
    return background_->text("picture-uri");
}

std::optional<bool> GioDesktopSettings::animationsEnabled() {
    if (!interface_) return std::nullopt;
    return interface_->flag("enable-animations");
}

}  // namespace lumivid
