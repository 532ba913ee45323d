// Edit for one block of 16 bytes as 32 hex digits, red on white. It warns when
// it is left holding fewer than 32 characters, in the words its dialog gives
// (the control knows no program's strings); its dialog reads m_bComplete.
#pragma once

#include "ui/controls/FilteredEdit.h"

class CHexBlockEdit : public FilteredEdit {
    Q_OBJECT
public:
    explicit CHexBlockEdit(QWidget* parent = nullptr);

    // Set to 1 when the edit is left holding 32 or more characters; the dialog
    // clears it when it takes the entry.
    int m_bComplete = 0;

    // The warning shown when the edit is left too short; none while empty.
    void setTooShortText(const QString& text) { m_tooShortText = text; }

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void warnTooShort();

    QString m_tooShortText;
};
