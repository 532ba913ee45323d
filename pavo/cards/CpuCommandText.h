// What the three CPU card dialogs share: a command typed as hex text turned
// into the bytes to send, the refusal of a text that cannot be sent, and an
// answer shown as hex text. The conversions are the reader library's own
// (a_hex, hex_a), bound by each dialog.
#pragma once

#include "kelt/include/kelt.h"
#include "pavo/shell/ReaderLibrary.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace cpucard {

enum class CommandText { Ok,
    Empty,
    TooLong,
    NotHex };

using AHex = pavo::ReaderFunction<decltype(&::a_hex)>;
using HexA = pavo::ReaderFunction<decltype(&::hex_a)>;

// Blanks are dropped first ("00 A4 00 00" is 00A40000). Then n = half the
// text's length, rounded down: the first 2n characters become
// n bytes (an odd last character is not sent). Empty for n = 0; TooLong for
// more than capacity bytes; NotHex when a pair is not two hex digits. Only
// with Ok is bytes filled.
CommandText ToCommandBytes(const AHex& a_hex, const QString& text, int capacity, std::vector<unsigned char>& bytes);

// The message for a text that was refused (TooLong, NotHex): nothing was sent.
QString RefusalText(CommandText refusal, int capacity);

// count bytes as hex text, two characters a byte, the whole answer.
QString ToHexText(const HexA& hex_a, const unsigned char* bytes, int count);

} // namespace cpucard
