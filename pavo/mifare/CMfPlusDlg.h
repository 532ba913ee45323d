// The "MF-PLUS" dialog: a tab control with one page per security level (0 to
// 3) and a log list under it in which every operation of the pages reports
// its outcome in one line. The card work is done by the protocol object of the
// open dialog, g_pMfPlusCard; nothing here shows a message box.
#pragma once

#include "ui/framework/Dialog.h"
#include "pavo/mifare/CMfPlusLevel0Dlg.h"
#include "pavo/mifare/CMfPlusLevel1Dlg.h"
#include "pavo/mifare/CMfPlusLevel2Dlg.h"
#include "pavo/mifare/CMfPlusLevel3Dlg.h"

#include <QString>

#include <memory>

class CMfPlusCard;
class QListWidget;
class QTabBar;

// The log list of the open dialog (list 1002), target of MfpLog.
extern QListWidget* g_pMfpLogList;

// Appends a line to the log; a log already holding 4 lines is emptied first.
void MfpLog(const QString& line);
// " operation success!" for status 0, " operation failed!" for any other.
void MfpLogOutcome(int status);

// The checks of the pages' text fields. Each logs why it refused and then
// returns false; nothing of the card is touched before they pass.
// A key or data field: 32 hex characters into 16 bytes.
bool MfpKeyFromText(const QString& text, unsigned char* key);
bool MfpDataFromText(const QString& text, unsigned char* data);
// A key number field: 4 hex characters, the first byte the high one.
bool MfpKeyNumberFromText(const QString& text, int& keyNumber);
// A key field and its key number field, checked in that order.
bool MfpKeyAndNumberFromText(const QString& keyText, const QString& numberText, unsigned char* key, int& keyNumber);
// A number field as a signed decimal integer: its leading digits ("12abc" is
// 12); 0 when it starts with no number.
int MfpNumberIn(const QString& text);

class CMfPlusDlg : public fw::Dialog {
    Q_OBJECT
public:
    explicit CMfPlusDlg(QWidget* parent = nullptr);
    ~CMfPlusDlg() override;

    static constexpr int kPageCount = 4;
    // The page of a level, 0 to 3.
    fw::Dialog& page(int level);
    QTabBar* tabs() const { return m_pTabs; }

protected:
    bool OnInitDialog() override;

private:
    void OnSelchangeLevels(int index);

    QTabBar* m_pTabs = nullptr;
    std::unique_ptr<CMfPlusCard> m_card;
    CMfPlusLevel0Dlg m_level0;
    CMfPlusLevel1Dlg m_level1;
    CMfPlusLevel2Dlg m_level2;
    CMfPlusLevel3Dlg m_level3;
};
