// What every Mifare Classic page and dialog shares: the card layouts, the tag
// type of the card last found, the key mode, the verified sector, and the
// helpers that find the card, authenticate a sector and convert hex text.
#pragma once

#include <QString>

// Tag types (the card's ATQA word) this program knows.
inline constexpr int kTagTypeS70 = 2;
inline constexpr int kTagTypeS50 = 4;

// Request mode of every request this area makes: all cards, halted ones too.
inline constexpr unsigned char kRequestAll = 1;

inline constexpr int kKeySlotCount = 16; // key slots of each key set in the reader
inline constexpr int kKeyBytes = 6;
inline constexpr int kKeyHexChars = 2 * kKeyBytes;
inline constexpr int kBlockBytes = 16;
// Buffers handed to the library for one block: zeroed, twice the block.
inline constexpr int kBlockBufferBytes = 32;
// Sectors of each card, and the last block number an S50 has.
inline constexpr int kS50LastSector = 15;
inline constexpr int kS70LastSector = 39;
inline constexpr int kS50LastBlock = 63;

// Program-wide Mifare state; zero at program start, kept across dialogs.
extern int g_nTagType; // tag type of the card last found
extern int g_nKeyMode; // key mode last computed by KeyModeFor
extern bool g_bSectorVerified; // a Verify succeeded once
extern int g_nVerifiedSector; // sector of the last successful Verify

// Key modes: 0-2 key A of key set 1-3, 4-6 key B of key set 1-3. Also stored in g_nKeyMode.
int KeyModeFor(bool keyA, int keySet);

// Sector layout: sectors 0-31 of 4 blocks, 32-39 of 16 blocks (S70 only).
int BlocksInSector(int sector);
int FirstBlockOfSector(int sector);
int TrailerOfSector(int sector);
int SectorOfBlock(int block);
bool IsTrailerBlock(int block);

// Requests the card (updating g_nTagType), checks that it answers with a serial
// and authenticates the sector; reports each failure in a message box itself.
bool FindCardAndAuthenticate(int readerHandle, int sector, int keyMode);

// Pairs of hex characters into n bytes (n = 4, 6 or 16), each pair converted on
// its own as strtol base 16 does; false at the first pair that converts to 0 but
// is not "00" (bytes before it stay written).
bool HexTextToBytes(const QString& text, unsigned char* bytes, int n);

// 2n lower-case hex characters.
QString BytesToHexText(const unsigned char* bytes, int n);
