// Edit taking the digits 0 to 9 and backspace.
#pragma once

#include "ui/controls/FilteredEdit.h"

class CDigitEdit : public FilteredEdit {
    Q_OBJECT
public:
    explicit CDigitEdit(QWidget* parent = nullptr);
};
