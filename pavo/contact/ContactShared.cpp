#include "pavo/contact/ContactShared.h"

#include "ui/framework/Resources.h"
#include "pavo/res/ids_contact.h"
#include "pavo/shell/Globals.h"
#include "pavo/shell/KeyFile.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <QStringList>

bool g_bPasswordVerified = false;
unsigned char g_abVerifiedCode[k4442CodeBytes] = {};

namespace {

constexpr int kRowPadding = 8; // pixels beside a line's text

QString presetValue(const char* setting, const char* value)
{
    QSettings settings(QString::fromLatin1(pavo::kSettingsOrganisation), QString::fromLatin1(pavo::kSettingsApplication));
    settings.beginGroup(QStringLiteral("Presets"));
    return settings.value(QString::fromLatin1(setting), QString::fromLatin1(value)).toString();
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

} // namespace

QString Sle4442PresetCode() { return presetValue("Sle4442Code", "2E7B94"); }
QString Sle4428PresetCode() { return presetValue("Sle4428Code", "9C3D"); }

QString MemoryLine(const char* hexChars, bool trailingBlank)
{
    const QString hex = QString::fromLatin1(hexChars, kLineHexChars).toUpper();
    QString line;
    for (int i = 0; i < kLineBytes; ++i) {
        if (i != 0) line += u' ';
        line += hex.mid(2 * i, 2);
    }
    if (trailingBlank) line += u' ';
    return line;
}

QString ErasedLine()
{
    return MemoryLine(QByteArray(kLineHexChars, 'F').constData(), false);
}

QByteArray WholeLineDigits(const QString& line)
{
    QByteArray digits = line.toLatin1();
    digits.replace(' ', QByteArray());
    if (digits.size() != kLineHexChars) return {};
    for (const char c : digits)
        if (!isHexDigit(c)) return {};
    return digits;
}

QString LineRefusal(int row)
{
    return fw::loadString(pavo::ids::IDS_LINE_NOT_16_BYTES).arg(QString::asprintf("%02X", row));
}

void SetMemoryLines(QListWidget* list, const QWidget* rowLabels, const QStringList& lines)
{
    list->clear();
    const QFontMetrics metrics(list->font());
    const int lineHeight = rowLabels != nullptr ? QFontMetrics(rowLabels->font()).lineSpacing() : metrics.height();
    for (const QString& text : lines) {
        auto* line = new QListWidgetItem(text);
        line->setSizeHint(QSize(metrics.horizontalAdvance(text) + kRowPadding, lineHeight));
        list->addItem(line);
    }
}

void OpenLineEditor(QListWidget* list, QLineEdit* editor, int row)
{
    QListWidgetItem* line = list->item(row);
    if (line == nullptr) return;
    editor->clear();
    if (editor->parentWidget() != list->viewport()) editor->setParent(list->viewport());
    editor->setGeometry(list->visualItemRect(line));
    editor->setText(line->text());
    editor->setCursorPosition(0);
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
}

void CommitLineEditor(QListWidget* list, QLineEdit* editor, int& editLine)
{
    if (SelectedLine(list) < 0 || editLine < 0 || editLine >= list->count()) return;
    list->item(editLine)->setText(editor->text());
    editor->hide();
    editor->clear();
    editLine = -1;
}

int SelectedLine(const QListWidget* list)
{
    QListWidgetItem* current = list->currentItem();
    return current != nullptr && current->isSelected() ? list->row(current) : -1;
}

void ProbeFor4442Card(const pavo::ReaderFunction<decltype(&rk_cntReadError_4442)>& cntReadError)
{
    for (int i = 0; i < g_nReaderCount && i < kMaxReaders; ++i) {
        unsigned char counter = 0; // only whether the card answers matters
        if (cntReadError(g_anReaderHandles[i], &counter) == 0) {
            g_nReaderHandle = g_anReaderHandles[i];
            return;
        }
    }
}
