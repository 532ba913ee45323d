// "CPU card operation": a contact CPU card in the contact slot or a SAM slot
// is reset, given its two slot parameters, sent commands typed as hex and
// powered down. Opening the dialog makes the last reader that accepts SAM1
// the current one.
#pragma once

#include "ui/framework/Dialog.h"
#include "pavo/shell/ReaderLibrary.h"

#include <QString>

class CCpuCardDlg : public fw::Dialog {
    Q_OBJECT
public:
    explicit CCpuCardDlg(QWidget* parent = nullptr);

    // Slot codes of the reader library.
    static constexpr unsigned char kSlotCpu = 0x0C;
    static constexpr unsigned char kSlotSam1 = 0x0D;
    static constexpr unsigned char kSlotSam2 = 0x0E;
    static constexpr unsigned char kSlotSam3 = 0x0F;
    // The most command bytes: the command buffers hold 1024 characters.
    static constexpr int kCommandBytes = 512;

    QString m_strCommand;
    QString m_strResetInfo;
    QString m_strResponse;
    int m_nProtocol = 0;
    int m_nTimePara = 92;

    // The code of the first checked of SAM1, SAM2, SAM3, CPU; 0 for none.
    unsigned char GetSelectedSlot() const;

protected:
    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void OnCardReset();
    void OnSetupParameter();
    void OnSend();
    void OnPowerDown();
    // The four buttons are one exclusive group, though CPU lies outside the
    // template group of the SAM buttons.
    void CheckOnly(int id);

    pavo::ReaderLibrary m_library;
    KELT_FUNCTION(rk_setcpu);
    KELT_FUNCTION(rk_cpureset);
    KELT_FUNCTION(rk_setcpupara);
    KELT_FUNCTION(rk_cpuapdu);
    KELT_FUNCTION(rk_cpudown);
    KELT_FUNCTION(a_hex);
    KELT_FUNCTION(hex_a);
};
