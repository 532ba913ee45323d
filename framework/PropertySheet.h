// Property sheets: pages built from templates, each initialised the first time
// it is shown and told whenever it becomes active or stops being active.
#pragma once

#include "Dialog.h"

#include <QWidget>

#include <vector>

class QTabWidget;

namespace fw {

class PropertySheet;

class PropertyPage : public QWidget, public TemplateWindow {
    Q_OBJECT
public:
    // The tab caption is the template's caption.
    explicit PropertyPage(int templateId, QWidget* parent = nullptr);

    int templateId() const { return m_templateId; }
    QString caption() const;
    PropertySheet* sheet() const { return m_sheet; }
    bool initialised() const { return m_initialised; }

    // Runs OnInitDialog once; the sheet calls it when the page is first shown.
    void ensureInitialised();

    void onCommand(int id, std::function<void()> handler) { controls().onClicked(id, std::move(handler)); }

protected:
    // Default: load the members into the controls.
    virtual bool OnInitDialog();
    // Called each time the page becomes the active page, after its first initialisation.
    virtual bool OnSetActive() { return true; }
    // Called when another page is about to become active; false keeps this one.
    virtual bool OnKillActive() { return true; }

private:
    friend class PropertySheet;
    int m_templateId;
    PropertySheet* m_sheet = nullptr;
    bool m_initialised = false;
};

// A tab set of pages. Embedded in a dialog (as the dialogs with a sheet inside
// them do) or run as a dialog of its own with DoModal.
class PropertySheet : public QDialog {
    Q_OBJECT
public:
    explicit PropertySheet(const QString& caption, QWidget* parent = nullptr, int startPage = 0);

    // Adds a page; the sheet does not take ownership (pages are members of their dialog).
    void AddPage(PropertyPage* page);
    int GetPageCount() const;
    PropertyPage* GetPage(int index) const;
    int GetActiveIndex() const;
    PropertyPage* GetActivePage() const;
    // Switches pages as a click on the tab would (OnKillActive may refuse).
    bool SetActivePage(int index);

    // Places the sheet as a child inside parent at rect (pixels), without its own buttons.
    void CreateEmbedded(QWidget* parent, const QRect& rect);

    int DoModal();

    QTabWidget* tabs() const { return m_tabs; }

private:
    void activate(int index);
    QTabWidget* m_tabs;
    std::vector<PropertyPage*> m_pages;
    int m_startPage;
    int m_active = -1;
    bool m_switching = false;
};

}  // namespace fw
