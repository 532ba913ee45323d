#include "pavo/mifare/CMfPlusCard.h"

#include "pavo/shell/CKelt50App.h"
#include "pavo/shell/Globals.h"

#include <QByteArray>

#include <array>

CMfPlusCard* g_pMfPlusCard = nullptr;

namespace {
// The conversion buffers of the hex texts.
constexpr int kTextBuffer = 4096;
constexpr int kMostBytesToText = 2048;
// What the object passes the library: a field reset of 10 ms, and the key
// kind of a sector authentication (key A).
constexpr unsigned short kFieldResetMs = 10;
} // namespace

CMfPlusCard::CMfPlusCard()
    : m_nReaderHandle(g_nReaderHandle)
{
}

int CMfPlusCard::Activate()
{
    if (int status = rk_reset(m_nReaderHandle, kFieldResetMs)) return status;
    uint32_t serial = 0;
    theApp.ReadCardSerial(m_nReaderHandle, serial); // selects the card; its text does not matter
    unsigned char length = 0;
    std::array<unsigned char, 256> reply {};
    return rk_pro_reset(m_nReaderHandle, &length, reply.data());
}

int CMfPlusCard::WritePerso(const unsigned char* data, int keyNumber)
{
    if (int status = Activate()) return status;
    return rk_MFPlusL0_WritePerso(m_nReaderHandle, data, static_cast<unsigned short>(keyNumber));
}

int CMfPlusCard::CommitPerso()
{
    if (int status = Activate()) return status;
    return rk_MFPlusL0_CommitPerso(m_nReaderHandle);
}

int CMfPlusCard::AuthenKeyL1(const unsigned char* key)
{
    if (int status = Activate()) return status;
    return rk_MFPlusL1_AuthenKeyL1(m_nReaderHandle, key);
}

int CMfPlusCard::SwitchToL2(const unsigned char* key)
{
    if (int status = Activate()) return status;
    return rk_MFPlusL1_SwitchToL2(m_nReaderHandle, key);
}

int CMfPlusCard::L1SwitchToL3(const unsigned char* key)
{
    if (int status = Activate()) return status;
    return rk_MFPlusL1_SwitchToL3(m_nReaderHandle, key);
}

int CMfPlusCard::L2SwitchToL3(const unsigned char* key)
{
    if (int status = Activate()) return status;
    return rk_MFPlusL2_SwitchToL3(m_nReaderHandle, key);
}

int CMfPlusCard::AuthenL3Key(const unsigned char* key, int keyNumber)
{
    if (int status = Activate()) return status;
    return rk_MFPlusL3_AuthenL3Key(m_nReaderHandle, key, static_cast<unsigned short>(keyNumber & 0xFFFF));
}

int CMfPlusCard::AuthenSectorKey(unsigned char keyKind, int sector, const unsigned char* key)
{
    if (int status = Activate()) return status;
    return rk_MFPlusL3_AuthenSectorKey(m_nReaderHandle, keyKind, sector, key);
}

int CMfPlusCard::ReadWithPlain(int firstBlock, unsigned char count, unsigned char* buffer)
{
    return rk_MFPlusL3_ReadWithPlain(m_nReaderHandle, firstBlock, count, buffer);
}

int CMfPlusCard::WriteWithPlain(int block, unsigned char count, const unsigned char* data)
{
    return rk_MFPlusL3_WriteWithPlain(m_nReaderHandle, block, count, data);
}

int CMfPlusCard::UpdateKey(const unsigned char* key, int keyNumber)
{
    return rk_MFPlusL3_UpdateKey(m_nReaderHandle, static_cast<unsigned short>(keyNumber), key);
}

int CMfPlusCard::InitVal(unsigned char block, int32_t value) { return rk_MFPlusL3_InitVal(m_nReaderHandle, block, value); }

int CMfPlusCard::ReadVal(unsigned char block, int32_t* value) { return rk_MFPlusL3_ReadVal(m_nReaderHandle, block, value); }

int CMfPlusCard::Increment(unsigned char block, int32_t amount)
{
    return rk_MFPlusL3_Increment(m_nReaderHandle, block, amount);
}

int CMfPlusCard::Decrement(unsigned char block, int32_t amount)
{
    return rk_MFPlusL3_Decrement(m_nReaderHandle, block, amount);
}

int CMfPlusCard::TextToBytes(const char* text, unsigned char* bytes)
{
    int length = 0;
    while (length < kTextBuffer && text[length] != '\0') ++length;
    return a_hex(bytes, text, length / 2);
}

int CMfPlusCard::BytesToText(const unsigned char* bytes, char* text, int n) { return hex_a(text, bytes, 2 * n); }

int CMfPlusCard::MfpHexToBytes(QString text, unsigned char* bytes)
{
    const QByteArray latin = text.toLatin1();
    if (latin.size() > kTextBuffer) return -1;
    std::array<char, kTextBuffer + 1> buffer {};
    std::copy(latin.begin(), latin.end(), buffer.begin());
    return TextToBytes(buffer.data(), bytes);
}

void CMfPlusCard::MfpBytesToHex(const unsigned char* bytes, QString& text, int n)
{
    if (n < 0 || n > kMostBytesToText) return;
    std::array<char, 2 * kMostBytesToText + 1> buffer {};
    BytesToText(bytes, buffer.data(), n);
    text = QString::fromLatin1(buffer.data(), 2 * n);
}
