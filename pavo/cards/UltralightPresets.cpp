#include "pavo/cards/UltralightPresets.h"

#include "pavo/shell/KeyFile.h"

#include <QSettings>

namespace {

QString presetValue(const char* setting, const char* value)
{
    QSettings settings(QString::fromLatin1(pavo::kSettingsOrganisation), QString::fromLatin1(pavo::kSettingsApplication));
    settings.beginGroup(QStringLiteral("Presets"));
    return settings.value(QString::fromLatin1(setting), QString::fromLatin1(value)).toString();
}

} // namespace

QString UltralightCDefaultKey() { return presetValue("UltralightCKey", "7A3C19E2B5D84F06C1A97E2D3B5F8064"); }

QString UltralightCNewKey() { return presetValue("UltralightCNewKey", "c4e19b7a2d58f03e6a1b9c7d4e2f8a53"); }
