#include "corvid/CMySplitter.h"

#include "corvid/CCorvidDoc.h"
#include "corvid/CMainFrame.h"
#include "corvid/CView.h"

#include <QList>
#include <QResizeEvent>

#include <algorithm>

CMySplitter::CMySplitter(CMainFrame* frame)
    : QSplitter(Qt::Vertical, frame)
    , m_pFrame(frame)
{
    setChildrenCollapsible(false);
    // Once the user drags the bar, the rows keep the heights given to them.
    connect(this, &QSplitter::splitterMoved, this, [this] { m_userMoved = true; });
}

int CMySplitter::indexOf(int row, int column) const
{
    if (row < 0 || row >= kRows || column < 0 || column >= kColumns) return -1;
    return row * kColumns + column;
}

CView* CMySplitter::GetPane(int row, int column) const
{
    const int index = indexOf(row, column);
    if (index < 0 || index >= count()) return nullptr;
    return qobject_cast<CView*>(widget(index));
}

// A row keeps the height asked for; the last row takes what is left, as the
// panes of a static splitter do.
void CMySplitter::setRowHeight(int index, int height)
{
    if (index < 0 || index >= count()) return;
    m_heights.resize(count(), 0);
    m_heights[index] = height;
    applyHeights();
}

void CMySplitter::applyHeights()
{
    if (count() == 0) return;
    m_heights.resize(count(), 0);
    QList<int> heights(m_heights.begin(), m_heights.end());
    int fixed = 0;
    for (int i = 0; i + 1 < heights.size(); ++i) fixed += heights[i];
    heights.back() = std::max(heights.back(), height() - fixed - handleWidth() * (count() - 1));
    setSizes(heights);
}

void CMySplitter::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    if (!m_userMoved) applyHeights();
}

void CMySplitter::CreateView(int row, int column, CView* view, QSize size)
{
    const int index = indexOf(row, column);
    if (index < 0 || view == nullptr) return;
    view->SetDocument(m_pFrame->GetDocument());
    insertWidget(index, view);
    setRowHeight(index, size.height());
    view->OnInitialUpdate();
}

bool CMySplitter::ReplaceView(int row, int column, const QMetaObject& viewClass,
    const std::function<CView*()>& create, QSize size)
{
    const int index = indexOf(row, column);
    CView* old = GetPane(row, column);
    if (index < 0 || old == nullptr) return false;
    if (old->metaObject() == &viewClass) return false;
    CCorvidDoc* document = old->GetDocument();
    const bool wasActive = m_pFrame->GetActiveView() == old || m_pFrame->GetActiveView() == nullptr;
    // The document outlives the view it loses.
    if (document) document->m_bAutoDelete = false;
    if (m_pFrame->GetActiveView() == old) m_pFrame->SetActiveView(nullptr);
    old->hide();
    old->setParent(nullptr);
    delete old;
    if (document) document->m_bAutoDelete = true;
    CView* view = create();
    view->SetDocument(document);
    insertWidget(index, view);
    setRowHeight(index, size.height());
    if (wasActive) m_pFrame->SetActiveView(view);
    // The new view is laid out, initialised and painted before the command returns.
    view->OnInitialUpdate();
    view->show();
    view->update();
    return true;
}
