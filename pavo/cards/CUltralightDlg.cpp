#include "pavo/cards/CUltralightDlg.h"

#include "ui/framework/MessageBox.h"
#include "ui/framework/Resources.h"
#include "pavo/res/ids.h"
#include "pavo/shell/Globals.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace pavo::ids;

namespace {

constexpr unsigned char kRequestAll = 1; // wakes halted cards too
constexpr int kFirstWrittenPage = 3; // pages 0-2 hold the serial number and the lock bytes
constexpr int kFirstEditableRow = 2; // bytes 2 and 3 of page 2, the lock bytes
constexpr int kFirstEditableColumnOfRow2 = 2;
constexpr int kPageBuffer = CUltralightDlg::kPageBytes + 1; // the library's page buffer ends in a zero byte

const QColor kFrameGrey(220, 220, 220);
const QColor kFrameBrown(165, 42, 42);
const QColor kCellBlue(100, 149, 237);
const QColor kReadOnlyText(105, 105, 105);
const QColor kHeaderText(0, 0, 255);

// The grid's layout in pixels as designed for the System font on a 96 dpi
// screen (a character cell 16 pixels high), scaled with the dialog's font so
// that every digit stays inside its cell on a high-dpi screen or with a
// larger font.
constexpr double kDesignFontHeight = 16.0;
struct GridGeometry {
    explicit GridGeometry(const QFont& font)
    {
        const QFontMetrics metrics(font);
        int digit = 0;
        for (char c : QByteArrayView("0123456789ABCDEF")) digit = std::max(digit, metrics.horizontalAdvance(QLatin1Char(c)));
        scale = std::max(1.0, metrics.height() / kDesignFontHeight);
        cellWidth = std::max(scaled(20), 2 * digit + 4);
        cellHeight = std::max(scaled(20), metrics.height() + 2);
        lowNibbleOffset = std::max(scaled(8), digit);
        caretWidth = std::max(scaled(8), digit);
        caretHeight = std::max(scaled(13), metrics.ascent());
        // The page labels end before the brown frame, 5 design pixels left of the cells' area.
        labelOffset = std::max(scaled(37), metrics.horizontalAdvance(QStringLiteral("Pg15")) + scaled(5) + 2);
        headerOffset = std::max(scaled(22), metrics.height() + 6);
        ascent = metrics.ascent();
    }
    int scaled(int pixels) const { return static_cast<int>(std::lround(pixels * scale)); }
    // A rectangle inset from the client rectangle by design pixels.
    QRect inset(const QRect& client, int left, int top, int right, int bottom) const
    {
        return QRect(QPoint(client.left() + scaled(left), client.top() + scaled(top)),
            QPoint(client.right() - scaled(right), client.bottom() - scaled(bottom)));
    }

    double scale = 1.0;
    int cellWidth = 20;
    int cellHeight = 20;
    int lowNibbleOffset = 8;
    int caretWidth = 8;
    int caretHeight = 13;
    int labelOffset = 37;
    int headerOffset = 22;
    int ascent = 0;
};

bool Editable(int row, int col)
{
    if (row < kFirstEditableRow || row >= CUltralightDlg::kPages || col < 0 || col >= CUltralightDlg::kPageBytes)
        return false;
    return row > kFirstEditableRow || col >= kFirstEditableColumnOfRow2;
}

int CellIndex(int row, int col) { return row * CUltralightDlg::kPageBytes + col; }

// Text drawn from its top-left corner on an opaque background, as a text
// output of the dialog's device context.
void DrawText(QPainter& painter, const GridGeometry& grid, int x, int y, const QString& text, const QColor& colour,
    const QColor& background)
{
    painter.setPen(colour);
    painter.setBackground(background);
    painter.drawText(QPoint(x, y + grid.ascent), text);
}

} // namespace

CUltralightDlg::CUltralightDlg(QWidget* parent)
    : fw::Dialog(IDD_ULTRALIGHT, parent)
{
}

CUltralightDlg::~CUltralightDlg()
{
    if (qApp) qApp->removeEventFilter(this);
}

bool CUltralightDlg::OnInitDialog()
{
    fw::Dialog::OnInitDialog();
    m_pCaret = new CSolidCaret(this);

    onCommand(IDC_UL_FIND_CARD, [this] { OnFindCard(); });
    onCommand(IDC_UL_READ_CARD, [this] { OnReadCard(); });
    onCommand(IDC_UL_WRITE_CARD, [this] { OnWriteCard(); });
    onCommand(IDC_UL_HALT, [this] { OnHalt(); });
    // The grid keys are the dialog's whichever control has the focus.
    qApp->installEventFilter(this);

    ReadAllPages();
    return true;
}

void CUltralightDlg::ReadAllPages()
{
    uint32_t number = 0;
    // As the reader's own sequence: only the select tells whether a card is there.
    rk_request_ultralt(g_nReaderHandle, kRequestAll);
    rk_anticall_ultralt(g_nReaderHandle, &number);
    if (rk_select_ultralt(g_nReaderHandle, number) != 0) {
        fw::messageBox(this, fw::loadString(IDS_NO_CARD_NOW));
        return;
    }
    for (int page = 0; page < kPages; ++page) {
        unsigned char buffer[kPageBuffer] = {};
        const int status = rk_read_ultralt(g_nReaderHandle, static_cast<unsigned char>(page), buffer);
        if (status != 0) {
            fw::messageBox(this, fw::loadString(IDS_READ) + QString::number(page) + fw::loadString(IDS_PAGE_FAILED) + QStringLiteral(",") + fw::loadString(IDS_REASON) + QStringLiteral(":") + QString::number(status));
            return;
        }
        std::copy_n(buffer, kPageBytes, m_abPages.begin() + CellIndex(page, 0));
    }
}

void CUltralightDlg::OnReadCard()
{
    ReadAllPages();
    repaint();
}

void CUltralightDlg::OnFindCard()
{
    setItemText(IDC_UL_STATUS, QString());
    if (rk_request_ultralt(g_nReaderHandle, kRequestAll) != 0) {
        setItemText(IDC_UL_STATUS, fw::loadString(IDS_FIND_CARD_REQUEST_ERROR));
        return;
    }
    uint32_t number = 0;
    if (rk_anticall_ultralt(g_nReaderHandle, &number) != 0) {
        setItemText(IDC_UL_STATUS, fw::loadString(IDS_FIND_CARD_ANTICOLL_ERROR));
        return;
    }
    if (rk_select_ultralt(g_nReaderHandle, number) != 0) {
        setItemText(IDC_UL_STATUS, fw::loadString(IDS_FIND_CARD_SELECT_ERROR));
        return;
    }
    setItemText(IDC_UL_STATUS, fw::loadString(IDS_CARD_NUMBER) + QString::asprintf("\n%u", number));
}

void CUltralightDlg::OnWriteCard()
{
    setItemText(IDC_UL_STATUS, QString());
    // Pages 0-2 are never written: edits of the lock bytes stay in the grid.
    for (int page = kFirstWrittenPage; page < kPages; ++page) {
        unsigned char buffer[kPageBuffer] = {};
        std::copy_n(m_abPages.begin() + CellIndex(page, 0), kPageBytes, buffer);
        if (rk_write_ultralt(g_nReaderHandle, static_cast<unsigned char>(page), buffer) != 0) {
            setItemText(IDC_UL_STATUS, fw::joinStrings({ IDS_WRITE, IDS_CARD, IDS_FAILED }));
            return;
        }
    }
    setItemText(IDC_UL_STATUS, fw::loadString(IDS_PAGES_WRITE_SUCCESS));
}

void CUltralightDlg::OnHalt()
{
    const bool halted = rk_halt_ultralt(g_nReaderHandle) == 0;
    setItemText(IDC_UL_STATUS, halted ? QStringLiteral("Halt OK!") : QStringLiteral("Halt Error!"));
}

void CUltralightDlg::paintEvent(QPaintEvent* event)
{
    fw::Dialog::paintEvent(event);
    QPainter painter(this);
    painter.setFont(font());
    painter.setBackgroundMode(Qt::OpaqueMode);
    const GridGeometry grid(font());
    const QRect client = rect();
    painter.fillRect(grid.inset(client, 20, 15, 200, 20), kFrameGrey);
    painter.fillRect(grid.inset(client, 55, 35, 210, 40), kFrameBrown);
    const QRect inner = grid.inset(client, 60, 40, 215, 45);
    painter.fillRect(inner, kCellBlue);

    const QString pg = fw::loadString(IDS_PG);
    const int firstCellX = inner.left() + grid.scaled(10);
    for (int page = 0; page < kPages; ++page) {
        const int y = inner.top() + grid.cellHeight * page;
        DrawText(painter, grid, inner.left() - grid.labelOffset, y, pg + QString::number(page), Qt::black, kFrameGrey);
        const QColor text = page < kFirstEditableRow ? kReadOnlyText : QColor(Qt::black);
        for (int b = 0; b < kPageBytes; ++b) {
            const int x = firstCellX + grid.cellWidth * b;
            DrawText(painter, grid, x, y, QString::asprintf("%02x     ", m_abPages[CellIndex(page, b)]).toUpper(), text,
                kCellBlue);
            m_arcCells[CellIndex(page, b)] = QRect(x, y, grid.cellWidth, grid.cellHeight);
        }
    }
    for (int b = 0; b < kPageBytes; ++b)
        DrawText(painter, grid, firstCellX + grid.cellWidth * b, inner.top() - grid.headerOffset,
            QString::asprintf("B%d     ", b), kHeaderText, kFrameGrey);
}

void CUltralightDlg::MoveCaret(int row, int col, bool low)
{
    // Only editable cells take the caret (a row or column past the grid neither).
    if (!Editable(row, col)) return;
    const GridGeometry grid(font());
    const QRect& cell = m_arcCells[CellIndex(row, col)];
    m_pCaret->setGeometry(cell.left() + (low ? grid.lowNibbleOffset : 0), cell.top(), grid.caretWidth, grid.caretHeight);
    m_pCaret->raise();
    m_pCaret->show();
}

void CUltralightDlg::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        fw::Dialog::mouseDoubleClickEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const auto hit = std::find_if(m_arcCells.begin(), m_arcCells.end(), [&](const QRect& cell) {
        return cell.isValid() && cell.contains(point);
    });
    if (hit == m_arcCells.end()) {
        fw::Dialog::mouseDoubleClickEvent(event);
        return;
    }
    const int index = static_cast<int>(hit - m_arcCells.begin());
    const int row = index / kPageBytes;
    const int col = index % kPageBytes;
    if (!Editable(row, col)) return;
    MoveCaret(row, col, false);
    m_nRow = row;
    m_nCol = col;
    m_bLowNibble = false;
}

bool CUltralightDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && widget->window() == this) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Access keys (Alt) and system keys are the dialog's usual ones.
            if ((key->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) == 0 && HandleGridKey(key->key())) return true;
        }
    }
    return fw::Dialog::eventFilter(watched, event);
}

void CUltralightDlg::keyPressEvent(QKeyEvent* event)
{
    if ((event->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) == 0 && HandleGridKey(event->key())) return;
    fw::Dialog::keyPressEvent(event);
}

bool CUltralightDlg::HandleGridKey(int key)
{
    const bool digit = key >= Qt::Key_0 && key <= Qt::Key_9;
    const bool letter = key >= Qt::Key_A && key <= Qt::Key_F;
    const bool handled = digit || letter || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    if (!handled) return false;
    // Before a double-click chose a cell the keys are taken but change nothing.
    if (!Editable(m_nRow, m_nCol)) return true;

    int& row = m_nRow;
    int& col = m_nCol;
    bool& low = m_bLowNibble;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_pCaret->hide();
        break;
    case Qt::Key_Left:
        if (low) {
            low = false;
            MoveCaret(row, col, false);
        } else if ((col > 0 && row > kFirstEditableRow) || (row == kFirstEditableRow && col > kFirstEditableColumnOfRow2)) {
            --col;
            low = true;
            MoveCaret(row, col, true);
        }
        break;
    case Qt::Key_Right:
        if (!low) {
            low = true;
            MoveCaret(row, col, true);
        } else if (col < kPageBytes - 1) {
            ++col;
            low = false;
            MoveCaret(row, col, false);
        }
        break;
    case Qt::Key_Up:
        if (row > kFirstWrittenPage || (row == kFirstWrittenPage && col >= kFirstEditableColumnOfRow2)) {
            --row;
            MoveCaret(row, col, low);
        }
        break;
    case Qt::Key_Down:
        if (row < kPages - 1) {
            ++row;
            MoveCaret(row, col, low);
        }
        break;
    default:
        EnterDigit(static_cast<char>(digit ? '0' + (key - Qt::Key_0) : 'A' + (key - Qt::Key_A)));
        break;
    }
    return true;
}

void CUltralightDlg::EnterDigit(char digit)
{
    m_pCaret->hide();
    uint8_t& cell = m_abPages[CellIndex(m_nRow, m_nCol)];
    char text[3] = {};
    hex_a(text, &cell, 2);
    text[m_bLowNibble ? 1 : 0] = digit;
    cell = static_cast<uint8_t>(QByteArray(text, 2).toUInt(nullptr, 16));
    // Only the digit is drawn again; the caret stays on it for the next key.
    const GridGeometry grid(font());
    const QRect& rect = m_arcCells[CellIndex(m_nRow, m_nCol)];
    update(QRect(rect.left() + (m_bLowNibble ? grid.lowNibbleOffset : 0), rect.top(), grid.caretWidth, grid.cellHeight));
    m_pCaret->show();
}
