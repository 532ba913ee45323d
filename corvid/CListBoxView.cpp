#include "corvid/CListBoxView.h"

#include "corvid/res/ids.h"

#include <QListWidget>

namespace {
constexpr QRect kListRect { 0, 0, 1000, 200 }; // pixels of the view, as created
}

CListBoxView::CListBoxView(QWidget* parent)
    : CView(parent)
{
}

void CListBoxView::OnInitialUpdate()
{
    if (m_pList) return;
    m_pList = new QListWidget(this);
    m_pList->setGeometry(kListRect);
    m_pList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Lines are inserted at the top, never added, so sorting would change nothing.
    m_pList->setSortingEnabled(false);
    const QString id = QString::number(corvid::ids::IDC_LOG_LIST);
    m_pList->setObjectName(id);
    m_pList->setAccessibleDescription(id);
    m_pList->setAccessibleName(QStringLiteral("日志"));
    m_pList->show();
}

void CListBoxView::InsertLine(const QString& text)
{
    if (!m_pList) OnInitialUpdate();
    m_pList->insertItem(0, text);
    m_pList->setCurrentRow(0);
}

void CListBoxView::Clear()
{
    if (!m_pList) return;
    m_pList->clear();
    update();
}

QStringList CListBoxView::lines() const
{
    QStringList all;
    if (!m_pList) return all;
    for (int i = 0; i < m_pList->count(); ++i) all << m_pList->item(i)->text();
    return all;
}
