// The keys and the PIN the views start with. They come from the settings group
// "Presets" of Corvid's profile; without a setting they are the values the
// lab's CPU card answers to.
#pragma once

#include <QString>

enum class CorvidPreset {
    ExternalKey, // the external authentication key of the card's MF
    ApplicationKey, // the keys installed into and used in an application
    UserPin,
};

QString CorvidPresetValue(CorvidPreset preset);
