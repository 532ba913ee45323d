#include "corvid/CView.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QResizeEvent>
#include <QScrollArea>

CFormView::CFormView(int templateId, QWidget* parent)
    : CView(parent)
    , m_templateId(templateId)
    , m_pScroll(new QScrollArea(this))
    , m_pForm(new QWidget)
{
    buildControls(m_pForm, templateId);
    const fw::DialogTemplate& form = controls().dialogTemplate();
    m_pForm->setFixedSize(fw::dialogUnitsToPixels(controls().baseUnits(), 0, 0, form.cx, form.cy).size());
    m_pScroll->setFrameShape(QFrame::NoFrame);
    m_pScroll->setWidget(m_pForm);
    m_pScroll->setWidgetResizable(false);
}

void CFormView::OnInitialUpdate()
{
    // The form view's own initial update shows the members in the controls.
    UpdateData(false);
}

void CFormView::resizeEvent(QResizeEvent* event)
{
    m_pScroll->setGeometry(QRect(QPoint(0, 0), event->size()));
    CView::resizeEvent(event);
}

void CFormView::CheckRadioButton(int firstId, int lastId, int checkedId)
{
    for (int id = firstId; id <= lastId; ++id)
        if (auto* button = itemAs<QAbstractButton>(id)) button->setChecked(id == checkedId);
}

bool CFormView::IsChecked(int id) const
{
    auto* button = itemAs<QAbstractButton>(id);
    return button != nullptr && button->isChecked();
}

void CFormView::SelectItem(int comboId, int index)
{
    if (auto* combo = itemAs<QComboBox>(comboId)) combo->setCurrentIndex(index);
}

int CFormView::SelectedItem(int comboId) const
{
    auto* combo = itemAs<QComboBox>(comboId);
    return combo ? combo->currentIndex() : -1;
}
