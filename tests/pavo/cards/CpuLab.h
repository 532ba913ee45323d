// What the CPU card dialog tests share: the default lab's serial reader on
// COM1, which holds the CPU cards (Type A and Type B in its field, contact
// cards in its contact slot and SAM1), opened as the shell leaves a reader
// after Open, and the opening of a dialog under test.
#pragma once

#include "tests/support/Harness.h"

#include "kelt/include/kelt.h"
#include "kelt/include/kelt_lab.h"
#include "pavo/shell/Globals.h"
#include "tests/pavo/shell/ShellTest.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace cputest {

inline constexpr int kCpuReader = 2; // the default lab's reader on COM1
inline constexpr int kCom1 = 0;
inline constexpr int kRate = 115200;

// Opens a reader through the library, puts it in the reader table and makes
// it the current one. Call through ASSERT_NO_FATAL_FAILURE.
inline void openReader(int port, int baud, int& handle)
{
    handle = rk_init(port, baud);
    ASSERT_GT(handle, 0) << kelt_lab_last_error();
    ASSERT_TRUE(AddReaderToTable(handle, QStringLiteral("KR-S200 V2.05")));
    g_nReaderHandle = handle;
    g_bPortOpen = 1;
}

// The trace lines of one library function.
inline QStringList callsOf(const char* function)
{
    QStringList lines;
    char line[2048];
    for (int i = 0; i < kelt_lab_trace_count(); ++i)
        if (kelt_lab_trace_line(i, line, sizeof line) == 0) lines << QString::fromUtf8(line);
    return lines.filter(QRegularExpression(QStringLiteral("^%1\\(").arg(QLatin1String(function))));
}

using fwtest::showNew;

} // namespace cputest
