#include "mifare/AutoTestPageDlg.h"

#include "controls/CBlueStatic.h"
#include "controls/CGreenStatic.h"
#include "framework/Resources.h"
#include "mifare/MifareShared.h"
#include "res/pavo/ids.h"
#include "shell/CKelt50App.h"
#include "shell/Globals.h"

#include <QEvent>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>

#include <utility>

using namespace pavo::ids;

namespace {

constexpr auto kStopWait = std::chrono::milliseconds(200);

// Block number prefixes of the list lines: zero-filled to the card's width
// after a first authentication, plain after a repeated one.
constexpr int kS50PrefixDigits = 2;
constexpr int kS70PrefixDigits = 3;
constexpr int kPlainPrefixDigits = 0;

const QString kReadError = QStringLiteral("Read Error!");
const QString kVerifyKeyFailed = QStringLiteral("Read Error,Reason\uFF1AVerify Key Failed");

QString BlockPrefix(int block, int digits)
{
    return QStringLiteral("%1: ").arg(block, digits, 10, QLatin1Char('0'));
}

QString SerialText(uint32_t serial)
{
    return QString::asprintf("%010u", serial);
}

}  // namespace

AutoTestPageDlg::AutoTestPageDlg(QWidget* parent) : fw::PropertyPage(IDD_AUTO_TEST_PAGE, parent) {}

AutoTestPageDlg::~AutoTestPageDlg()
{
    EndWorker();
}

void AutoTestPageDlg::DoDataExchange(fw::DataExchange& dx)
{
    dx.text(IDC_AUTO_OK_COUNT, m_strOkCount);
    dx.text(IDC_AUTO_FAULT_COUNT, m_strFaultCount);
    dx.comboIndex(IDC_AUTO_KEY_SET, m_nKeySet);
}

bool AutoTestPageDlg::OnInitDialog()
{
    m_pSerial = attach<CBlueStatic>(IDC_AUTO_SERIAL);
    m_pStatus = attach<CGreenStatic>(IDC_AUTO_STATUS);
    fw::PropertyPage::OnInitDialog();
    m_pLines = itemAs<QListWidget>(IDC_AUTO_LINES);
    m_pTest = itemAs<QPushButton>(IDC_AUTO_TEST);
    m_pStopButton = itemAs<QPushButton>(IDC_AUTO_STOP);
    m_pKeyA = itemAs<QRadioButton>(IDC_AUTO_KEYA);

    onCommand(IDC_AUTO_TEST, [this] { OnTest(); });
    onCommand(IDC_AUTO_STOP, [this] { OnStop(); });

    m_pKeyA->setChecked(true);
    for (const int label : {IDC_AUTO_OK_LABEL, IDC_AUTO_FAULT_LABEL, IDC_AUTO_SERIAL_LABEL, IDC_AUTO_SERIAL, IDC_AUTO_KEY_SET_LABEL})
        item(label)->setFont(g_fontBold);
    m_pLines->setFont(g_fontSystem);
    m_bStop = true;
    return true;
}

bool AutoTestPageDlg::eventFilter(QObject* watched, QEvent* event)
{
    // A spontaneous hide is the window being minimised, not closed.
    if (watched == m_pWatchedWindow && event->type() == QEvent::Hide && !event->spontaneous()) EndWorker();
    return fw::PropertyPage::eventFilter(watched, event);
}

void AutoTestPageDlg::OnTest()
{
    // Test is disabled while a worker runs its passes; one told to stop is at
    // most a pass away from its end.
    if (m_pWorker) {
        if (!m_bStop) return;
        JoinWorker();
    }

    // 1.
    UpdateData(true);
    m_nOkCount = 0;
    m_nFaultCount = 0;
    m_pendingLines.clear();
    ClearLines();
    m_nKeyMode = KeyModeFor(m_pKeyA->isChecked(), m_nKeySet);
    m_nReaderHandle = g_nReaderHandle;
    m_bClosing = false;

    // 2.
    if (!ReadSerial().isEmpty()) {
        RunPass(g_nTagType);
        m_strFaultCount = QString::number(m_nFaultCount);
        m_strOkCount = QString::number(m_nOkCount);
        m_pSerial->setText(SerialText(m_dwLastSerial));
    } else {
        SetStatus(fw::loadString(IDS_NO_CARD_OR_TYPE_ERROR));
        m_strFaultCount = QString::number(m_nFaultCount);
        m_strOkCount = QString::number(m_nOkCount);
    }
    UpdateData(false);

    // 3.
    m_bStop = false;
    {
        const std::lock_guard lock(m_mailMutex);
        m_bWorkerEnded = false;
    }
    m_pWorker = std::make_unique<std::thread>([this] { RunWorker(); });
    WatchWindow();

    // 4.
    SetRunning(true);
}

void AutoTestPageDlg::OnStop()
{
    m_bStop = true;
    // The worker's updates go on meanwhile, so the pass it is in can end.
    ServeWorkerUntil(std::chrono::steady_clock::now() + kStopWait);
}

void AutoTestPageDlg::EndWorker()
{
    m_bStop = true;
    if (!m_pWorker) return;
    {
        const std::lock_guard lock(m_mailMutex);
        m_bClosing = true;
        m_update = nullptr;
    }
    m_mailSignal.notify_all();
    // Refused updates leave the worker nothing to wait for but its library call.
    JoinWorker();
    SetRunning(false);
}

void AutoTestPageDlg::RunWorker()
{
    do {
        RunIteration();
    } while (!m_bStop);  // 8.
    SendToPage([this] { SetRunning(false); });

    {
        const std::lock_guard lock(m_mailMutex);
        m_bWorkerEnded = true;
    }
    m_mailSignal.notify_all();
}

void AutoTestPageDlg::RunIteration()
{
    // 1.
    ClearLines();

    // 3. is made before 2.: a request drops a selected card back to ready, so
    // after it the serial lookup selects the card for the pass's first
    // authentication, as FindCardAndAuthenticate orders them. What is shown
    // stays as for 2. first: no card, the status; a refused request, nothing.
    if (Closing()) return;
    uint32_t tagType = 0;
    const bool requested = rk_request(m_nReaderHandle, kRequestAll, &tagType) == 0;

    // 2.
    if (ReadSerial().isEmpty()) {
        SetStatus(fw::loadString(IDS_NO_CARD_OR_TYPE_ERROR));
        return;
    }
    if (!requested) return;

    // 4. The program's tag type word is the GUI thread's: the other pages read it.
    SendToPage([this, tagType] {
        g_nTagType = static_cast<int>(tagType);
        m_pStatus->setText(fw::loadString(IDS_READING));
    });

    // 5.
    RunPass(static_cast<int>(tagType));

    // 6.
    ShowCounts();

    // 7.
    SetStatus(QString());
}

void AutoTestPageDlg::RunPass(int tagType)
{
    ReadEverySector(tagType);
    SendLines();
}

void AutoTestPageDlg::ReadEverySector(int tagType)
{
    // 1.
    const bool s70 = tagType == kTagTypeS70;
    const int sectorCount = (s70 ? kS70LastSector : kS50LastSector) + 1;
    const int firstDigits = s70 ? kS70PrefixDigits : kS50PrefixDigits;
    const auto keyMode = static_cast<unsigned char>(m_nKeyMode);
    int block = 0;
    int good = 0;
    bool refind = false;

    for (int sector = 0; sector < sectorCount; ++sector) {
        const int blockCount = BlocksInSector(sector);
        // 2.
        if (refind && ReadSerial().isEmpty()) return;

        // 3.
        if (Closing()) return;
        if (rk_authentication(m_nReaderHandle, keyMode, static_cast<unsigned char>(sector)) == 0) {
            // 4.
            if (!ReadSectorBlocks(blockCount, s70, firstDigits, block, good, refind)) return;
            continue;
        }

        // 5.
        if (ReadSerial().isEmpty() || Closing()) return;
        if (rk_authentication(m_nReaderHandle, keyMode, static_cast<unsigned char>(sector)) == 0) {
            if (!ReadSectorBlocks(blockCount, s70, kPlainPrefixDigits, block, good, refind)) return;
            refind = false;
        } else {
            for (int i = 0; i < blockCount; ++i, ++block)
                AppendLine(BlockPrefix(block, kPlainPrefixDigits) + kVerifyKeyFailed);
            --good;
            refind = true;
        }
    }

    // 6.
    CountPass(tagType, good, FirstBlockOfSector(sectorCount));
}

bool AutoTestPageDlg::ReadSectorBlocks(int blockCount, bool s70, int prefixDigits, int& block, int& good,
                                       bool& refind)
{
    for (int i = 0; i < blockCount; ++i, ++block) {
        if (Closing()) return false;
        unsigned char bytes[kBlockBufferBytes] = {};
        const auto number = static_cast<unsigned char>(block);
        const int status = s70 ? rk_read_S70(m_nReaderHandle, number, bytes) : rk_read(m_nReaderHandle, number, bytes);
        QString line = BlockPrefix(block, prefixDigits);
        if (status != 0) {
            line += kReadError;
            --good;
            refind = true;
        } else {
            line += BytesToHexText(bytes, kBlockBytes).toUpper();
            ++good;
            refind = false;
        }
        AppendLine(line);
    }
    return true;
}

void AutoTestPageDlg::CountPass(int tagType, int good, int cardBlocks)
{
    if (tagType != kTagTypeS70 && tagType != kTagTypeS50) return;
    if (good == cardBlocks)
        ++m_nOkCount;
    else
        ++m_nFaultCount;
}

QString AutoTestPageDlg::ReadSerial()
{
    if (Closing()) return {};
    return theApp.ReadCardSerial(m_nReaderHandle, m_dwLastSerial);
}

void AutoTestPageDlg::AppendLine(const QString& line)
{
    m_pendingLines << line;
}

void AutoTestPageDlg::SendLines()
{
    SendToPage({});
}

void AutoTestPageDlg::ClearLines()
{
    SendToPage([this] { m_pLines->clear(); });
}

void AutoTestPageDlg::SetStatus(const QString& text)
{
    SendToPage([this, text] { m_pStatus->setText(text); });
}

void AutoTestPageDlg::ShowCounts()
{
    const QString fault = QString::number(m_nFaultCount);
    const QString ok = QString::number(m_nOkCount);
    const QString serial = SerialText(m_dwLastSerial);
    SendToPage([this, fault, ok, serial] {
        setItemText(IDC_AUTO_FAULT_COUNT, fault);
        setItemText(IDC_AUTO_OK_COUNT, ok);
        m_pSerial->setText(serial);
    });
}

void AutoTestPageDlg::SetRunning(bool running)
{
    m_pTest->setEnabled(!running);
    m_pStopButton->setEnabled(running);
}

bool AutoTestPageDlg::SendToPage(std::function<void()> then)
{
    // The lines appended since the last update go first, in one call.
    std::function<void()> update = [this, lines = std::exchange(m_pendingLines, {}), then = std::move(then)] {
        if (!lines.isEmpty()) m_pLines->addItems(lines);
        if (then) then();
    };
    if (QThread::currentThread() == thread()) {
        update();
        return true;
    }
    std::unique_lock lock(m_mailMutex);
    if (m_bClosing) return false;
    m_update = std::move(update);
    const uint64_t ticket = ++m_nUpdatesSent;
    QMetaObject::invokeMethod(this, [this] { DeliverUpdate(); }, Qt::QueuedConnection);
    m_mailSignal.notify_all();  // a GUI thread waiting in Stop runs it at once
    m_mailSignal.wait(lock, [this, ticket] { return m_nUpdatesDone >= ticket || m_bClosing; });
    return m_nUpdatesDone >= ticket;
}

void AutoTestPageDlg::DeliverUpdate()
{
    std::function<void()> update;
    {
        const std::lock_guard lock(m_mailMutex);
        if (!m_update) return;
        update = std::exchange(m_update, nullptr);
    }
    update();
    {
        const std::lock_guard lock(m_mailMutex);
        m_nUpdatesDone = m_nUpdatesSent;
    }
    m_mailSignal.notify_all();
}

bool AutoTestPageDlg::ServeWorkerUntil(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_mailMutex);
    const auto woken = [this] { return m_bWorkerEnded || m_update != nullptr; };
    while (!m_bWorkerEnded) {
        if (deadline == std::chrono::steady_clock::time_point::max())
            m_mailSignal.wait(lock, woken);
        else if (!m_mailSignal.wait_until(lock, deadline, woken))
            return false;
        if (m_update) {
            lock.unlock();
            DeliverUpdate();
            lock.lock();
        }
    }
    return true;
}

void AutoTestPageDlg::JoinWorker()
{
    if (!m_pWorker) return;
    ServeWorkerUntil(std::chrono::steady_clock::time_point::max());
    m_pWorker->join();
    m_pWorker.reset();
}

void AutoTestPageDlg::WatchWindow()
{
    QWidget* top = window();
    if (top == m_pWatchedWindow) return;
    if (m_pWatchedWindow) m_pWatchedWindow->removeEventFilter(this);
    m_pWatchedWindow = top;
    top->installEventFilter(this);
}
