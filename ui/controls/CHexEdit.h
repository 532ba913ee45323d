// Edit taking hex digits, backspace and blanks (hex bytes may be typed apart).
#pragma once

#include "ui/controls/FilteredEdit.h"

class CHexEdit : public FilteredEdit {
    Q_OBJECT
public:
    explicit CHexEdit(QWidget* parent = nullptr);

    // The same filter on a multi-line edit, which keeps its own class.
    static void attachToMultiLine(QPlainTextEdit* edit);
};
