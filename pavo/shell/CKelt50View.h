// The view: dark cyan, with the tree pane along its left edge.
#pragma once

#include <QRect>
#include <QWidget>

#include <memory>

class CCardTreeDlg;

class CKelt50View : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTreePaneWidth = 400; // pixels

    explicit CKelt50View(QWidget* parent = nullptr);
    ~CKelt50View() override;

    CCardTreeDlg* treePane() const { return m_pTreeDlg.get(); }

    // Draws the document onto a printed page: it holds nothing, so the page
    // stays blank (the window's colour and the tree pane are not the document).
    void OnDraw(QPainter& painter, const QRect& page) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceTreePane();

    std::unique_ptr<CCardTreeDlg> m_pTreeDlg;
    bool m_bTreeCreated = false;
};
