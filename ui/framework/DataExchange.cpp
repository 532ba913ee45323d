#include "ui/framework/Dialog.h"
#include "ui/framework/MessageBox.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <climits>
#include <limits>
#include <optional>

namespace fw {
namespace {

// The framework's own validation texts.
const char* const kParseInt = "Please enter an integer.";
const char* const kParseIntRange = "Please enter an integer between %1 and %2.";
const char* const kParseUnsigned = "Please enter a positive integer.";
const char* const kStringTooLong = "Enter no more than %1 characters.";

struct Parsed {
    bool negative = false;
    unsigned long long magnitude = 0;
};

// A whole number with an optional sign and blanks around it; nothing else.
std::optional<Parsed> parseWhole(const QString& text)
{
    const QString trimmed = text.trimmed();
    Parsed parsed;
    qsizetype i = 0;
    if (i < trimmed.size() && (trimmed[i] == u'+' || trimmed[i] == u'-')) {
        parsed.negative = trimmed[i] == u'-';
        ++i;
    }
    if (i == trimmed.size()) return std::nullopt;
    // Anything past this does not fit a 32-bit value; stop before it can overflow.
    constexpr unsigned long long kLimit = 1ull << 33;
    for (; i < trimmed.size(); ++i) {
        const QChar c = trimmed[i];
        if (c < u'0' || c > u'9') return std::nullopt;
        parsed.magnitude = parsed.magnitude * 10 + static_cast<unsigned>(c.unicode() - u'0');
        if (parsed.magnitude > kLimit) return std::nullopt;
    }
    return parsed;
}

std::optional<int> parseInt(const QString& text)
{
    const auto parsed = parseWhole(text);
    if (!parsed) return std::nullopt;
    const long long value = parsed->negative ? -static_cast<long long>(parsed->magnitude)
                                             : static_cast<long long>(parsed->magnitude);
    if (value < INT_MIN || value > INT_MAX) return std::nullopt;
    return static_cast<int>(value);
}

std::optional<unsigned> parseUnsigned(const QString& text)
{
    const auto parsed = parseWhole(text);
    if (!parsed || parsed->negative || parsed->magnitude > UINT_MAX) return std::nullopt;
    return static_cast<unsigned>(parsed->magnitude);
}

} // namespace

DataExchange::DataExchange(ControlSet& controls, bool saving)
    : m_controls(controls)
    , m_saving(saving)
{
}

QWidget* DataExchange::control(int id)
{
    QWidget* widget = m_controls.item(id);
    if (!widget) qWarning("fw: data exchange with control %d, which template %d lacks", id, m_controls.dialogTemplate().id);
    return widget;
}

void DataExchange::fail(int id, const QString& message)
{
    if (m_failed) return;
    m_failed = true;
    QWidget* widget = m_controls.item(id);
    messageBox(m_controls.host()->window(), message, MB_OK | MB_ICONEXCLAMATION);
    if (!widget) return;
    widget->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->selectAll();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        plain->selectAll();
    } else if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->lineEdit()) {
        combo->lineEdit()->selectAll();
    }
}

void DataExchange::text(int id, QString& value, int maxChars)
{
    if (m_failed || !control(id)) return;
    if (m_saving) {
        const QString text = m_controls.text(id);
        if (maxChars > 0 && text.size() > maxChars) {
            fail(id, QString::fromLatin1(kStringTooLong).arg(maxChars));
            return;
        }
        value = text;
        return;
    }
    m_controls.setText(id, value);
    if (maxChars <= 0) return;
    QWidget* widget = control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setMaxLength(maxChars);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->lineEdit()) {
        combo->lineEdit()->setMaxLength(maxChars);
    }
}

void DataExchange::integer(int id, int& value)
{
    // Every int is in range, so only the parse can fail.
    integer(id, value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

void DataExchange::integer(int id, int& value, int minValue, int maxValue)
{
    if (m_failed || !control(id)) return;
    if (!m_saving) {
        m_controls.setText(id, QString::number(value));
        return;
    }
    const auto parsed = parseInt(m_controls.text(id));
    if (!parsed) {
        fail(id, QString::fromLatin1(kParseInt));
        return;
    }
    // An out-of-range value never reaches the member.
    if (*parsed < minValue || *parsed > maxValue) {
        fail(id, QString::fromLatin1(kParseIntRange).arg(minValue).arg(maxValue));
        return;
    }
    value = *parsed;
}

void DataExchange::unsignedInteger(int id, unsigned& value)
{
    if (m_failed || !control(id)) return;
    if (!m_saving) {
        m_controls.setText(id, QString::number(value));
        return;
    }
    const auto parsed = parseUnsigned(m_controls.text(id));
    if (!parsed) {
        fail(id, QString::fromLatin1(kParseUnsigned));
        return;
    }
    value = *parsed;
}

void DataExchange::comboIndex(int id, int& index)
{
    if (m_failed) return;
    auto* combo = qobject_cast<QComboBox*>(control(id));
    if (!combo) return;
    if (m_saving) {
        index = combo->currentIndex();
    } else {
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    }
}

void DataExchange::listIndex(int id, int& index)
{
    if (m_failed) return;
    auto* list = qobject_cast<QListWidget*>(control(id));
    if (!list) return;
    if (m_saving) {
        index = list->currentRow();
        return;
    }
    const int row = index >= 0 && index < list->count() ? index : -1;
    if (list->selectionMode() == QAbstractItemView::SingleSelection) {
        if (row < 0) list->clearSelection();
        list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    } else {
        list->setCurrentRow(row, QItemSelectionModel::NoUpdate);
    }
}

void DataExchange::check(int id, int& value)
{
    if (m_failed) return;
    auto* button = qobject_cast<QAbstractButton*>(control(id));
    if (!button) return;
    auto* box = qobject_cast<QCheckBox*>(button);
    if (m_saving) {
        if (box) {
            value = box->checkState() == Qt::Checked ? 1 : box->checkState() == Qt::PartiallyChecked ? 2
                                                                                                     : 0;
        } else {
            value = button->isChecked() ? 1 : 0;
        }
        return;
    }
    if (box && box->isTristate() && value == 2) {
        box->setCheckState(Qt::PartiallyChecked);
    } else {
        button->setChecked(value == 1);
    }
}

void DataExchange::radio(int firstId, int& value)
{
    if (m_failed || !control(firstId)) return;
    const QList<QRadioButton*> group = m_controls.radioGroup(firstId);
    if (m_saving) {
        value = -1;
        for (qsizetype i = 0; i < group.size(); ++i) {
            if (group[i]->isChecked()) {
                value = static_cast<int>(i);
                break;
            }
        }
        return;
    }
    for (qsizetype i = 0; i < group.size(); ++i) group[i]->setChecked(i == value);
}

} // namespace fw
