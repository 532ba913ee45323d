// The framework's default handling of the document commands, for a program
// whose one document holds no data: open asks for a file with the platform's
// file dialog and reads nothing from it; print setup, print and print preview
// use the platform's page setup, print and preview dialogs and draw each page
// with the view's drawing function.
#pragma once

#include <QRect>

#include <functional>

class QMainWindow;
class QPainter;

namespace fw {

class CommandRouter;

// Command ids the framework gives the document commands.
struct DocumentCommandIds {
    int open = 0;
    int printSetup = 0;
    int print = 0;
    int printPreview = 0;
};

// Draws the view onto a page; page is the printable area in device pixels.
using DrawPage = std::function<void(QPainter& painter, const QRect& page)>;

// Gives the router handlers for those commands (an id of 0 is left alone),
// always enabled. The dialogs are owned by window and run modally over it.
void installDocumentCommands(QMainWindow* window, CommandRouter& router, const DocumentCommandIds& ids,
    DrawPage draw);

} // namespace fw
