#include "ui/controls/GroupHexPairs.h"

QString GroupHexPairs(const QString& text)
{
    const qsizetype n = text.size();
    if (n < 3) return {};
    QString grouped;
    grouped.reserve(n + n / 2);
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && i % 2 == 0) grouped.append(u' ');
        grouped.append(text.at(i));
    }
    return grouped;
}
