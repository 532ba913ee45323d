// Hex text shown as pairs separated by blanks: "A1B2C3" becomes "A1 B2 C3".
#pragma once

#include <QString>

// Texts shorter than three characters give the empty text; an odd last
// character stands alone ("A1B2C" becomes "A1 B2 C").
QString GroupHexPairs(const QString& text);
