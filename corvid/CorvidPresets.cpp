#include "corvid/CorvidPresets.h"

#include "corvid/CCorvidApp.h"

#include <QSettings>

namespace {

struct Preset {
    const char* setting;
    const char* value; // when the profile has no setting
};

Preset presetOf(CorvidPreset preset)
{
    switch (preset) {
    case CorvidPreset::ExternalKey:
        return { "CosExternalKey", "8D3A6E1C9B47F025" };
    case CorvidPreset::ApplicationKey:
        return { "CosApplicationKey", "1B9E4C7A3D6F2085E9C1A47B5D3F8260" };
    case CorvidPreset::UserPin:
        return { "CosUserPin", "5E2A9C7D" };
    }
    return { "", "" };
}

} // namespace

QString CorvidPresetValue(CorvidPreset preset)
{
    const Preset entry = presetOf(preset);
    QSettings settings(QString::fromLatin1(kSettingsOrganisation), QString::fromLatin1(kSettingsApplication));
    settings.beginGroup(QStringLiteral("Presets"));
    return settings.value(QString::fromLatin1(entry.setting), QString::fromLatin1(entry.value)).toString();
}
