// "Ultralight CARD": the 16 pages of an Ultralight as a grid the dialog paints
// itself, edited in place with a caret and hex keys; finds and halts the card
// and writes pages 3 to 15 back.
#pragma once

#include "pavo/res/ids_ultralight.h"

#include "ui/controls/CSolidCaret.h"
#include "ui/framework/Dialog.h"
#include "pavo/shell/ReaderLibrary.h"

#include <QRect>

#include <array>
#include <cstdint>

class QWidget;

class CUltralightDlg : public fw::Dialog {
    Q_OBJECT
public:
    explicit CUltralightDlg(QWidget* parent = nullptr);
    ~CUltralightDlg() override;

    static constexpr int kPages = 16;
    static constexpr int kPageBytes = 4;
    static constexpr int kCells = kPages * kPageBytes;

    // Page p, byte b is element 4p + b.
    std::array<uint8_t, kCells> m_abPages {};
    // Screen rectangle of each cell, client coordinates, recomputed by every paint.
    std::array<QRect, kCells> m_arcCells {};
    // The current cell; -1 until a double-click chose one, and keys change
    // nothing before that.
    int m_nRow = -1;
    int m_nCol = -1;
    bool m_bLowNibble = false;

    // The caret the dialog shows on the current digit (hidden when none).
    CSolidCaret* caret() const { return m_pCaret; }

protected:
    bool OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnFindCard();
    void OnReadCard();
    void OnWriteCard();
    void OnHalt();

    void ReadAllPages();
    void MoveCaret(int row, int col, bool low);
    bool HandleGridKey(int key);
    void EnterDigit(char digit);

    CSolidCaret* m_pCaret = nullptr;

    pavo::ReaderLibrary m_library;
    KELT_FUNCTION(rk_request_ultralt);
    KELT_FUNCTION(rk_anticall_ultralt);
    KELT_FUNCTION(rk_select_ultralt);
    KELT_FUNCTION(rk_read_ultralt);
    KELT_FUNCTION(rk_write_ultralt);
    KELT_FUNCTION(rk_halt_ultralt);
    KELT_FUNCTION(hex_a);
};
