// What the contact memory card dialogs share: the SLE4442 verification state
// of its three pages, the preset codes, memory lines as the lists show them,
// the check that a line holds a whole line of bytes, and the in-place editor
// laid over a list line.
#pragma once

#include "pavo/shell/ReaderLibrary.h"

#include <QString>

class QFont;
class QLineEdit;
class QListWidget;
class QWidget;

// Lines of 16 bytes, 16 lines a page of 256 bytes.
inline constexpr int kLineBytes = 16;
inline constexpr int kLineHexChars = 2 * kLineBytes;
inline constexpr int kPageLines = 16;
inline constexpr int kPageBytes = kLineBytes * kPageLines;

// SLE4442 code as typed: 3 bytes, 6 hex digits.
inline constexpr int k4442CodeBytes = 3;
// SLE4428 code: 2 bytes, 4 hex digits.
inline constexpr int k4428CodeBytes = 2;

// Verification state of the SLE4442 sheet: false whenever the sheet opens.
extern bool g_bPasswordVerified;
extern unsigned char g_abVerifiedCode[k4442CodeBytes];

// The codes the code fields start with, from the settings group "Presets";
// without a setting they are the codes the lab's cards answer to.
QString Sle4442PresetCode();
QString Sle4428PresetCode();

// 32 hex characters as a list line: upper-case pairs with one blank between
// them, and with trailingBlank one after the last pair too.
QString MemoryLine(const char* hexChars, bool trailingBlank);
// The line of 16 bytes FF the SLE4428 and AT24C64 lists start with.
QString ErasedLine();

// The digits of a line with its blanks removed, when they are exactly one
// line of bytes (32 hex digits); empty otherwise. A line shortened in the
// editor would shift every later byte to a wrong address, so it is refused.
QByteArray WholeLineDigits(const QString& line);
// "Line 0A does not hold ...": the message that refuses line row.
QString LineRefusal(int row);

// Fills list with lines, each as high as a line of the row labels beside it.
void SetMemoryLines(QListWidget* list, const QWidget* rowLabels, const QStringList& lines);
// Lays editor over the list line row: a child of the list, over the line's
// rectangle, holding its text, shown and focused.
void OpenLineEditor(QListWidget* list, QLineEdit* editor, int row);
// The SLE4428 and AT24C64 lists' selection change: with a line selected and
// the editor open on line editLine, that line takes the editor's text, the
// editor is hidden and cleared, and editLine becomes -1.
void CommitLineEditor(QListWidget* list, QLineEdit* editor, int& editLine);
// The selected line of list, -1 for none.
int SelectedLine(const QListWidget* list);

// The card probe of every SLE4442 page: the first open reader, in table
// order, whose card answers as an SLE4442 becomes the current reader; with
// none the current reader stays.
void ProbeFor4442Card(const pavo::ReaderFunction<decltype(&rk_cntReadError_4442)>& cntReadError);
