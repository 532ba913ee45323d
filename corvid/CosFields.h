// What the views do with the texts of their fields: numbers from 4-character
// hex fields, key and PIN lengths, and hex text into bytes.
#pragma once

#include <QByteArray>
#include <QString>

#include "ui/controls/CDigitEdit.h"
#include "ui/controls/CHexEdit.h"

// Corvid's filtered edits: digits and backspace; hex digits, backspace and space.
class CCosDigitEdit : public CDigitEdit {
    Q_OBJECT
public:
    using CDigitEdit::CDigitEdit;
};

class CCosHexEdit : public CHexEdit {
    Q_OBJECT
public:
    using CHexEdit::CHexEdit;
};

namespace cosfields {

// Longest key or PIN text a view converts (a 256-byte buffer).
inline constexpr int kMaxKeyText = 512;

// The number formed by the leading hex digits of the first 4 characters
// ("00 E" is 0); 0 when the first is no hex digit.
unsigned short HexValue4(const QString& text);

// 16 or 32 characters: an 8- or 16-byte key.
inline bool IsKeyLength(qsizetype length) { return length == 16 || length == 32; }
// An even length from 4 to 12: a PIN of 2 to 6 bytes.
inline bool IsPinLength(qsizetype length) { return length >= 4 && length <= 12 && length % 2 == 0; }

// Half as many bytes as the text has characters, converted with asc_hex. A
// text that is not all hex digits gives zero bytes where it fails, as the
// buffer starts cleared. ok (when given) tells whether it converted.
QByteArray HexToBytes(const QString& text, bool* ok = nullptr);

// A key or PIN text as its bytes. A text that is not all hex digits (the
// fields take spaces) is refused with a log line, as its bytes would not be
// the key typed: a verification with them would cost the card one try.
bool KeyBytes(const QString& text, QByteArray& key);

} // namespace cosfields
