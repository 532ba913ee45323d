#include "pavo/shell/Globals.h"

int g_nReaderHandle = 0;
int g_nReaderCount = 0;
int g_anReaderHandles[kMaxReaders] = {};
ReaderInfo g_aReaderInfo[kMaxReaders];
int g_bPortOpen = 0;
int g_bSerialPort = 0;
int g_nCardType = kCardTypeA;

QFont g_fontBold;
QFont g_fontSystem;

bool AddReaderToTable(int handle, const QString& version)
{
    if (g_nReaderCount < 0 || g_nReaderCount >= kMaxReaders) return false;
    const int i = g_nReaderCount;
    g_anReaderHandles[i] = handle;
    g_aReaderInfo[i] = ReaderInfo { 0, version, i, handle };
    ++g_nReaderCount;
    return true;
}
