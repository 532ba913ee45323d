// A newcomer's way through Corvid on the default lab's blank CPU card: every
// step through the views, each logged as done.
#include "tests/corvid/Flow.h"

using namespace corvid::ids;

namespace {

using corvidtest::Flow;

TEST_F(Flow, IssuanceFilesAndPurseOnTheBlankCard)
{
    modals.onRun(QStringLiteral("COpenPortDlg"), [](fw::Dialog& dialog) {
        fwtest::click(dialog, IDC_PORT_SERIAL); // COM1 at 115200 are the first items
        fwtest::click(dialog, IDC_PORT_OK);
        return dialog.result();
    });
    command(ID_CONNECT);
    ASSERT_EQ(log(), QStringList { "连接读写器成功" });
    IssueFilesAndPurse();
}

} // namespace
