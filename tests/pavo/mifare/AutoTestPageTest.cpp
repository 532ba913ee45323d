// The auto test page on the lab: the lines and counts of a pass, the worker's
// passes and what the list shows while they run, Stop, a card leaving the
// field, and closing while the worker runs.
#include "tests/pavo/mifare/LabCard.h"
#include "tests/pavo/shell/ShellTest.h"

#include "ui/controls/CBlueStatic.h"
#include "ui/controls/CGreenStatic.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/PropertySheet.h"
#include "pavo/mifare/AutoTestPageDlg.h"
#include "pavo/mifare/CMifareOneDlg.h"
#include "pavo/mifare/MifareShared.h"
#include "pavo/shell/Globals.h"
#include "pavo/shell/ReaderLibrary.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>

namespace {

using Page = AutoTestPageDlg;
using mifaretest::kLabReader;
using std::chrono::steady_clock;

constexpr unsigned char kOtherKey[6] = { 0x11, 0x22, 0x33, 0x44, 0x55, 0x66 };
constexpr unsigned char kTransportAccess[4] = { 0xFF, 0x07, 0x80, 0x69 };
constexpr const char* kS70Uid = "4B2D9C07";
const QString kS50Serial = QStringLiteral("1522761361"); // 5AC37E91 in decimal
const QString kS70Serial = QStringLiteral("1261280263"); // 4B2D9C07
const QString kNoCard = QStringLiteral("No card or card type error!");

const QString kReadError = QStringLiteral("Read Error!");
const QString kVerifyKeyFailed = QStringLiteral("Read Error,Reason\uFF1AVerify Key Failed");
constexpr int kPlain = 0; // prefix digits after a repeated authentication

// Patterns of the expected list lines by block number.
using LinePatterns = std::map<int, QString>;

// Blocks first to first + count - 1, numbered with that many digits, then the
// text, or a block's 32 hex characters when the text is empty.
LinePatterns blocksShowing(int first, int count, int digits, const QString& text = {})
{
    LinePatterns lines;
    for (int b = first; b < first + count; ++b) {
        const QString prefix = QStringLiteral("%1: ").arg(b, digits, 10, QLatin1Char('0'));
        lines[b] = text.isEmpty() ? QLatin1Char('^') + prefix + QStringLiteral("[0-9A-F]{32}$")
                                  : QLatin1Char('^') + QRegularExpression::escape(prefix + text) + QLatin1Char('$');
    }
    return lines;
}

// Runs the event loop until done() or the timeout. Unlike QTest::qWaitFor it
// does not sleep between checks, so each of the worker's updates is taken as
// soon as it is posted, as the program's own event loop takes it.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    const auto deadline = steady_clock::now() + timeout;
    QTimer tick; // wakes the loop to check the deadline
    tick.start(5);
    while (!done()) {
        if (steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

class AutoTest : public shelltest::ShellTest {
public:
    void SetUp() override
    {
        ShellTest::SetUp();
        frame(); // the fonts
        ASSERT_NO_FATAL_FAILURE(mifaretest::openLabReader(handle));
        for (const unsigned char mode : { 0, 4 }) ASSERT_NO_FATAL_FAILURE(mifaretest::loadLabKey(handle, mode));
        requestTagType();
        open();
    }

    void TearDown() override
    {
        close();
        ShellTest::TearDown();
    }

    // The sheet with the page shown, as the Mifare One dialog holds it.
    void open()
    {
        sheet = std::make_unique<fw::PropertySheet>(QString());
        page = std::make_unique<Page>();
        sheet->AddPage(page.get());
        sheet->show();
    }

    void close()
    {
        page.reset();
        sheet.reset();
    }

    // As the Mifare One dialog's Update Key page does when it is made.
    void requestTagType()
    {
        uint32_t tagType = 0;
        if (rk_request(handle, 1, &tagType) == 0) g_nTagType = static_cast<int>(tagType);
    }

    void useS70()
    {
        ASSERT_EQ(kelt_lab_remove_card(kLabReader, "field", nullptr), 0);
        ASSERT_EQ(kelt_lab_insert_card(kLabReader, "field", "mifare-s70", kS70Uid), 0) << kelt_lab_last_error();
        requestTagType();
    }

    // Gives the card's sector other keys, so that both authentications fail.
    void changeSectorKey(int sector)
    {
        uint32_t serial = 0;
        ASSERT_EQ(rk_card(handle, 1, &serial), 0);
        ASSERT_EQ(rk_authentication(handle, 0, static_cast<unsigned char>(sector)), 0);
        ASSERT_EQ(rk_changeb3(handle, static_cast<unsigned char>(sector), kOtherKey, kTransportAccess, 0, kOtherKey),
            0);
    }

    QString text(int id) const { return page->itemText(id); }
    QPushButton* button(int id) const { return page->itemAs<QPushButton>(id); }
    bool idle() const { return button(pavo::ids::IDC_AUTO_TEST)->isEnabled() && !button(pavo::ids::IDC_AUTO_STOP)->isEnabled(); }

    QStringList lines() const
    {
        QStringList out;
        const auto* list = page->itemAs<QListWidget>(pavo::ids::IDC_AUTO_LINES);
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }

    // Test, then Stop at once: the worker ends after its first pass.
    void testOnePassOnTheWorker()
    {
        fwtest::click(*page, pavo::ids::IDC_AUTO_TEST);
        ASSERT_FALSE(button(pavo::ids::IDC_AUTO_TEST)->isEnabled());
        fwtest::click(*page, pavo::ids::IDC_AUTO_STOP);
        ASSERT_TRUE(waitFor([this] { return idle(); }));
    }

    // The list holds one whole pass: the special lines, the others data.
    void expectPass(bool s70, const LinePatterns& special) const
    {
        LinePatterns expected = blocksShowing(0, s70 ? 256 : 64, s70 ? 3 : 2);
        for (const auto& [block, pattern] : special) expected[block] = pattern;
        const QStringList shown = lines();
        ASSERT_EQ(shown.size(), static_cast<qsizetype>(expected.size()));
        for (const auto& [block, pattern] : expected)
            EXPECT_TRUE(QRegularExpression(pattern).match(shown[block]).hasMatch()) << shown[block].toStdString();
    }

    int handle = 0;
    std::unique_ptr<fw::PropertySheet> sheet;
    std::unique_ptr<Page> page;
};

struct PassCase {
    const char* name;
    bool s70;
    bool keyB;
    std::function<void(AutoTest&)> arrange;
    LinePatterns special;
    const char* okCount;
    const char* faultCount;
};

void PrintTo(const PassCase& c, std::ostream* out)
{
    *out << c.name;
}

class AutoTestPass : public AutoTest, public ::testing::WithParamInterface<PassCase> { };

// Test runs one pass on the GUI thread and the worker one more before Stop
// ends it; the list shows the worker's pass.
TEST_P(AutoTestPass, ListsTheWorkersPassAndCountsBoth)
{
    const PassCase& c = GetParam();
    if (c.s70) useS70();
    if (c.keyB) page->itemAs<QRadioButton>(pavo::ids::IDC_AUTO_KEYB)->setChecked(true);
    if (c.arrange) c.arrange(*this);
    kelt_lab_trace_clear();

    testOnePassOnTheWorker();

    expectPass(c.s70, c.special);
    EXPECT_EQ(text(pavo::ids::IDC_AUTO_OK_COUNT), QLatin1String(c.okCount));
    EXPECT_EQ(text(pavo::ids::IDC_AUTO_FAULT_COUNT), QLatin1String(c.faultCount));
    EXPECT_EQ(text(pavo::ids::IDC_AUTO_SERIAL), c.s70 ? kS70Serial : kS50Serial);
    EXPECT_EQ(text(pavo::ids::IDC_AUTO_STATUS), QString());
    EXPECT_EQ(g_nTagType, c.s70 ? kTagTypeS70 : kTagTypeS50);
    EXPECT_EQ(g_nKeyMode, c.keyB ? 4 : 0);
    const QString firstAuthentication = QStringLiteral("rk_authentication(%1, %2, 0) = 0").arg(handle).arg(c.keyB ? 4 : 0);
    EXPECT_TRUE(traceLines().contains(firstAuthentication));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.last().toStdString();
}

const PassCase kPassCases[] = {
    { "GoodS50", false, false, {}, {}, "2", "0" },
    { "GoodS70", true, false, {}, {}, "2", "0" },
    // Transport access bits: key B is readable, so the card grants it no data access.
    { "KeyBReadsNothing", false, true, {}, blocksShowing(0, 64, 2, kReadError), "0", "2" },
    { "S50SectorWithOtherKeys", false, false, [](AutoTest& t) { t.changeSectorKey(5); }, blocksShowing(20, 4, kPlain, kVerifyKeyFailed), "0",
        "2" },
    { "S70LargeSectorWithOtherKeys", true, false, [](AutoTest& t) { t.changeSectorKey(33); },
        blocksShowing(144, 16, kPlain, kVerifyKeyFailed), "0", "2" },
    // The GUI pass reads 64 blocks; the worker's tenth read is block 9.
    { "UnreadableBlock", false, false,
        [](AutoTest&) { ASSERT_EQ(kelt_lab_fail_call("rk_read", 64 + 10, KELT_E_TRANSMISSION), 0); },
        blocksShowing(9, 1, 2, kReadError), "1", "1" },
    // The worker's third authentication, of sector 2, is refused once.
    { "RepeatedAuthenticationAccepted", false, false,
        [](AutoTest&) { ASSERT_EQ(kelt_lab_fail_call("rk_authentication", 16 + 3, KELT_E_AUTH_REFUSED), 0); },
        blocksShowing(8, 4, kPlain), "2", "0" },
    // No tag type known at Test: that pass reads as an S50 and is not counted.
    { "UnknownTagTypeAtTest", false, false, [](AutoTest&) { g_nTagType = 0; }, {}, "1", "0" },
};

INSTANTIATE_TEST_SUITE_P(Cases, AutoTestPass, ::testing::ValuesIn(kPassCases),
    [](const ::testing::TestParamInfo<PassCase>& row) { return std::string(row.param.name); });

TEST_F(AutoTest, StartsIdleWithKeyAAndTheApplicationFonts)
{
    EXPECT_TRUE(page->itemAs<QRadioButton>(pavo::ids::IDC_AUTO_KEYA)->isChecked());
    EXPECT_TRUE(button(pavo::ids::IDC_AUTO_TEST)->isEnabled());
    EXPECT_TRUE(button(pavo::ids::IDC_AUTO_STOP)->isEnabled());
    EXPECT_NE(page->itemAs<CBlueStatic>(pavo::ids::IDC_AUTO_SERIAL), nullptr);
    EXPECT_NE(page->itemAs<CGreenStatic>(pavo::ids::IDC_AUTO_STATUS), nullptr);
    for (const int id : { pavo::ids::IDC_AUTO_OK_LABEL, pavo::ids::IDC_AUTO_FAULT_LABEL, pavo::ids::IDC_AUTO_SERIAL_LABEL, pavo::ids::IDC_AUTO_SERIAL,
             pavo::ids::IDC_AUTO_KEY_SET_LABEL })
        EXPECT_EQ(page->item(id)->font(), g_fontBold) << id;
    EXPECT_EQ(page->item(pavo::ids::IDC_AUTO_LINES)->font(), g_fontSystem);
    EXPECT_FALSE(page->item(pavo::ids::IDC_AUTO_KEY_SET)->isVisible());
    EXPECT_FALSE(page->item(pavo::ids::IDC_AUTO_KEY_SET_LABEL)->isVisible());
    EXPECT_EQ(sheet->tabs()->tabText(0), QStringLiteral("Auto Test"));
}

TEST_F(AutoTest, OkCountRisesUntilStopLetsThePassEnd)
{
    fwtest::click(*page, pavo::ids::IDC_AUTO_TEST);
    EXPECT_EQ(text(pavo::ids::IDC_AUTO_SERIAL), kS50Serial);
    EXPECT_FALSE(button(pavo::ids::IDC_AUTO_TEST)->isEnabled());
    EXPECT_TRUE(button(pavo::ids::IDC_AUTO_STOP)->isEnabled());

    int last = 0;
    bool monotonic = true;
    ASSERT_TRUE(waitFor([&] {
        const int ok = text(pavo::ids::IDC_AUTO_OK_COUNT).toInt();
        monotonic = monotonic && ok >= last;
        last = ok;
        return ok >= 5;
    }));
    EXPECT_TRUE(monotonic);
    EXPECT_EQ(text(pavo::ids::IDC_AUTO_FAULT_COUNT), QStringLiteral("0"));

    fwtest::click(*page, pavo::ids::IDC_AUTO_STOP);
    ASSERT_TRUE(waitFor([this] { return idle(); }));
    // The pass ran to its last block; nothing is called after the worker's end.
    const QStringList calls = traceLines();
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_TRUE(calls.back().startsWith(QStringLiteral("rk_read(%1, 63, ").arg(handle))) << calls.back().toStdString();
    expectPass(false, {});
    EXPECT_TRUE(lines().front().startsWith(QStringLiteral("00: ") + QLatin1String(KELT_LAB_DEFAULT_UID)));
    const QString ok = text(pavo::ids::IDC_AUTO_OK_COUNT);
    QTest::qWait(50);
    EXPECT_EQ(traceLines().size(), calls.size());
    EXPECT_EQ(text(pavo::ids::IDC_AUTO_OK_COUNT), ok);

    // Test again: the counters start afresh and a new worker runs.
    fwtest::click(*page, pavo::ids::IDC_AUTO_TEST);
    EXPECT_LT(text(pavo::ids::IDC_AUTO_OK_COUNT).toInt(), ok.toInt());
    EXPECT_FALSE(button(pavo::ids::IDC_AUTO_TEST)->isEnabled());
    EXPECT_TRUE(waitFor([&] { return text(pavo::ids::IDC_AUTO_OK_COUNT).toInt() >= 3; }));
}

TEST_F(AutoTest, CardLeavingTheFieldEndsThePassUncounted)
{
    // Test's serial lookup and pass make 83 calls; the card goes in the middle
    // of the worker's first pass.
    ASSERT_EQ(kelt_lab_remove_card_after(kLabReader, "field", 83 + 40), 0);
    fwtest::click(*page, pavo::ids::IDC_AUTO_TEST);
    ASSERT_TRUE(waitFor([this] { return text(pavo::ids::IDC_AUTO_STATUS) == kNoCard; }));
    EXPECT_EQ(text(pavo::ids::IDC_AUTO_OK_COUNT), QStringLiteral("1"));
    EXPECT_EQ(text(pavo::ids::IDC_AUTO_FAULT_COUNT), QStringLiteral("0"));

    fwtest::click(*page, pavo::ids::IDC_AUTO_STOP);
    ASSERT_TRUE(waitFor([this] { return idle(); }));
    EXPECT_EQ(text(pavo::ids::IDC_AUTO_OK_COUNT), QStringLiteral("1"));
    EXPECT_EQ(text(pavo::ids::IDC_AUTO_FAULT_COUNT), QStringLiteral("0"));
    EXPECT_EQ(text(pavo::ids::IDC_AUTO_STATUS), kNoCard);
    EXPECT_TRUE(lines().isEmpty());
}

TEST_F(AutoTest, NoCardAtTestCountsNothing)
{
    ASSERT_EQ(kelt_lab_remove_card(kLabReader, "field", nullptr), 0);
    kelt_lab_trace_clear();
    fwtest::click(*page, pavo::ids::IDC_AUTO_TEST);
    EXPECT_EQ(text(pavo::ids::IDC_AUTO_STATUS), kNoCard);
    EXPECT_EQ(text(pavo::ids::IDC_AUTO_OK_COUNT), QStringLiteral("0"));
    EXPECT_EQ(text(pavo::ids::IDC_AUTO_FAULT_COUNT), QStringLiteral("0"));
    EXPECT_EQ(text(pavo::ids::IDC_AUTO_SERIAL), QString());

    fwtest::click(*page, pavo::ids::IDC_AUTO_STOP);
    ASSERT_TRUE(waitFor([this] { return idle(); }));
    EXPECT_EQ(text(pavo::ids::IDC_AUTO_STATUS), kNoCard);
    EXPECT_FALSE(traceLines().join(QLatin1Char('\n')).contains(QLatin1String("rk_authentication")));
}

// Closing lands at a different point of the worker's run each round, often
// while the worker waits for the GUI thread to take an update.
TEST_F(AutoTest, ClosingWhileTheWorkerRunsEndsItWithoutHangOrLaterCalls)
{
    constexpr int kRounds = 100;
    constexpr auto kLongestClose = std::chrono::seconds(1);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        close();
        open();
        kelt_lab_trace_clear();
        fwtest::click(*page, pavo::ids::IDC_AUTO_TEST);
        const auto runUntil = steady_clock::now() + std::chrono::microseconds((round * 337) % 8000);
        while (steady_clock::now() < runUntil) QCoreApplication::processEvents();

        const auto closing = steady_clock::now();
        if (round % 2 == 0)
            sheet->hide(); // the window closes; the page lives on until its dialog goes
        else
            page.reset();
        EXPECT_LT(steady_clock::now() - closing, kLongestClose);
        const int calls = kelt_lab_trace_count();
        close();
        QTest::qWait(2);
        EXPECT_EQ(kelt_lab_trace_count(), calls);
    }
}

TEST_F(AutoTest, MifareOneDialogKeepsTheWorkerAcrossTabsAndEndsItOnExit)
{
    close();
    CMifareOneDlg dialog(2);
    dialog.show();
    auto* autoTest = dynamic_cast<Page*>(dialog.sheet().GetActivePage());
    ASSERT_NE(autoTest, nullptr);
    fwtest::click(*autoTest, pavo::ids::IDC_AUTO_TEST);

    dialog.sheet().SetActivePage(0);
    const int okBefore = autoTest->itemText(pavo::ids::IDC_AUTO_OK_COUNT).toInt();
    ASSERT_TRUE(waitFor([&] { return autoTest->itemText(pavo::ids::IDC_AUTO_OK_COUNT).toInt() >= okBefore + 3; }));

    fwtest::click(dialog, fw::IDCANCEL);
    EXPECT_FALSE(dialog.isVisible());
    const int calls = kelt_lab_trace_count();
    QTest::qWait(20);
    EXPECT_EQ(kelt_lab_trace_count(), calls);
    EXPECT_TRUE(autoTest->itemAs<QPushButton>(pavo::ids::IDC_AUTO_TEST)->isEnabled());
}

// The list is what a user watches while the counters run: it must hold a
// whole pass at every moment the GUI thread is free to paint, and it is
// refilled no faster than the screen refreshes, however fast passes go.
TEST_F(AutoTest, ListHoldsAWholePassWhilePassesRunAndRefillsAtTheScreensPace)
{
    auto* list = page->itemAs<QListWidget>(pavo::ids::IDC_AUTO_LINES);
    int refills = 0;
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, page.get(), [&refills] { ++refills; });

    fwtest::click(*page, pavo::ids::IDC_AUTO_TEST);
    const int refillsAtTest = refills;
    QElapsedTimer running;
    running.start();
    int samples = 0;
    QStringList wrongSamples;
    ASSERT_TRUE(waitFor([&] {
        ++samples;
        const QStringList shown = lines();
        if (shown.size() != 64 || !shown.front().startsWith(QLatin1String("00: ")) || !shown.back().startsWith(QLatin1String("63: ")))
            wrongSamples << QStringLiteral("%1 lines").arg(shown.size());
        return text(pavo::ids::IDC_AUTO_OK_COUNT).toInt() >= 30;
    }));
    const qint64 elapsedMs = running.elapsed();
    const int refillsWhileRunning = refills - refillsAtTest;
    fwtest::click(*page, pavo::ids::IDC_AUTO_STOP);
    ASSERT_TRUE(waitFor([this] { return idle(); }));

    EXPECT_TRUE(wrongSamples.isEmpty()) << wrongSamples.size() << " of " << samples << " samples, first "
                                        << wrongSamples.value(0).toStdString();
    const qreal hz = page->screen()->refreshRate() > 0 ? page->screen()->refreshRate() : 60.0;
    EXPECT_LE(refillsWhileRunning, static_cast<int>(elapsedMs * hz / 1000.0) + 2) << elapsedMs << " ms";
    expectPass(false, {});
}

// Watches the worker's library calls through the binding's test hook: holds
// the worker inside its second block read until the page has begun to close,
// then records every call it makes after that.
class WorkerCalls {
public:
    explicit WorkerCalls(const Page* page)
    {
        const std::lock_guard lock(s_mutex);
        s_gui = std::this_thread::get_id();
        s_page = page;
        s_reads = 0;
        s_held = false;
        s_afterClosing.clear();
        pavo::setReaderCallObserver(&observe);
    }
    ~WorkerCalls() { pavo::setReaderCallObserver(nullptr); }
    WorkerCalls(const WorkerCalls&) = delete;
    WorkerCalls& operator=(const WorkerCalls&) = delete;

    static bool held()
    {
        const std::lock_guard lock(s_mutex);
        return s_held;
    }
    static QStringList afterClosing()
    {
        const std::lock_guard lock(s_mutex);
        return s_afterClosing;
    }

private:
    static void observe(const char* function)
    {
        std::unique_lock lock(s_mutex);
        if (std::this_thread::get_id() == s_gui) return;
        if (s_held) {
            s_afterClosing << QString::fromLatin1(function);
            return;
        }
        if (std::strcmp(function, "rk_read") != 0 || ++s_reads != 2) return;
        s_held = true;
        lock.unlock();
        while (!s_page->Closing()) std::this_thread::yield();
    }

    static inline std::mutex s_mutex;
    static inline std::thread::id s_gui;
    static inline const Page* s_page = nullptr;
    static inline int s_reads = 0;
    static inline bool s_held = false;
    static inline QStringList s_afterClosing;
};

// The worker makes no library call once the page began to close, apart from
// the one it is in; and a hidden page shows nothing the worker did after that.
TEST_F(AutoTest, ClosingEndsTheWorkerAtTheCallItIsInAndRefusesItsUpdates)
{
    for (const bool destroy : { false, true }) {
        SCOPED_TRACE(destroy ? "page destroyed" : "sheet hidden");
        close();
        open();
        const WorkerCalls calls(page.get());
        fwtest::click(*page, pavo::ids::IDC_AUTO_TEST);
        ASSERT_TRUE(waitFor([] { return WorkerCalls::held(); }));
        const QStringList shownAtClose = lines();
        const QString statusAtClose = text(pavo::ids::IDC_AUTO_STATUS);
        ASSERT_EQ(shownAtClose.size(), 64); // Test's own pass

        if (destroy)
            page.reset();
        else
            sheet->hide();
        EXPECT_EQ(WorkerCalls::afterClosing(), QStringList());
        if (destroy) continue;
        QTest::qWait(50); // a refill let through would be on screen by now
        EXPECT_EQ(lines(), shownAtClose);
        EXPECT_EQ(text(pavo::ids::IDC_AUTO_STATUS), statusAtClose);
    }
}

} // namespace
