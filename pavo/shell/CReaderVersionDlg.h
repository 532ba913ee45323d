// "Version of reader": the current reader's version text.
#pragma once

#include "ui/framework/Dialog.h"
#include "pavo/shell/ReaderLibrary.h"

class CBlueStatic;

class CReaderVersionDlg : public fw::Dialog {
    Q_OBJECT
public:
    explicit CReaderVersionDlg(QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;

private:
    CBlueStatic* m_pVersion = nullptr;
    pavo::ReaderLibrary m_library;
    KELT_FUNCTION(rk_getver);
};
