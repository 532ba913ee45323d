// Page "Level 3" of the MF-PLUS dialog: authentication on a key address or a
// sector key, key update, plain block reads and writes, and value blocks.
// Only the two authentications activate the card; everything else works in
// the session the last of them opened.
#pragma once

#include "ui/framework/Dialog.h"

class CMfPlusLevel3Dlg : public fw::Dialog {
    Q_OBJECT
public:
    explicit CMfPlusLevel3Dlg(QWidget* parent = nullptr);

    // What one Read takes: the library's buffer holds 16 blocks, and block
    // numbers end at 255 (the 4K card's last).
    static constexpr int kMostBlocksRead = 16;
    static constexpr int kLastBlock = 255;

protected:
    bool OnInitDialog() override;

private:
    void OnVerify();
    void OnUpdate();
    void OnVerifySectorKey();
    void OnRead();
    void OnSelchangeBlocksRead(int index);
    void OnWrite();
    void OnInitValue();
    void OnIncrement();
    void OnDecrement();
    void OnReadValue();
    // The block field for the value operations, which take a block as a
    // byte: false (with a log line) for a number outside 0 to 255.
    bool ValueBlock(unsigned char& block);

    // The first block of the lines in list 1001: choosing a line names its
    // block by this, not by what the start field holds by then.
    int m_nFirstBlockListed = 0;
};
