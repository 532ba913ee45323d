#include "ui/controls/CHexEdit.h"

namespace {
bool acceptsHexOrBlank(QChar c)
{
    return controls::isHexDigit(c) || c == u'\b' || c == u' ';
}
} // namespace

CHexEdit::CHexEdit(QWidget* parent)
    : FilteredEdit(acceptsHexOrBlank, parent)
{
}

void CHexEdit::attachToMultiLine(QPlainTextEdit* edit) { controls::filterTyping(edit, acceptsHexOrBlank); }
