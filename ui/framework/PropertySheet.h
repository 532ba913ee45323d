// Property sheets: pages built from templates, each initialised the first time
// it is shown and told whenever it becomes active or stops being active.
#pragma once

#include "Dialog.h"

#include <QPointer>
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
    // Leaves its sheet; a sheet that loses a page stops telling pages anything.
    ~PropertyPage() override;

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
    QPointer<QWidget> m_owner; // the parent the page had before the sheet took it
    bool m_initialised = false;
};

// A tab set of pages. Embedded in a dialog (as the dialogs with a sheet inside
// them do) or run as a dialog of its own with DoModal (with OK and Cancel
// buttons; IDOK or IDCANCEL). The sheet starts, initialising and activating the
// start page, when it is embedded or run, or else when it is first shown.
// Pages and sheet may be members of one dialog in any order: the sheet gives
// its pages back before it goes.
class PropertySheet : public QDialog {
    Q_OBJECT
public:
    explicit PropertySheet(const QString& caption, QWidget* parent = nullptr, int startPage = 0);
    ~PropertySheet() override;

    // Adds a page; the sheet does not take ownership (pages are members of their dialog).
    void AddPage(PropertyPage* page);
    int GetPageCount() const;
    PropertyPage* GetPage(int index) const;
    int GetActiveIndex() const;
    PropertyPage* GetActivePage() const;
    // Switches pages as a click on the tab would (OnKillActive may refuse).
    // Before the sheet has started it chooses the start page.
    bool SetActivePage(int index);

    // Places the sheet as a child inside parent at rect (pixels), without its own
    // buttons; an empty rect size keeps the sheet's natural size.
    void CreateEmbedded(QWidget* parent, const QRect& rect);

    int DoModal();

    QTabWidget* tabs() const { return m_tabs; }

protected:
    void showEvent(QShowEvent* event) override;
    // Embedded, Enter and Escape go on to the dialog around the sheet.
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override; // IDCANCEL

private:
    friend class PropertyPage;
    void start();
    bool activate(int index);
    void showTabQuietly(int index);
    void onTabChanged(int index);
    void pageDestroyed(PropertyPage* page);
    QTabWidget* m_tabs;
    std::vector<QPointer<PropertyPage>> m_pages;
    int m_startPage;
    int m_active = -1;
    bool m_switching = false;
    bool m_started = false;
    bool m_closing = false;
    bool m_hasButtons = false;
};

// Embeds sheet in a template dialog at (x, y) dialog units with every tab in
// sight. A sheet larger than the template foresees is not cut off: the dialog
// grows around it and moves cornerButton (its Exit) to the new bottom right.
void EmbedSheetInDialog(PropertySheet& sheet, Dialog& dialog, int x, int y, QWidget* cornerButton);

} // namespace fw
