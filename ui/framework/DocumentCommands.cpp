#include "DocumentCommands.h"

#include "Frame.h"

#include <QFileDialog>
#include <QMainWindow>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <memory>

namespace fw {

namespace {

// One printer for every document command, so that the page setup chosen is
// the one print and preview use; it lives as long as the window. It is made at
// the first command: finding the system's printers can take a while.
class WindowPrinter : public QObject {
public:
    explicit WindowPrinter(QObject* window)
        : QObject(window)
    {
    }
    QPrinter& printer()
    {
        if (!m_printer) m_printer = std::make_unique<QPrinter>();
        return *m_printer;
    }

private:
    std::unique_ptr<QPrinter> m_printer;
};

void printPages(QPrinter& printer, const DrawPage& draw)
{
    QPainter painter;
    // A printer that cannot start (none installed, a file that cannot be
    // written) has told the user through its own dialog; nothing is drawn.
    if (!painter.begin(&printer)) return;
    draw(painter, printer.pageLayout().paintRectPixels(printer.resolution()));
    painter.end();
}

} // namespace

void installDocumentCommands(QMainWindow* window, CommandRouter& router, const DocumentCommandIds& ids,
    DrawPage draw)
{
    auto* shared = new WindowPrinter(window);
    const auto always = [] { return true; };
    const auto add = [&router, &always](int id, std::function<void()> handler) {
        if (id == 0) return;
        router.setHandler(id, std::move(handler));
        router.setEnabledWhen(id, always);
    };

    // The document holds nothing, so opening a file reads nothing from it and
    // changes nothing: the file chosen is not even opened.
    add(ids.open, [window] {
        QFileDialog dialog(window, QObject::tr("Open"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.exec();
    });
    add(ids.printSetup, [window, shared] {
        QPageSetupDialog dialog(&shared->printer(), window);
        dialog.exec();
    });
    add(ids.print, [window, shared, draw] {
        QPrintDialog dialog(&shared->printer(), window);
        if (dialog.exec() == QDialog::Accepted) printPages(shared->printer(), draw);
    });
    add(ids.printPreview, [window, shared, draw] {
        QPrintPreviewDialog dialog(&shared->printer(), window);
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
            [draw](QPrinter* printer) { printPages(*printer, draw); });
        dialog.exec();
    });
}

} // namespace fw
