// "Card type setting": sets the reader's contactless protocol and records it
// in g_nCardType.
#pragma once

#include "ui/framework/Dialog.h"
#include "pavo/shell/ReaderLibrary.h"

class CBlueStatic;

class CCardTypeDlg : public fw::Dialog {
    Q_OBJECT
public:
    explicit CCardTypeDlg(QWidget* parent = nullptr);

    int m_nReaderHandle; // the reader current when the dialog was opened

protected:
    bool OnInitDialog() override;

private:
    void SetCardType(unsigned char letter, const char* name, int value);

    CBlueStatic* m_pResult = nullptr;
    pavo::ReaderLibrary m_library;
    KELT_FUNCTION(rk_config_card);
};
