// The reader handle every view uses and the log functions they report with.
#pragma once

#include <QString>

// Corvid's one reader handle: > 0 while a reader is connected, 0 otherwise.
extern int g_hReader;

// Inserts text at the top of the log pane and selects it; nothing when the
// main frame or its log pane does not exist.
void AddLog(const QString& text);
// Removes every line of the log pane and repaints it.
void ClearLog();
// "错误码：" and the status as 8 upper-case hex digits.
QString FormatError(int status);
// Logs "设备还未连接，请先连接设备" and returns true while no reader is connected.
bool ReaderNotConnected();

// Logs success for status 0; otherwise failure and then FormatError(status),
// which thus stands above it.
void LogResult(int status, const QString& success, const QString& failure);
