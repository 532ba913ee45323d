#include "pavo/cards/CpuCommandText.h"

#include "ui/framework/Resources.h"
#include "pavo/res/ids_cpu.h"

namespace cpucard {

CommandText ToCommandBytes(const AHex& a_hex, const QString& typed, int capacity, std::vector<unsigned char>& bytes)
{
    // An APDU is usually written with a blank between its bytes.
    QString text = typed;
    text.remove(u' ');
    const int count = static_cast<int>(text.size() / 2);
    if (count == 0) return CommandText::Empty;
    if (count > capacity) return CommandText::TooLong;
    // A character outside Latin-1 becomes '?', which the conversion refuses.
    const QByteArray latin = text.left(2 * count).toLatin1();
    std::vector<unsigned char> converted(static_cast<std::size_t>(count));
    if (a_hex(converted.data(), latin.constData(), count) != 0) return CommandText::NotHex;
    bytes = std::move(converted);
    return CommandText::Ok;
}

QString RefusalText(CommandText refusal, int capacity)
{
    if (refusal == CommandText::TooLong) return fw::loadString(pavo::ids::IDS_COMMAND_TOO_LONG).arg(capacity);
    return fw::loadString(pavo::ids::IDS_COMMAND_NOT_HEX);
}

QString ToHexText(const HexA& hex_a, const unsigned char* bytes, int count)
{
    if (count <= 0) return {};
    QByteArray text(2 * count + 1, '\0');
    if (hex_a(text.data(), bytes, 2 * count) != 0) return {};
    text.truncate(2 * count);
    return QString::fromLatin1(text);
}

} // namespace cpucard
