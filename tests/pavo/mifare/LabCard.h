// What the Mifare dialog tests share about the default lab: its USB reader,
// the key its cards answer to, a block as the card in the field holds it, and
// the opening of a dialog under test.
#pragma once

#include "tests/support/Harness.h"

#include "kelt/include/kelt.h"
#include "kelt/include/kelt_lab.h"
#include "pavo/mifare/MifareShared.h"
#include "pavo/shell/Globals.h"

#include <QString>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace mifaretest {

// The default lab's reader and the key its cards answer to.
inline constexpr int kLabReader = 1;
inline constexpr unsigned char kLabKey[6] = { 0x3C, 0x8E, 0x51, 0xA9, 0xD2, 0x74 };
inline constexpr const char* kLabKeyText = "3C8E51A9D274";
// A key the lab's cards refuse.
inline constexpr unsigned char kWrongKey[6] = { 0x11, 0x22, 0x33, 0x44, 0x55, 0x66 };

// Opens the lab's USB reader through the library and marks it the current one,
// as the shell leaves it after Open. Call through ASSERT_NO_FATAL_FAILURE.
inline void openLabReader(int& handle)
{
    handle = rk_init(KELT_PORT_USB, 0);
    ASSERT_GT(handle, 0) << kelt_lab_last_error();
    g_nReaderHandle = handle;
    g_bPortOpen = 1;
}

inline void loadKey(int handle, unsigned char keyMode, int slot, const unsigned char* key)
{
    ASSERT_EQ(rk_load_key(handle, keyMode, static_cast<unsigned char>(slot), key), 0)
        << "slot " << slot << ": " << kelt_lab_last_error();
}

// Stores the lab's key in all slots of a key mode, as Load key would; stops at
// the first slot the reader refuses.
inline void loadLabKey(int handle, unsigned char keyMode)
{
    for (unsigned char slot = 0; slot < kKeySlotCount; ++slot)
        ASSERT_EQ(rk_load_key(handle, keyMode, slot, kLabKey), 0) << "slot " << int(slot) << ": " << kelt_lab_last_error();
}

// A block of the card in the lab's field, as 32 upper-case hex characters
// (empty when there is no such card or block).
inline QString blockInLab(int block)
{
    std::vector<char> dump(32 * 1024); // an S70's 4 KB as text, with room to spare
    if (kelt_lab_dump_card(kLabReader, "field", dump.data(), static_cast<int>(dump.size())) != 0) return {};
    const QString label = QStringLiteral("%1:").arg(block * kBlockBytes, 4, 16, QLatin1Char('0')).toUpper();
    for (const QString& line : QString::fromLatin1(dump.data()).split(QLatin1Char('\n')))
        if (line.startsWith(label)) return line.mid(label.size()).remove(QLatin1Char(' ')).toUpper();
    return {};
}

using fwtest::showNew;

} // namespace mifaretest
