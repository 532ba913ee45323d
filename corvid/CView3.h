// The application file form: create binary and record files with their
// protection, verify the external key or the user PIN, and read and write
// files in plain, MAC or enciphered mode.
#pragma once

#include "corvid/CView.h"

class CView3 : public CFormView {
    Q_OBJECT
public:
    // Bounds of the data the form reads and writes.
    static constexpr int kMaxReadLength = 4096; // bytes
    static constexpr int kMaxWriteText = 4096; // hex characters
    static constexpr int kMaxRecordLength = 248; // bytes

    CView3();

    void OnInitialUpdate() override;

    // 0xFF binary, 0 fixed records, 2 variable records, 1 cyclic records.
    int GetFileType() const;

    void OnCreate();
    void OnVerify();
    void OnRead();
    void OnWrite();

private:
    // What a read and a write both take from the form: the file, its length
    // and offset (or record), the mode and the line protection key.
    struct FileAccess {
        unsigned short identifier = 0;
        unsigned short length = 0;
        unsigned short offset = 0;
        int mode = 0;
        QByteArray key;
    };
    // Checks those fields as both operations do; false, with its log line,
    // for a refused one.
    bool ReadFileAccess(FileAccess& access);
};
