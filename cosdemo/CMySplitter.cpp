#include "cosdemo/CMySplitter.h"

#include "cosdemo/CCorvidDoc.h"
#include "cosdemo/CMainFrame.h"
#include "cosdemo/CView.h"

#include <QList>

CMySplitter::CMySplitter(CMainFrame* frame) : QSplitter(Qt::Vertical, frame), m_pFrame(frame)
{
    setChildrenCollapsible(false);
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

void CMySplitter::setRowHeight(int index, int height)
{
    QList<int> heights = sizes();
    if (index < 0 || index >= heights.size()) return;
    heights[index] = height;
    setSizes(heights);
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
    const QList<int> heights = sizes();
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
    QList<int> newHeights = heights;
    if (index < newHeights.size()) newHeights[index] = size.height();
    setSizes(newHeights);
    if (wasActive) m_pFrame->SetActiveView(view);
    // The new view is laid out, initialised and painted before the command returns.
    view->OnInitialUpdate();
    view->show();
    view->update();
    return true;
}
