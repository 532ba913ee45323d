#include "ui/controls/CHexBlockEdit.h"

#include "ui/controls/ControlColours.h"
#include "ui/framework/MessageBox.h"

#include <QFocusEvent>
#include <QTimer>

namespace {

constexpr int kBlockChars = 32;

bool acceptsHex(QChar c)
{
    return controls::isHexDigit(c) || c == u'\b';
}

} // namespace

CHexBlockEdit::CHexBlockEdit(QWidget* parent)
    : FilteredEdit(acceptsHex, parent)
{
    controls::keepColours(this, { { QPalette::Text, QColor(255, 0, 0), false }, { QPalette::Base, QColor(255, 255, 255), true } });
}

void CHexBlockEdit::focusOutEvent(QFocusEvent* event)
{
    FilteredEdit::focusOutEvent(event);
    // The window losing activation (another window, a message box) or a
    // popup menu opening does not move the focus to another control.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (text().size() >= kBlockChars) {
        m_bComplete = 1;
        return;
    }
    // Shown once the focus has settled on the next control: a modal box inside
    // the focus change would swallow the mouse release of a clicked button and
    // leave it pressed. Dropped if the edit is destroyed first.
    QTimer::singleShot(0, this, &CHexBlockEdit::warnTooShort);
}

void CHexBlockEdit::warnTooShort()
{
    if (!m_tooShortText.isEmpty()) fw::messageBox(this, m_tooShortText);
}
