#include "corvid/CorvidLog.h"

#include "corvid/CListBoxView.h"
#include "corvid/CMainFrame.h"
#include "corvid/CMySplitter.h"

int g_hReader = 0;

namespace {

CListBoxView* logView()
{
    CMainFrame* frame = CMainFrame::instance();
    if (frame == nullptr || frame->splitter() == nullptr) return nullptr;
    return qobject_cast<CListBoxView*>(frame->splitter()->GetPane(1, 0));
}

} // namespace

void AddLog(const QString& text)
{
    if (CListBoxView* view = logView()) view->InsertLine(text);
}

void ClearLog()
{
    if (CListBoxView* view = logView()) view->Clear();
}

QString FormatError(int status)
{
    return QStringLiteral("错误码：") + QString::asprintf("%08X", static_cast<unsigned>(status));
}

bool ReaderNotConnected()
{
    if (g_hReader > 0) return false;
    AddLog(QStringLiteral("设备还未连接，请先连接设备"));
    return true;
}

void LogResult(int status, const QString& success, const QString& failure)
{
    if (status == 0) {
        AddLog(success);
        return;
    }
    AddLog(failure);
    AddLog(FormatError(status));
}
