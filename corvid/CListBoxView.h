// The log pane: one list box whose newest line stands at the top, selected.
#pragma once

#include "corvid/CView.h"

class QListWidget;

class CListBoxView : public CView {
    Q_OBJECT
public:
    explicit CListBoxView(QWidget* parent = nullptr);

    // Creates the list box at (0, 0)-(1000, 200) of the view; it keeps that
    // size whatever the pane's.
    void OnInitialUpdate() override;

    void InsertLine(const QString& text);
    void Clear();

    QListWidget* list() const { return m_pList; }
    // The lines from the top (newest) down.
    QStringList lines() const;

private:
    QListWidget* m_pList = nullptr;
};
