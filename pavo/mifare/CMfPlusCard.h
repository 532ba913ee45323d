// The Mifare Plus operations of the MF-PLUS dialog through the reader
// library. Every operation that opens a new authentication (all of levels 0,
// 1 and 2, and the two level-3 authentications) activates the card afresh
// first: field reset, select, ISO 14443-4 activation. The level-3 data
// operations do not: they work inside the authentication that the last
// level-3 authentication left in the reader and the card.
#pragma once

#include "pavo/shell/ReaderLibrary.h"

#include <QString>

#include <cstdint>

class CMfPlusCard {
public:
    // Takes the current reader handle (g_nReaderHandle).
    CMfPlusCard();
    ~CMfPlusCard() = default;
    CMfPlusCard(const CMfPlusCard&) = delete;
    CMfPlusCard& operator=(const CMfPlusCard&) = delete;

    // Field reset, select, ISO 14443-4 activation; the first non-zero status.
    int Activate();

    int WritePerso(const unsigned char* data, int keyNumber);
    int CommitPerso();
    int AuthenKeyL1(const unsigned char* key);
    int SwitchToL2(const unsigned char* key);
    int L1SwitchToL3(const unsigned char* key);
    int L2SwitchToL3(const unsigned char* key);
    int AuthenL3Key(const unsigned char* key, int keyNumber);
    int AuthenSectorKey(unsigned char keyKind, int sector, const unsigned char* key);

    int ReadWithPlain(int firstBlock, unsigned char count, unsigned char* buffer);
    int WriteWithPlain(int block, unsigned char count, const unsigned char* data);
    int UpdateKey(const unsigned char* key, int keyNumber);
    int InitVal(unsigned char block, int32_t value);
    int ReadVal(unsigned char block, int32_t* value);
    int Increment(unsigned char block, int32_t amount);
    int Decrement(unsigned char block, int32_t amount);

    // Hex text to bytes: n = length / 2 (rounded down) pairs; 0 when every
    // pair was a hex number.
    int TextToBytes(const char* text, unsigned char* bytes);
    // n bytes to 2n hex characters and a terminating zero.
    int BytesToText(const unsigned char* bytes, char* text, int n);

    // What the dialog calls: -1 for a text longer than the 4096-character
    // buffer, else TextToBytes of a zero-terminated copy.
    int MfpHexToBytes(QString text, unsigned char* bytes);
    // The 2n-character hex text of n bytes (n up to 2048; larger n leaves
    // text unchanged).
    void MfpBytesToHex(const unsigned char* bytes, QString& text, int n);

    int readerHandle() const { return m_nReaderHandle; }

private:
    int m_nReaderHandle;
    pavo::ReaderLibrary m_library;
    KELT_FUNCTION(rk_reset);
    KELT_FUNCTION(rk_pro_reset);
    KELT_FUNCTION(rk_MFPlusL0_WritePerso);
    KELT_FUNCTION(rk_MFPlusL0_CommitPerso);
    KELT_FUNCTION(rk_MFPlusL1_AuthenKeyL1);
    KELT_FUNCTION(rk_MFPlusL1_SwitchToL2);
    KELT_FUNCTION(rk_MFPlusL1_SwitchToL3);
    KELT_FUNCTION(rk_MFPlusL2_SwitchToL3);
    KELT_FUNCTION(rk_MFPlusL3_AuthenL3Key);
    KELT_FUNCTION(rk_MFPlusL3_AuthenSectorKey);
    KELT_FUNCTION(rk_MFPlusL3_ReadWithPlain);
    KELT_FUNCTION(rk_MFPlusL3_WriteWithPlain);
    KELT_FUNCTION(rk_MFPlusL3_UpdateKey);
    KELT_FUNCTION(rk_MFPlusL3_InitVal);
    KELT_FUNCTION(rk_MFPlusL3_ReadVal);
    KELT_FUNCTION(rk_MFPlusL3_Increment);
    KELT_FUNCTION(rk_MFPlusL3_Decrement);
    KELT_FUNCTION(a_hex);
    KELT_FUNCTION(hex_a);
};

// The protocol object of the open MF-PLUS dialog.
extern CMfPlusCard* g_pMfPlusCard;
