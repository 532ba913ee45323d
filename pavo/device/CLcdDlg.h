// "LCD operation": the reader's LCD backlight on and off, a text shown on
// it, and the LCD cleared, each reported in a message box.
#pragma once

#include "ui/framework/Dialog.h"
#include "pavo/shell/ReaderLibrary.h"

#include <QString>

class CLcdDlg : public fw::Dialog {
    Q_OBJECT
public:
    explicit CLcdDlg(QWidget* parent = nullptr);

    static constexpr unsigned char kBacklightOn = 15;
    static constexpr unsigned char kBacklightOff = 0;

    QString m_strLcdText;

protected:
    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;

private:
    // "<operation> success!" or "<operation> failed!".
    void Report(int operationWord, int status);

    pavo::ReaderLibrary m_library;
    KELT_FUNCTION(rk_lcd_setbright);
    KELT_FUNCTION(rk_lcd_dispstr);
    KELT_FUNCTION(rk_lcd_dispclear);
};
