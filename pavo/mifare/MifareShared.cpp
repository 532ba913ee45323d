#include "pavo/mifare/MifareShared.h"

#include "ui/framework/MessageBox.h"
#include "ui/framework/Resources.h"
#include "pavo/res/ids.h"
#include "pavo/shell/CKelt50App.h"
#include "pavo/shell/ReaderLibrary.h"

#include <cstdlib>

int g_nTagType = 0;
int g_nKeyMode = 0;
bool g_bSectorVerified = false;
int g_nVerifiedSector = 0;

namespace {

// Sectors 32-39 of an S70 hold 16 blocks each from block 128 on.
constexpr int kFirstLargeSector = 32;
constexpr int kFirstLargeBlock = 128;
constexpr int kSmallSectorBlocks = 4;
constexpr int kLargeSectorBlocks = 16;

// The binding FindCardAndAuthenticate calls through; made on first use, as the
// function is shared by every page.
struct CardAccess {
    pavo::ReaderLibrary m_library;
    KELT_FUNCTION(rk_request);
    KELT_FUNCTION(rk_authentication);
};

CardAccess& cardAccess()
{
    static CardAccess access;
    return access;
}

} // namespace

int KeyModeFor(bool keyA, int keySet)
{
    const int setOffset = keySet == 0 ? 0 : keySet == 1 ? 1
                                                        : 2;
    g_nKeyMode = (keyA ? 0 : 4) + setOffset;
    return g_nKeyMode;
}

int BlocksInSector(int sector)
{
    return sector < kFirstLargeSector ? kSmallSectorBlocks : kLargeSectorBlocks;
}

int FirstBlockOfSector(int sector)
{
    if (sector < kFirstLargeSector)
        return kSmallSectorBlocks * sector;
    return kFirstLargeBlock + kLargeSectorBlocks * (sector - kFirstLargeSector);
}

int TrailerOfSector(int sector)
{
    return FirstBlockOfSector(sector) + BlocksInSector(sector) - 1;
}

int SectorOfBlock(int block)
{
    if (block < kFirstLargeBlock)
        return block / kSmallSectorBlocks;
    return kFirstLargeSector + (block - kFirstLargeBlock) / kLargeSectorBlocks;
}

bool IsTrailerBlock(int block)
{
    if (block < kFirstLargeBlock)
        return block % kSmallSectorBlocks == kSmallSectorBlocks - 1;
    return (block - kFirstLargeBlock) % kLargeSectorBlocks == kLargeSectorBlocks - 1;
}

bool FindCardAndAuthenticate(int readerHandle, int sector, int keyMode)
{
    CardAccess& card = cardAccess();
    // The request writes the tag type word itself, as it would g_nTagType's.
    auto tagType = static_cast<uint32_t>(g_nTagType);
    const int requested = card.rk_request(readerHandle, kRequestAll, &tagType);
    g_nTagType = static_cast<int>(tagType);
    if (requested != 0) {
        fw::AfxMessageBox(fw::loadString(pavo::ids::IDS_FIND_CARD_ERROR));
        return false;
    }

    uint32_t serial = 0;
    if (theApp.ReadCardSerial(readerHandle, serial).isEmpty()) {
        fw::AfxMessageBox(fw::loadString(pavo::ids::IDS_FIND_CARD_ERROR));
        return false;
    }

    if (card.rk_authentication(readerHandle, static_cast<unsigned char>(keyMode),
            static_cast<unsigned char>(sector))
        == 0)
        return true;

    fw::AfxMessageBox(QString::number(sector) + fw::loadString(pavo::ids::IDS_SECTOR_AUTH_ERROR));
    return false;
}

bool HexTextToBytes(const QString& text, unsigned char* bytes, int n)
{
    const QByteArray latin = text.toLatin1();
    for (int i = 0; i < n; ++i) {
        // Each pair converts alone; a missing character reads as the end of the text.
        char pair[3] = { 0, 0, 0 };
        for (int k = 0; k < 2; ++k) {
            const int at = 2 * i + k;
            pair[k] = at < latin.size() ? latin[at] : '\0';
        }
        const long value = std::strtol(pair, nullptr, 16);
        if (value == 0 && !(pair[0] == '0' && pair[1] == '0'))
            return false;
        bytes[i] = static_cast<unsigned char>(value & 0xFF);
    }
    return true;
}

QString BytesToHexText(const unsigned char* bytes, int n)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    QString text;
    text.reserve(2 * n);
    for (int i = 0; i < n; ++i) {
        text += QLatin1Char(kDigits[bytes[i] >> 4]);
        text += QLatin1Char(kDigits[bytes[i] & 0x0F]);
    }
    return text;
}
