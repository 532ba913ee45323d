#include "pavo/mifare/MifarePresets.h"

#include "pavo/shell/KeyFile.h"

#include <QSettings>

namespace {

struct Preset {
    const char* setting;
    const char* value; // when the profile has no setting
};

constexpr Preset kPresetKeys[kMifarePresetCount] = {
    { "MifareKey1", "6B17C9E40D58" },
    { "MifareKey2", "3C8E51A9D274" },
    { "MifareKey3", "D94F2A7E13C6" },
};
constexpr Preset kDefaultKey = { "MifareDefaultKey", "3C8E51A9D274" };

QString presetValue(const Preset& preset)
{
    QSettings settings(QString::fromLatin1(pavo::kSettingsOrganisation), QString::fromLatin1(pavo::kSettingsApplication));
    settings.beginGroup(QStringLiteral("Presets"));
    return settings.value(QString::fromLatin1(preset.setting), QString::fromLatin1(preset.value)).toString();
}

} // namespace

QString MifarePresetKey(int number)
{
    if (number < 1 || number > kMifarePresetCount) return {};
    return presetValue(kPresetKeys[number - 1]);
}

QString MifareDefaultKey()
{
    return presetValue(kDefaultKey);
}
