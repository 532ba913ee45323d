#include "ui/framework/Accessibility.h"
#include "ui/framework/Application.h"
#include "ui/framework/Dialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeWidget>
#include <QValidator>

#include <algorithm>

namespace fw {
namespace {

// Dialog templates without a font get the one Windows gives them.
constexpr const char* kDefaultFace = "MS Shell Dlg";
constexpr int kDefaultPoints = 8;

// Check and radio boxes with the ManualCheck style leave the state to the program.
class ManualCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override { }
};

class ManualRadioButton : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    void nextCheckState() override { }
};

// Groups are kept exclusive by the control set, so Qt's own exclusivity is off;
// a click on the checked button must still leave it checked, not clear it.
class AutoRadioButton : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    void nextCheckState() override { setChecked(true); }
};

// A multi-line edit leaves Enter to the dialog (its default button) unless its
// template wants Return.
class DialogTextEdit : public QPlainTextEdit {
public:
    DialogTextEdit(bool wantReturn, QWidget* parent)
        : QPlainTextEdit(parent)
        , m_wantReturn(wantReturn)
    {
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && !m_wantReturn && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            event->ignore();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

private:
    bool m_wantReturn;
};

// As the upper-case edit style does: each typed letter arrives as its
// capital, and any other text the edit comes to hold (put in by the program,
// pasted, dropped) is turned into capitals as it arrives.
class UpperCaseTyping : public QObject {
public:
    explicit UpperCaseTyping(QLineEdit* edit)
        : QObject(edit)
    {
        connect(edit, &QLineEdit::textChanged, this, [edit](const QString& text) {
            const QString capitals = text.toUpper();
            if (capitals == text) return;
            const int caret = edit->cursorPosition();
            edit->setText(capitals);
            edit->setCursorPosition(std::min(caret, static_cast<int>(capitals.size())));
        });
        edit->installEventFilter(this);
    }
    explicit UpperCaseTyping(QPlainTextEdit* edit)
        : QObject(edit)
    {
        // Only the characters that arrived are replaced, so the caret and the
        // rest of the text stay where they were.
        QTextDocument* document = edit->document();
        connect(document, &QTextDocument::contentsChange, this, [document](int position, int, int added) {
            // A change of the whole text counts the document's closing
            // separator too, which no cursor reaches.
            const int end = std::min(position + added, document->characterCount() - 1);
            if (end <= position) return;
            QTextCursor arrived(document);
            arrived.setPosition(position);
            arrived.setPosition(end, QTextCursor::KeepAnchor);
            const QString text = arrived.selectedText();
            const QString capitals = text.toUpper();
            if (capitals == text) return;
            // selectedText gives line breaks as U+2029; put them back as breaks.
            arrived.insertText(QString(capitals).replace(QChar::ParagraphSeparator, u'\n'));
        });
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const QString capital = key->text().toUpper();
        if (capital == key->text()) return false;
        QKeyEvent capitalised(QEvent::KeyPress, key->key(), key->modifiers(), capital, key->isAutoRepeat(),
            key->count());
        QCoreApplication::sendEvent(watched, &capitalised);
        return true;
    }
};

QString stripMnemonic(const QString& caption)
{
    QString plain;
    plain.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] != u'&') {
            plain += caption[i];
        } else if (i + 1 < caption.size() && caption[i + 1] == u'&') {
            plain += u'&';
            ++i;
        }
    }
    return plain;
}

bool hasMnemonic(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&') continue;
        if (caption[i + 1] != u'&') return true;
        ++i;
    }
    return false;
}

Qt::Alignment horizontalAlignment(unsigned style)
{
    if (style & CenterText) return Qt::AlignHCenter;
    if (style & RightText) return Qt::AlignRight;
    return Qt::AlignLeft;
}

QStringList items(const QString& joined) { return joined.isEmpty() ? QStringList() : joined.split(u'\n'); }

bool hasOwnCaption(ControlKind kind)
{
    switch (kind) {
    case ControlKind::Label:
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton:
    case ControlKind::GroupBox:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
        return true;
    default:
        return false;
    }
}

// A label names the control right after it in tab order, as on the platform
// the templates come from; a hint in parentheses ("(1-512)"), which stands
// after the field it is about, names nothing.
bool namesTheNextControl(const ControlTemplate* label)
{
    if (!label || label->kind != ControlKind::Label || !label->text) return false;
    const QString text = QString::fromUtf8(label->text).trimmed();
    return !text.isEmpty() && !text.startsWith(u'(') && !text.startsWith(u'（');
}

bool takesLabelCaption(ControlKind kind)
{
    switch (kind) {
    case ControlKind::Edit:
    case ControlKind::ComboDropList:
    case ControlKind::ComboDropDown:
    case ControlKind::ListBox:
    case ControlKind::ListView:
    case ControlKind::TreeView:
    case ControlKind::ProgressBar:
    case ControlKind::TabControl:
        return true;
    default:
        return false;
    }
}

void applyEditFilter(QLineEdit* edit, unsigned style)
{
    if (style & NumberOnly) {
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    } else if (style & UpperCase) {
        new UpperCaseTyping(edit);
    }
}

// A multi-line edit takes the upper-case style as a single-line one does.
void applyEditFilter(QPlainTextEdit* edit, unsigned style)
{
    if (style & UpperCase) new UpperCaseTyping(edit);
}

QWidget* createEdit(const QString& text, unsigned style, QWidget* host)
{
    const Qt::Alignment alignment = horizontalAlignment(style);
    if (style & Multiline) {
        auto* edit = new DialogTextEdit(style & WantReturn, host);
        edit->setPlainText(text);
        edit->setReadOnly(style & ReadOnly);
        edit->setTabChangesFocus(true);
        edit->setLineWrapMode((style & HScroll) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        edit->setVerticalScrollBarPolicy((style & VScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy((style & HScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        applyEditFilter(edit, style);
        return edit;
    }
    auto* edit = new QLineEdit(text, host);
    edit->setReadOnly(style & ReadOnly);
    edit->setAlignment(alignment | Qt::AlignVCenter);
    if (style & Password) edit->setEchoMode(QLineEdit::Password);
    applyEditFilter(edit, style);
    return edit;
}

QWidget* createCombo(const QString& text, unsigned style, bool editable, QWidget* host)
{
    auto* combo = new QComboBox(host);
    combo->setEditable(editable);
    // Enter in the field must not add the text to the list.
    if (editable) combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(items(text));
    if (style & Sort) combo->model()->sort(0);
    combo->setCurrentIndex(-1); // a new combo box has no selection
    return combo;
}

QWidget* createListBox(const QString& text, unsigned style, QWidget* host)
{
    auto* list = new QListWidget(host);
    if (style & MultipleSelection) {
        list->setSelectionMode(QAbstractItemView::MultiSelection);
    } else if (style & ExtendedSelection) {
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    } else {
        list->setSelectionMode(QAbstractItemView::SingleSelection);
    }
    list->addItems(items(text));
    if (style & Sort) list->setSortingEnabled(true);
    return list;
}

QWidget* createListView(unsigned style, QWidget* host)
{
    auto* view = new QTreeWidget(host);
    view->setColumnCount(0);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->header()->setStretchLastSection(false);
    view->setSelectionMode((style & SingleSelection) ? QAbstractItemView::SingleSelection
                                                     : QAbstractItemView::ExtendedSelection);
    return view;
}

QWidget* createTreeView(unsigned style, QWidget* host)
{
    auto* tree = new QTreeWidget(host);
    tree->setColumnCount(1);
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(style & TreeButtons);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // A tree view shows its items whole and scrolls sideways, it does not elide them.
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tree->setTextElideMode(Qt::ElideNone);
    return tree;
}

QWidget* createControl(const ControlTemplate& control, QWidget* host)
{
    const QString text = control.text ? QString::fromUtf8(control.text) : QString();
    const unsigned style = control.style;
    switch (control.kind) {
    case ControlKind::Label: {
        auto* label = new QLabel(host);
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        label->setWordWrap(true);
        label->setAlignment(horizontalAlignment(style) | Qt::AlignTop);
        if (style & Sunken)
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        else if (style & Border)
            label->setFrameStyle(QFrame::Box | QFrame::Plain);
        return label;
    }
    case ControlKind::IconLabel: {
        auto* label = new QLabel(host);
        label->setAlignment(Qt::AlignCenter);
        label->setPixmap(loadIcon(text.toInt()).pixmap(32, 32));
        return label;
    }
    case ControlKind::Edit:
        return createEdit(text, style, host);
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton: {
        auto* button = new QPushButton(text, host);
        // Enter is the dialog's business (Dialog::keyPressEvent), not Qt's auto-default.
        button->setAutoDefault(false);
        if (control.kind == ControlKind::DefaultPushButton) button->setDefault(true);
        return button;
    }
    case ControlKind::GroupBox: {
        auto* box = new QGroupBox(text, host);
        box->setFocusPolicy(Qt::NoFocus);
        return box;
    }
    case ControlKind::CheckBox:
        return (style & ManualCheck) ? new ManualCheckBox(text, host) : new QCheckBox(text, host);
    case ControlKind::RadioButton: {
        QRadioButton* radio = (style & ManualCheck) ? static_cast<QRadioButton*>(new ManualRadioButton(text, host))
                                                    : new AutoRadioButton(text, host);
        radio->setAutoExclusive(false); // groups follow the template, see wire()
        return radio;
    }
    case ControlKind::ComboDropList:
    case ControlKind::ComboDropDown:
        return createCombo(text, style, control.kind == ControlKind::ComboDropDown, host);
    case ControlKind::ListBox:
        return createListBox(text, style, host);
    case ControlKind::ListView:
        return createListView(style, host);
    case ControlKind::TreeView:
        return createTreeView(style, host);
    case ControlKind::ProgressBar: {
        auto* bar = new QProgressBar(host);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        return bar;
    }
    case ControlKind::TabControl: {
        auto* tabs = new QTabBar(host);
        tabs->setExpanding(false);
        for (const QString& tab : items(text)) tabs->addTab(tab);
        return tabs;
    }
    case ControlKind::HorizontalLine: {
        auto* line = new QFrame(host);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        return line;
    }
    }
    return new QWidget(host);
}

QRect controlGeometry(const ControlTemplate& control, const DialogBaseUnits& units, const QWidget* widget)
{
    QRect rect = dialogUnitsToPixels(units, control.x, control.y, control.cx, control.cy);
    if (control.kind == ControlKind::HorizontalLine) rect.setHeight(std::max(rect.height(), 2));
    // A template may give a combo box the height of its dropped list; the
    // closed field keeps its natural height then.
    if (qobject_cast<const QComboBox*>(widget)) {
        const int natural = widget->sizeHint().height();
        if (rect.height() > 2 * natural) rect.setHeight(natural);
    }
    return rect;
}

void copyState(const QWidget* old, QWidget* replacement, unsigned style)
{
    if (auto* from = qobject_cast<const QLabel*>(old)) {
        if (auto* to = qobject_cast<QLabel*>(replacement)) {
            to->setTextFormat(from->textFormat());
            to->setText(from->text());
            to->setAlignment(from->alignment());
            to->setWordWrap(from->wordWrap());
            if (from->frameStyle() != QFrame::NoFrame) to->setFrameStyle(from->frameStyle());
            const QPixmap pixmap = from->pixmap();
            if (!pixmap.isNull()) to->setPixmap(pixmap);
        }
    }
    if (auto* from = qobject_cast<const QLineEdit*>(old)) {
        if (auto* to = qobject_cast<QLineEdit*>(replacement)) {
            to->setMaxLength(from->maxLength());
            to->setText(from->text());
            to->setReadOnly(from->isReadOnly());
            to->setEchoMode(from->echoMode());
            to->setAlignment(from->alignment());
            if (!to->validator()) applyEditFilter(to, style);
        }
    }
    if (auto* from = qobject_cast<const QPlainTextEdit*>(old)) {
        if (auto* to = qobject_cast<QPlainTextEdit*>(replacement)) {
            to->setPlainText(from->toPlainText());
            to->setReadOnly(from->isReadOnly());
            to->setTabChangesFocus(from->tabChangesFocus());
            to->setLineWrapMode(from->lineWrapMode());
            applyEditFilter(to, style);
        }
    }
    if (auto* from = qobject_cast<const QAbstractButton*>(old)) {
        if (auto* to = qobject_cast<QAbstractButton*>(replacement)) {
            to->setText(from->text());
            if (from->isCheckable() && to->isCheckable()) to->setChecked(from->isChecked());
        }
        auto* fromPush = qobject_cast<const QPushButton*>(old);
        auto* toPush = qobject_cast<QPushButton*>(replacement);
        if (fromPush && toPush) {
            toPush->setAutoDefault(false);
            toPush->setDefault(fromPush->isDefault());
        }
        if (auto* toRadio = qobject_cast<QRadioButton*>(replacement)) toRadio->setAutoExclusive(false);
    }
    if (auto* from = qobject_cast<const QComboBox*>(old)) {
        if (auto* to = qobject_cast<QComboBox*>(replacement)) {
            to->setEditable(from->isEditable());
            to->setInsertPolicy(from->insertPolicy());
            to->clear();
            for (int i = 0; i < from->count(); ++i) to->addItem(from->itemText(i), from->itemData(i));
            to->setCurrentIndex(from->currentIndex());
            if (from->isEditable()) to->setEditText(from->currentText());
        }
    }
    if (auto* from = qobject_cast<const QListWidget*>(old)) {
        if (auto* to = qobject_cast<QListWidget*>(replacement)) {
            to->setSelectionMode(from->selectionMode());
            to->setSortingEnabled(from->isSortingEnabled());
            to->clear();
            for (int i = 0; i < from->count(); ++i) to->addItem(from->item(i)->text());
            to->setCurrentRow(from->currentRow());
        }
    }
}

} // namespace

DialogBaseUnits baseUnitsOf(const QFont& font)
{
    // A face of no known platform metrics: the stand-in's own.
    return templateBaseUnits(QString(), font);
}

QRect dialogUnitsToPixels(const DialogBaseUnits& units, int x, int y, int cx, int cy)
{
    return { mulDiv(x, units.x, 4), mulDiv(y, units.y, 8), mulDiv(cx, units.x, 4), mulDiv(cy, units.y, 8) };
}

ControlSet::ControlSet(QWidget* host, const DialogTemplate& dialogTemplate)
    : m_host(host)
    , m_template(&dialogTemplate)
{
    installAccessibleInterfaces();
    const char* face = dialogTemplate.fontFace ? dialogTemplate.fontFace : kDefaultFace;
    const int points = dialogTemplate.fontFace ? dialogTemplate.fontPoints : kDefaultPoints;
    const QString faceName = QString::fromUtf8(face);
    const QFont font = logicalFont(faceName, points, 400, host);
    host->setFont(font);
    m_units = templateBaseUnits(faceName, font);

    m_entries.reserve(dialogTemplate.controls.size());
    int group = 0;
    const ControlTemplate* previous = nullptr;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        if (control.style & Group) ++group;
        QWidget* widget = createControl(control, host);
        if (control.style & FixedPitch) widget->setFont(fixedPitchFont(font));
        widget->setGeometry(controlGeometry(control, m_units, widget));
        widget->setObjectName(QString::number(control.id));
        widget->setAccessibleDescription(QString::number(control.id));
        const QString caption = stripMnemonic(control.text ? QString::fromUtf8(control.text) : QString());
        const QString ownName = control.name ? QString::fromUtf8(control.name) : QString();
        if (hasOwnCaption(control.kind)) {
            widget->setAccessibleName(caption.isEmpty() ? ownName : caption);
        } else if (takesLabelCaption(control.kind)) {
            if (!ownName.isEmpty()) {
                widget->setAccessibleName(ownName);
            } else if (namesTheNextControl(previous)) {
                widget->setAccessibleName(stripMnemonic(QString::fromUtf8(previous->text)).trimmed());
            }
        }
        previous = &control;
        if (control.style & Disabled) widget->setEnabled(false);
        if (control.style & Hidden) widget->setHidden(true);
        if ((control.style & NoTabStop) && (widget->focusPolicy() & Qt::TabFocus)) {
            widget->setFocusPolicy(Qt::ClickFocus);
        }
        m_entries.push_back({ &control, widget, group, {} });
        wire(m_entries.size() - 1);
    }
    // Group boxes are frames behind the controls they surround; the first
    // (outermost) ends lowest.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (it->control->kind == ControlKind::GroupBox && it->widget) it->widget->lower();
    }
    applyTabOrder();
    applyBuddies();
}

ControlSet::~ControlSet() = default;

QWidget* ControlSet::item(int id) const
{
    const int index = indexOf(id);
    return index < 0 ? nullptr : m_entries[static_cast<std::size_t>(index)].widget.data();
}

int ControlSet::indexOf(int id) const
{
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].control->id == id && m_entries[i].widget) return static_cast<int>(i);
    }
    return -1;
}

void ControlSet::wire(std::size_t index)
{
    QWidget* widget = m_entries[index].widget;
    auto* button = qobject_cast<QAbstractButton*>(widget);
    if (!button) return;
    QObject::connect(button, &QAbstractButton::clicked, &m_context, [this, index] { fire(index); });
    if (auto* radio = qobject_cast<QRadioButton*>(button)) {
        QObject::connect(radio, &QRadioButton::toggled, &m_context, [this, index](bool checked) {
            if (!checked) return;
            for (std::size_t i = 0; i < m_entries.size(); ++i) {
                if (i == index || m_entries[i].group != m_entries[index].group) continue;
                if (auto* other = qobject_cast<QRadioButton*>(m_entries[i].widget.data())) other->setChecked(false);
            }
        });
    }
}

void ControlSet::fire(std::size_t index) const
{
    // A copy, so that a handler may replace itself.
    const std::function<void()> handler = m_entries[index].clicked;
    if (handler) handler();
}

void ControlSet::onClicked(int id, std::function<void()> handler)
{
    const int index = indexOf(id);
    if (index < 0) {
        qWarning("fw: no control %d in dialog template %d for a click handler", id, m_template->id);
        return;
    }
    m_entries[static_cast<std::size_t>(index)].clicked = std::move(handler);
}

bool ControlSet::trigger(int id) const
{
    const int index = indexOf(id);
    if (index < 0 || !m_entries[static_cast<std::size_t>(index)].clicked) return false;
    fire(static_cast<std::size_t>(index));
    return true;
}

QPushButton* ControlSet::defaultButton() const
{
    for (const Entry& entry : m_entries) {
        if (entry.control->kind == ControlKind::DefaultPushButton) {
            if (auto* button = qobject_cast<QPushButton*>(entry.widget.data())) return button;
        }
    }
    return nullptr;
}

QList<QRadioButton*> ControlSet::radioGroup(int firstId) const
{
    QList<QRadioButton*> group;
    const int first = indexOf(firstId);
    if (first < 0) return group;
    for (auto i = static_cast<std::size_t>(first); i < m_entries.size(); ++i) {
        if (i != static_cast<std::size_t>(first) && (m_entries[i].control->style & Group)) break;
        if (auto* radio = qobject_cast<QRadioButton*>(m_entries[i].widget.data())) group.append(radio);
    }
    return group;
}

void ControlSet::applyTabOrder()
{
    QWidget* previous = nullptr;
    for (const Entry& entry : m_entries) {
        QWidget* widget = entry.widget;
        if (!widget || widget->focusPolicy() == Qt::NoFocus) continue;
        if (previous) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

// A label's access key focuses the next control that takes the focus, and
// the label shows the key underlined instead of the '&'.
void ControlSet::applyBuddies()
{
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        auto* label = qobject_cast<QLabel*>(m_entries[i].widget.data());
        if (!label || m_entries[i].control->kind != ControlKind::Label || !hasMnemonic(label->text())) continue;
        for (std::size_t j = i + 1; j < m_entries.size(); ++j) {
            QWidget* next = m_entries[j].widget;
            if (next && (next->focusPolicy() & Qt::TabFocus)) {
                label->setBuddy(next);
                break;
            }
        }
    }
}

void ControlSet::replaceControl(int id, QWidget* replacement)
{
    const int found = indexOf(id);
    if (found < 0 || !replacement) return;
    const auto index = static_cast<std::size_t>(found);
    QWidget* old = m_entries[index].widget;

    replacement->setObjectName(old->objectName());
    replacement->setAccessibleName(old->accessibleName());
    replacement->setAccessibleDescription(old->accessibleDescription());
    replacement->setGeometry(old->geometry());
    if (old->testAttribute(Qt::WA_SetFont)) replacement->setFont(old->font());
    replacement->setEnabled(!old->testAttribute(Qt::WA_ForceDisabled));
    if ((m_entries[index].control->style & NoTabStop) && (replacement->focusPolicy() & Qt::TabFocus)) {
        replacement->setFocusPolicy(Qt::ClickFocus);
    }
    copyState(old, replacement, m_entries[index].control->style);
    replacement->stackUnder(old);
    if (old->testAttribute(Qt::WA_WState_ExplicitShowHide) && old->isHidden()) {
        replacement->hide();
    } else if (old->isVisible()) {
        replacement->show();
    }
    const bool hadFocus = old->hasFocus();

    m_entries[index].widget = replacement;
    wire(index);
    applyTabOrder();
    applyBuddies();
    if (hadFocus) replacement->setFocus(Qt::OtherFocusReason);
    delete old; // a child of the host: removes itself from it
}

QString ControlSet::text(int id) const
{
    QWidget* widget = item(id);
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) return edit->toPlainText();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText();
    if (auto* box = qobject_cast<QGroupBox*>(widget)) return box->title();
    return {};
}

void ControlSet::setText(int id, const QString& text)
{
    QWidget* widget = item(id);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(text);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        plain->setPlainText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        if (combo->isEditable()) {
            combo->setEditText(text);
        } else if (const int index = combo->findText(text); index >= 0) {
            combo->setCurrentIndex(index);
        }
    } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        box->setTitle(text);
    }
}

void ControlSet::enable(int id, bool enabled)
{
    if (QWidget* widget = item(id)) widget->setEnabled(enabled);
}

} // namespace fw
