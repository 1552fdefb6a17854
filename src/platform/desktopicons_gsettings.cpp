// Desktops whose file manager draws the icons from a boolean GSettings key
// (MATE's Caja, Cinnamon's Nemo). GSettings aborts the process on a schema
// or key that is not installed, so both are looked up first.

#include "platform/desktopicons.h"

#include <gio/gio.h>

namespace platform {

namespace {

class GSettingsDesktopIcons : public DesktopIcons {
public:
    GSettingsDesktopIcons(GSettingsSchema* schema, std::string key)
        : m_Settings(g_settings_new_full(schema, nullptr, nullptr)), m_Key(std::move(key))
    {
        m_Name = g_settings_schema_get_id(schema);
        g_settings_schema_unref(schema);
    }
    ~GSettingsDesktopIcons() override { g_object_unref(m_Settings); }

    std::string Name() const override { return m_Name; }

    IconsState State() override
    {
        return g_settings_get_boolean(m_Settings, m_Key.c_str()) ? IconsState::Shown
                                                                 : IconsState::Hidden;
    }

    bool SetShown(bool shown) override
    {
        if (!g_settings_set_boolean(m_Settings, m_Key.c_str(), shown))
            return false;
        g_settings_sync();
        return true;
    }

private:
    GSettings* m_Settings;
    std::string m_Key;
    std::string m_Name;
};

} // namespace

std::unique_ptr<DesktopIcons> CreateGSettingsDesktopIcons(const std::string& schemaId,
                                                          const std::string& key)
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return nullptr;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, schemaId.c_str(), TRUE);
    if (!schema)
        return nullptr;
    bool usable = g_settings_schema_has_key(schema, key.c_str());
    if (usable) {
        GSettingsSchemaKey* k = g_settings_schema_get_key(schema, key.c_str());
        usable =
            g_variant_type_equal(g_settings_schema_key_get_value_type(k), G_VARIANT_TYPE_BOOLEAN);
        g_settings_schema_key_unref(k);
    }
    if (!usable) {
        g_settings_schema_unref(schema);
        return nullptr;
    }
    return std::make_unique<GSettingsDesktopIcons>(schema, key);
}

} // namespace platform
