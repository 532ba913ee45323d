#include "ui/framework/PropertySheet.h"

#include "ui/framework/Application.h"
#include "ui/framework/MessageBox.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace fw {

PropertyPage::PropertyPage(int templateId, QWidget* parent)
    : QWidget(parent)
    , m_templateId(templateId)
{
    buildControls(this, templateId);
    applyDialogColours(this);
    const DialogTemplate& pageTemplate = controls().dialogTemplate();
    const QSize size = dialogUnitsToPixels(controls().baseUnits(), 0, 0, pageTemplate.cx, pageTemplate.cy).size();
    resize(size);
    setMinimumSize(size);
}

PropertyPage::~PropertyPage()
{
    if (m_sheet) m_sheet->pageDestroyed(this);
}

QString PropertyPage::caption() const
{
    const char* caption = controls().dialogTemplate().caption;
    return QString::fromUtf8(caption ? caption : "");
}

void PropertyPage::ensureInitialised()
{
    if (m_initialised) return;
    m_initialised = true;
    OnInitDialog();
}

bool PropertyPage::OnInitDialog()
{
    UpdateData(false);
    return true;
}

PropertySheet::PropertySheet(const QString& caption, QWidget* parent, int startPage)
    : QDialog(parent)
    , m_tabs(new QTabWidget(this))
    , m_startPage(startPage)
{
    setWindowTitle(caption);
    applyDialogColours(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
    connect(m_tabs, &QTabWidget::currentChanged, this, &PropertySheet::onTabChanged);
}

PropertySheet::~PropertySheet()
{
    m_closing = true;
    const QSignalBlocker blocker(m_tabs);
    // The pages are not ours: hand each back to the parent it came with.
    for (const QPointer<PropertyPage>& pointer : m_pages) {
        PropertyPage* page = pointer.data();
        if (!page) continue;
        QWidget* owner = page->m_owner.data();
        page->m_sheet = nullptr;
        page->hide();
        page->setParent(owner);
    }
    m_pages.clear();
}

void PropertySheet::AddPage(PropertyPage* page)
{
    if (!page || page->m_sheet) return;
    page->m_sheet = this;
    page->m_owner = page->parentWidget();
    m_pages.emplace_back(page);
    {
        const bool switching = std::exchange(m_switching, true);
        m_tabs->addTab(page, page->caption());
        m_switching = switching;
    }
    if (m_started && m_active < 0) activate(GetPageCount() - 1);
}

int PropertySheet::GetPageCount() const { return static_cast<int>(m_pages.size()); }

PropertyPage* PropertySheet::GetPage(int index) const
{
    if (index < 0 || index >= GetPageCount()) return nullptr;
    return m_pages[static_cast<std::size_t>(index)];
}

int PropertySheet::GetActiveIndex() const
{
    if (m_started) return m_active;
    return m_startPage >= 0 && m_startPage < GetPageCount() ? m_startPage : 0;
}

PropertyPage* PropertySheet::GetActivePage() const { return GetPage(GetActiveIndex()); }

bool PropertySheet::SetActivePage(int index)
{
    if (index < 0 || index >= GetPageCount()) return false;
    if (!m_started) {
        m_startPage = index;
        return true;
    }
    return activate(index);
}

void PropertySheet::CreateEmbedded(QWidget* parent, const QRect& rect)
{
    setParent(parent, Qt::Widget);
    if (rect.size().isEmpty()) {
        adjustSize();
        move(rect.topLeft());
    } else {
        setGeometry(rect);
    }
    start();
    show();
}

int PropertySheet::DoModal()
{
    if (!m_hasButtons) {
        m_hasButtons = true;
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        layout()->addWidget(buttons);
        layout()->setContentsMargins(6, 6, 6, 6);
        connect(buttons, &QDialogButtonBox::accepted, this, [this] {
            // The page being left validates itself, as on a switch.
            PropertyPage* page = GetActivePage();
            if (page && !page->OnKillActive()) return;
            done(IDOK);
        });
        connect(buttons, &QDialogButtonBox::rejected, this, &PropertySheet::reject);
    }
    start();
    return exec();
}

void PropertySheet::reject() { done(IDCANCEL); }

void PropertySheet::showEvent(QShowEvent* event)
{
    start();
    QDialog::showEvent(event);
}

void PropertySheet::keyPressEvent(QKeyEvent* event)
{
    if (isWindow()) {
        QDialog::keyPressEvent(event);
    } else {
        QWidget::keyPressEvent(event);
    }
}

void PropertySheet::start()
{
    if (m_started || m_closing) return;
    const int index = GetActiveIndex();
    m_started = true;
    if (!m_pages.empty()) activate(index);
}

bool PropertySheet::activate(int index)
{
    if (m_closing || index < 0 || index >= GetPageCount()) return false;
    if (index == m_active) {
        showTabQuietly(index);
        return true;
    }
    if (PropertyPage* current = GetPage(m_active); current && !current->OnKillActive()) return false;
    showTabQuietly(index);
    m_active = index;
    PropertyPage* page = GetPage(index);
    page->ensureInitialised();
    page->OnSetActive();
    return true;
}

void PropertySheet::showTabQuietly(int index)
{
    const bool switching = std::exchange(m_switching, true);
    m_tabs->setCurrentIndex(index);
    m_switching = switching;
}

void PropertySheet::onTabChanged(int index)
{
    if (m_switching || m_closing || !m_started) return;
    // The tab already shows the new page; a refusal puts the old one back.
    if (!activate(index) && m_active >= 0) showTabQuietly(m_active);
}

void PropertySheet::pageDestroyed(PropertyPage* page)
{
    m_closing = true;
    const QSignalBlocker blocker(m_tabs);
    if (const int index = m_tabs->indexOf(page); index >= 0) m_tabs->removeTab(index);
    m_pages.erase(std::remove(m_pages.begin(), m_pages.end(), page), m_pages.end());
}

void EmbedSheetInDialog(PropertySheet& sheet, Dialog& dialog, int x, int y, QWidget* cornerButton)
{
    sheet.tabs()->setUsesScrollButtons(false);
    // Embedded, the sheet is a child: Tab moves into the page's controls as
    // WS_EX_CONTROLPARENT makes it on Windows.
    const QPoint at = dialogUnitsToPixels(dialog.controls().baseUnits(), x, y, 0, 0).topLeft();
    sheet.CreateEmbedded(&dialog, QRect(at, QSize()));

    const QRect sheetArea = sheet.geometry();
    const int buttonHeight = cornerButton ? cornerButton->height() + at.y() : 0;
    const int needWidth = sheetArea.right() + 1 + at.x();
    const int needHeight = sheetArea.bottom() + 1 + at.y() + buttonHeight;
    if (needWidth <= dialog.width() && needHeight <= dialog.height()) return;
    dialog.setFixedSize(std::max(dialog.width(), needWidth), std::max(dialog.height(), needHeight));
    if (cornerButton)
        cornerButton->move(dialog.width() - at.x() - cornerButton->width(), dialog.height() - at.y() - cornerButton->height());
}

} // namespace fw
