#include "ui/controls/CDigitEdit.h"

namespace {
bool acceptsDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'\b';
}
} // namespace

CDigitEdit::CDigitEdit(QWidget* parent)
    : FilteredEdit(acceptsDigit, parent)
{
}
