// What the tests of the reader's own dialogs share: the lab's USB reader
// opened as a user opens it, the trace of one library function, and the
// reader's panel as the lab shows it.
#pragma once

#include "tests/pavo/shell/ShellTest.h"

#include "kelt/include/kelt.h"
#include "kelt/include/kelt_lab.h"
#include "pavo/shell/Globals.h"

#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace devicetest {

class DeviceTest : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        openPort(0);
        ASSERT_GT(g_nReaderHandle, 0);
        boxes.clear();
        kelt_lab_trace_clear();
    }

    // Trace lines of one library function since the trace was last cleared.
    static QStringList callsOf(const char* function)
    {
        return traceLines().filter(QRegularExpression(QStringLiteral("^%1\\(").arg(QLatin1String(function))));
    }

    // The panel lines of the lab's reader, as keltlab show gives them.
    static QStringList panel()
    {
        std::vector<char> text(64 * 1024);
        if (kelt_lab_describe_panels(text.data(), static_cast<int>(text.size())) != 0) return {};
        return QString::fromUtf8(text.data()).split(u'\n', Qt::SkipEmptyParts);
    }

    // Makes the dialog anew and shows it; what its start showed and sent is
    // forgotten, so that a test sees only what it does itself.
    template <class Dialog>
    Dialog& showNew(std::unique_ptr<Dialog>& dialog)
    {
        fwtest::showNew(dialog);
        boxes.clear();
        kelt_lab_trace_clear();
        return *dialog;
    }
};

} // namespace devicetest
