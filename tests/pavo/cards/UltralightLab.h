// What the Ultralight dialog tests share: an Ultralight or Ultralight C in the
// default lab's field, the reader opened as the shell leaves it, and the
// card's pages as the lab holds them.
#pragma once

#include "tests/support/Harness.h"

#include "kelt/include/kelt.h"
#include "kelt/include/kelt_lab.h"
#include "pavo/shell/Globals.h"

#include <QString>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace ultralighttest {

inline constexpr int kLabReader = 1;
inline constexpr const char* kUid = "04112233445566";
inline constexpr unsigned kCardNumber = 0x33445566; // UID3..UID6, what the select takes
inline constexpr const char* kPresetKey = "7A3C19E2B5D84F06C1A97E2D3B5F8064";

// Puts a card of that family (answering to the presets) in the field, in
// place of the default lab's card, and opens the reader as the shell would.
inline void useCard(const char* family, int& handle)
{
    ASSERT_EQ(kelt_lab_remove_card(kLabReader, "field", nullptr), 0);
    ASSERT_EQ(kelt_lab_insert_card(kLabReader, "field", family, kUid), 0) << kelt_lab_last_error();
    handle = rk_init(KELT_PORT_USB, 0);
    ASSERT_GT(handle, 0) << kelt_lab_last_error();
    g_nReaderHandle = handle;
    g_bPortOpen = 1;
}

// The card's pages in the lab as 8 upper-case hex characters each ("********"
// for a key page).
inline QStringList pagesInLab()
{
    std::vector<char> dump(8192);
    if (kelt_lab_dump_card(kLabReader, "field", dump.data(), static_cast<int>(dump.size())) != 0) return {};
    QStringList pages;
    for (const QString& line : QString::fromLatin1(dump.data()).split(u'\n'))
        if (line.startsWith(QStringLiteral("page "))) pages << line.mid(9).remove(u' ');
    return pages;
}

using fwtest::showNew;

} // namespace ultralighttest
