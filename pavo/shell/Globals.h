// Program-wide state shared by the shell and every card dialog: the reader
// table and current reader, the connection flags, the contactless protocol
// last set, and the two application-wide fonts.
#pragma once

#include <QFont>
#include <QString>

// Room in the reader table; opening stops adding readers when it is full.
inline constexpr int kMaxReaders = 100;

struct ReaderInfo {
    int nReserved = 0;
    QString strVersion; // "Unknown type" when the reader did not tell it
    int nIndex = 0; // position in the table
    int nHandle = 0;
};

extern int g_nReaderHandle; // current reader; 0 for none
extern int g_nReaderCount; // entries used in the two tables below
extern int g_anReaderHandles[kMaxReaders];
extern ReaderInfo g_aReaderInfo[kMaxReaders];
extern int g_bPortOpen; // 1 while readers are open
extern int g_bSerialPort; // 1 when the last open attempt used a serial port

// Contactless protocol last set in the reader.
inline constexpr int kCardTypeA = 1;
inline constexpr int kCardTypeB = 2;
inline constexpr int kCardTypeIso15693 = 3;
extern int g_nCardType;

// Created by the main frame when its window is created, reset when it goes.
extern QFont g_fontBold;
extern QFont g_fontSystem;

// Appends a reader to the table; false (and nothing changes) when it is full.
bool AddReaderToTable(int handle, const QString& version);
