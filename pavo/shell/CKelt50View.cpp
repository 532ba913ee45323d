#include "pavo/shell/CKelt50View.h"

#include "pavo/shell/CCardTreeDlg.h"

#include <QPainter>

namespace {

const QColor kViewBackground { 0, 139, 139 };

} // namespace

CKelt50View::CKelt50View(QWidget* parent)
    : QWidget(parent)
    , m_pTreeDlg(std::make_unique<CCardTreeDlg>(this))
{
    // The background is painted here, so the system need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CKelt50View::~CKelt50View() = default;

void CKelt50View::paintEvent(QPaintEvent*)
{
    // The pane's window is made at the first paint, as the view draws.
    if (!m_bTreeCreated) {
        m_bTreeCreated = true;
        m_pTreeDlg->CreateChild(this);
    }
    PlaceTreePane();

    QPainter painter(this);
    painter.fillRect(rect(), kViewBackground);
}

void CKelt50View::OnDraw(QPainter&, const QRect&) const { }

void CKelt50View::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceTreePane();
}

void CKelt50View::PlaceTreePane()
{
    if (!m_bTreeCreated) return;
    const QRect client = rect();
    const QRect pane(client.left(), client.top(), kTreePaneWidth, client.height());
    if (m_pTreeDlg->geometry() != pane) m_pTreeDlg->setGeometry(pane);
}
