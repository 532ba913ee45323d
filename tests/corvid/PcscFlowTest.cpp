// Corvid's whole demo on real readers (KELT_BACKEND=pcsc), run by
// tests/pcsc/run.sh with its pcscd: the lab's blank CPU card served as the
// second PC/SC reader, the connect line naming the backend.
#include "tests/corvid/Flow.h"

#include "kelt/include/kelt.h"

using namespace corvid::ids;

namespace {

using corvidtest::Flow;

TEST_F(Flow, OverPcscTheDemoRunsAndTheConnectLineNamesTheBackend)
{
    ASSERT_STREQ(kelt_backend_name(), "pcsc") << "run with KELT_BACKEND=pcsc (tests/pcsc/run.sh does)";
    // USB takes the first PC/SC reader this process has not opened: taking the
    // S50's first leaves the CPU card's reader to Corvid.
    const int s50Reader = rk_init(KELT_PORT_USB, 0);
    ASSERT_GT(s50Reader, 0) << kelt_lab_last_error();
    connectUsb();
    EXPECT_EQ(log(), QStringList { "连接读写器成功 (pcsc)" });
    IssueFilesAndPurse();
    rk_exit(s50Reader);
}

} // namespace
