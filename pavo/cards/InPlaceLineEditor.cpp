#include "pavo/cards/InPlaceLineEditor.h"

#include <QEvent>
#include <QLineEdit>
#include <QListWidget>

#include <utility>

InPlaceLineEditor::InPlaceLineEditor(QListWidget* list, QLineEdit* editor, int& editLine,
    std::function<bool(int)> mayOpen)
    : QObject(list)
    , m_list(list)
    , m_editor(editor)
    , m_editLine(editLine)
    , m_mayOpen(std::move(mayOpen))
{
    // The editor lives over the lines, in the list's own coordinates.
    m_editor->hide();
    m_editor->setParent(m_list->viewport());
    m_editor->installEventFilter(this);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { open(); });
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
}

int InPlaceLineEditor::selectedLine() const
{
    QListWidgetItem* current = m_list->currentItem();
    return current != nullptr && current->isSelected() ? m_list->row(current) : -1;
}

void InPlaceLineEditor::open()
{
    const int line = selectedLine();
    if (line < 0 || (m_mayOpen && !m_mayOpen(line))) return;
    QListWidgetItem* item = m_list->item(line);
    m_editor->clear();
    m_editor->setGeometry(m_list->visualItemRect(item));
    m_editor->setText(item->text());
    m_editor->show();
    m_editor->setFocus(Qt::OtherFocusReason);
    m_editLine = line;
}

void InPlaceLineEditor::commit()
{
    if (selectedLine() < 0 || m_editLine < 0) return;
    // Closed first: the list changes below report selection changes.
    const int line = std::exchange(m_editLine, -1);
    const QString text = m_editor->text();
    m_editor->hide();
    m_editor->clear();
    // The line stays where it was, so that lines keep matching their blocks.
    if (line < m_list->count()) {
        const bool selected = m_list->item(line)->isSelected();
        delete m_list->takeItem(line);
        m_list->insertItem(line, text);
        if (selected) m_list->setCurrentRow(line);
    }
}

void InPlaceLineEditor::selectionChanged()
{
    const int line = selectedLine();
    if (line >= 0 && m_editLine != -1 && m_editLine != line) commit();
}

void InPlaceLineEditor::discard()
{
    m_editLine = -1;
    m_editor->hide();
    m_editor->clear();
}

bool InPlaceLineEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor && event->type() == QEvent::FocusOut && m_editor->isVisible()) commit();
    return QObject::eventFilter(watched, event);
}

bool ParseHexLine(const QString& line, unsigned char* bytes, int count)
{
    QString digits = line;
    digits.remove(u' ');
    if (digits.size() != 2 * count) return false;
    auto digit = [](QChar c) -> int {
        if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
        if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
        if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
        return -1;
    };
    for (int i = 0; i < 2 * count; ++i)
        if (digit(digits.at(i)) < 0) return false;
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<unsigned char>(16 * digit(digits.at(2 * i)) + digit(digits.at(2 * i + 1)));
    return true;
}
