// GoogleTest main for the dialog tests: one QApplication for the process, on
// the offscreen platform unless the environment names another.
#include "ui/framework/Application.h"
#include "ui/framework/Style.h"

#include <QApplication>
#include <QEvent>

#include <gtest/gtest.h>

namespace {

// Objects a test left to deleteLater go before the next test starts.
class DeferredDeletes : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// The offscreen platform's one remark on every top-level window.
QtMessageHandler g_defaultHandler = nullptr;
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message == QLatin1String("This plugin does not support propagateSizeHints()")) return;
    g_defaultHandler(type, context, message);
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    g_defaultHandler = qInstallMessageHandler(quietHandler);
    QApplication application(argc, argv);
    fw::installFontSubstitutions();
    fw::installApplicationStyle();
    ::testing::UnitTest::GetInstance()->listeners().Append(new DeferredDeletes); // GoogleTest owns it
    return RUN_ALL_TESTS();
}
