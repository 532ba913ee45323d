#include "tests/support/TextFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QWidget>

namespace fwtest {
namespace {

// A push button's caption keeps clear of its 3D frame and focus rectangle by
// this much on each side, as on the platform the templates were drawn for.
constexpr int kButtonPadding = 4; // pixels
constexpr int kButtonFrame = 2; // pixels above and below the caption

constexpr int kUnbounded = 100000;

QString describe(const QWidget* control, const QString& text, const QSize& needed, const QSize& available)
{
    QString where = control->objectName();
    for (const QWidget* up = control->parentWidget(); up; up = up->parentWidget()) {
        if (up->isWindow()) {
            where = up->metaObject()->className() + QStringLiteral(" ") + where;
            break;
        }
    }
    return QStringLiteral("%1 \"%2\": needs %3x%4, has %5x%6")
        .arg(where, text)
        .arg(needed.width())
        .arg(needed.height())
        .arg(available.width())
        .arg(available.height());
}

bool fits(const QSize& needed, const QSize& available)
{
    return needed.width() <= available.width() && needed.height() <= available.height();
}

void checkLabel(const QLabel* label, QStringList& clipped)
{
    if (label->text().isEmpty() || !label->pixmap().isNull()) return;
    QRect room = label->contentsRect();
    const int margin = label->margin();
    room.adjust(margin, margin, -margin, -margin);
    int flags = Qt::TextShowMnemonic;
    if (label->wordWrap()) flags |= Qt::TextWordWrap;
    const QFontMetrics metrics(label->font());
    // Wrapped to the label's width, a word too long for a line still stands
    // out past its right edge.
    const QSize needed = metrics.boundingRect(QRect(0, 0, room.width(), kUnbounded), flags, label->text()).size();
    if (!fits(needed, room.size())) clipped << describe(label, label->text(), needed, room.size());
}

void checkPushButton(const QPushButton* button, QStringList& clipped)
{
    const QFontMetrics metrics(button->font());
    const QSize text = metrics.size(Qt::TextShowMnemonic, button->text());
    const QSize needed(text.width() + 2 * kButtonPadding, text.height() + 2 * kButtonFrame);
    if (!fits(needed, button->size())) clipped << describe(button, button->text(), needed, button->size());
}

void checkBoxOrRadio(const QAbstractButton* button, QStyle::SubElement contents, QStringList& clipped)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QRect room = button->style()->subElementRect(contents, &option, button);
    const QSize needed = QFontMetrics(button->font()).size(Qt::TextShowMnemonic, button->text());
    const QSize available(room.width(), button->height());
    if (!fits(needed, available)) clipped << describe(button, button->text(), needed, available);
}

// A field shows its whole text (a key the dialog puts in) without scrolling.
void checkEdit(const QLineEdit* edit, QStringList& clipped)
{
    if (edit->text().isEmpty() || edit->echoMode() != QLineEdit::Normal) return;
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).marginsRemoved(edit->textMargins());
    // The line edit keeps two pixels each side for its cursor.
    const QSize available(room.width() - 4, room.height());
    const QSize needed(edit->fontMetrics().horizontalAdvance(edit->text()), edit->fontMetrics().height());
    if (!fits(needed, available)) clipped << describe(edit, edit->text(), needed, available);
}

} // namespace

void saveScreenshot(QWidget* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("FWTEST_SCREENSHOTS");
    if (folder.isEmpty() || !window) return;
    QDir().mkpath(folder);
    window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

QStringList clippedTexts(const QWidget* window)
{
    QStringList clipped;
    if (!window) return clipped;
    for (const QWidget* control : window->findChildren<const QWidget*>()) {
        if (const auto* label = qobject_cast<const QLabel*>(control)) {
            checkLabel(label, clipped);
        } else if (const auto* push = qobject_cast<const QPushButton*>(control)) {
            if (!push->text().isEmpty()) checkPushButton(push, clipped);
        } else if (const auto* check = qobject_cast<const QCheckBox*>(control)) {
            checkBoxOrRadio(check, QStyle::SE_CheckBoxContents, clipped);
        } else if (const auto* radio = qobject_cast<const QRadioButton*>(control)) {
            checkBoxOrRadio(radio, QStyle::SE_RadioButtonContents, clipped);
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(control)) {
            checkEdit(edit, clipped);
        }
    }
    return clipped;
}

} // namespace fwtest
