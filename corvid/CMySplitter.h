// The static splitter of the main frame: two rows, one column. Pane (0, 0)
// holds the form view, pane (1, 0) the log.
#pragma once

#include <QSize>
#include <QSplitter>

#include <functional>
#include <vector>

class CView;
class CMainFrame;

class CMySplitter : public QSplitter {
    Q_OBJECT
public:
    static constexpr int kRows = 2;
    static constexpr int kColumns = 1;

    explicit CMySplitter(CMainFrame* frame);

    // Places view in an empty pane with its initial size (cx, cy) and runs its
    // initial update.
    void CreateView(int row, int column, CView* view, QSize size);

    // The view in a pane, or nullptr.
    CView* GetPane(int row, int column) const;

    // Replaces the view of a pane by a new view of class View attached to the
    // same document; false when the pane already shows a View.
    template <class View>
    bool ReplaceView(int row, int column, QSize size)
    {
        return ReplaceView(
            row, column, View::staticMetaObject, [] { return new View; }, size);
    }
    bool ReplaceView(int row, int column, const QMetaObject& viewClass, const std::function<CView*()>& create,
        QSize size);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int indexOf(int row, int column) const;
    void setRowHeight(int index, int height);
    void applyHeights();
    CMainFrame* m_pFrame;
    std::vector<int> m_heights; // pixels, by row; the last row takes the rest
    bool m_userMoved = false;
};
