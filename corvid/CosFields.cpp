#include "corvid/CosFields.h"

#include "corvid/CorvidLog.h"
#include "kelt/include/kelt.h"

namespace cosfields {

unsigned short HexValue4(const QString& text)
{
    unsigned value = 0;
    for (QChar c : text.left(4)) {
        const int digit = QStringView(&c, 1).toInt(nullptr, 16);
        const bool isHex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!isHex) break;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return static_cast<unsigned short>(value);
}

QByteArray HexToBytes(const QString& text, bool* ok)
{
    const int count = static_cast<int>(text.size() / 2);
    QByteArray bytes(count, '\0');
    const QByteArray latin = text.toLatin1();
    const int status = asc_hex(latin.constData(), reinterpret_cast<unsigned char*>(bytes.data()), count);
    if (status != 0) bytes.fill('\0');
    if (ok) *ok = status == 0;
    return bytes;
}

bool KeyBytes(const QString& text, QByteArray& key)
{
    bool converted = false;
    key = HexToBytes(text, &converted);
    if (!converted) AddLog(QStringLiteral("数据有误：不是十六进制数据"));
    return converted;
}

} // namespace cosfields
