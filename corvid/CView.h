// What every view of Corvid's splitter has: the document it shows and its
// initial update, run once after the view is placed in its pane.
#pragma once

#include "ui/framework/Dialog.h"

#include <QWidget>

class CCorvidDoc;
class QScrollArea;

class CView : public QWidget {
    Q_OBJECT
public:
    explicit CView(QWidget* parent = nullptr)
        : QWidget(parent)
    {
    }

    CCorvidDoc* GetDocument() const { return m_pDocument; }
    void SetDocument(CCorvidDoc* document) { m_pDocument = document; }

    virtual void OnInitialUpdate() { }

private:
    CCorvidDoc* m_pDocument = nullptr;
};

// A view showing a form template: its controls are built when the view is
// constructed and found by id; the form scrolls when the pane is smaller.
class CFormView : public CView, public fw::TemplateWindow {
    Q_OBJECT
public:
    explicit CFormView(int templateId, QWidget* parent = nullptr);

    int templateId() const { return m_templateId; }
    // The widget that holds the form's controls.
    QWidget* form() const { return m_pForm; }

    void OnInitialUpdate() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

    // Checks one radio button of a group and clears the others, as CheckRadioButton.
    void CheckRadioButton(int firstId, int lastId, int checkedId);
    bool IsChecked(int id) const;
    void SelectItem(int comboId, int index);
    int SelectedItem(int comboId) const;

private:
    int m_templateId;
    QScrollArea* m_pScroll;
    QWidget* m_pForm;
};
