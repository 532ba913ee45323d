#include "pavo/mifare/AutoTestPageDlg.h"

#include "ui/controls/CBlueStatic.h"
#include "ui/controls/CGreenStatic.h"
#include "ui/framework/Resources.h"
#include "pavo/mifare/MifareShared.h"
#include "pavo/res/ids.h"
#include "pavo/shell/CKelt50App.h"
#include "pavo/shell/Globals.h"

#include <QEvent>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QThread>

#include <utility>

using namespace pavo::ids;

namespace {

constexpr auto kStopWait = std::chrono::milliseconds(200);
// The refresh rate assumed for a screen that reports none.
constexpr qreal kDefaultRefreshHz = 60.0;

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

} // namespace

AutoTestPageDlg::AutoTestPageDlg(QWidget* parent)
    : fw::PropertyPage(IDD_AUTO_TEST_PAGE, parent)
{
    m_viewTimer.setSingleShot(true);
    connect(&m_viewTimer, &QTimer::timeout, this, [this] { ShowWaitingView(); });
}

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
    for (const int label : { IDC_AUTO_OK_LABEL, IDC_AUTO_FAULT_LABEL, IDC_AUTO_SERIAL_LABEL, IDC_AUTO_SERIAL, IDC_AUTO_KEY_SET_LABEL })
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

    UpdateData(true);
    m_nOkCount = 0;
    m_nFaultCount = 0;
    m_passLines.clear();
    m_waitingView.reset();
    m_viewTimer.stop();
    m_pLines->clear();
    m_nKeyMode = KeyModeFor(m_pKeyA->isChecked(), m_nKeySet);
    m_nReaderHandle = g_nReaderHandle;
    m_bClosing = false;

    // The first pass runs here, so that a card that cannot be read shows at
    // once, before any worker runs.
    if (!ReadSerial().isEmpty()) {
        RunPass(g_nTagType);
        m_sinceViewShown.invalidate(); // shown now, however recent the last view
        ShowView(TakeView());
    } else {
        m_pStatus->setText(fw::loadString(IDS_NO_CARD_OR_TYPE_ERROR));
    }
    m_strFaultCount = QString::number(m_nFaultCount);
    m_strOkCount = QString::number(m_nOkCount);
    UpdateData(false);

    m_bStop = false;
    {
        const std::lock_guard lock(m_mailMutex);
        m_bWorkerEnded = false;
    }
    m_pWorker = std::make_unique<std::thread>([this] { RunWorker(); });
    WatchWindow();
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
        m_updates.clear();
        m_nUpdatesDone = m_nUpdatesSent;
    }
    m_mailSignal.notify_all();
    // Refused updates leave the worker nothing to wait for but its library call.
    JoinWorker();
    SetRunning(false);
}

void AutoTestPageDlg::RunWorker()
{
    // The stop request is read once an iteration has ended, so that Stop lets
    // the pass in progress complete.
    do {
        RunIteration();
    } while (!m_bStop);
    SendToPage([this] { SetRunning(false); });

    {
        const std::lock_guard lock(m_mailMutex);
        m_bWorkerEnded = true;
    }
    m_mailSignal.notify_all();
}

void AutoTestPageDlg::RunIteration()
{
    // The request is made before the serial lookup: a request drops a selected
    // card back to ready, so after it the lookup selects the card for the
    // pass's first authentication, as FindCardAndAuthenticate orders them.
    // What is shown stays as for the lookup first: no card, the status; a
    // refused request, nothing. An iteration without a pass empties the list.
    if (Closing()) return;
    uint32_t tagType = 0;
    const bool requested = rk_request(m_nReaderHandle, kRequestAll, &tagType) == 0;

    if (ReadSerial().isEmpty()) {
        SendToPage([this, view = TakeView()]() mutable {
            ShowView(std::move(view));
            m_pStatus->setText(fw::loadString(IDS_NO_CARD_OR_TYPE_ERROR));
        });
        return;
    }
    if (!requested) {
        SendToPage([this, view = TakeView()]() mutable { ShowView(std::move(view)); });
        return;
    }

    // The program's tag type word is the GUI thread's: the other pages read it.
    SendToPage([this, tagType] {
        g_nTagType = static_cast<int>(tagType);
        m_pStatus->setText(fw::loadString(IDS_READING));
    });

    RunPass(static_cast<int>(tagType));

    SendToPage([this, view = TakeView()]() mutable {
        ShowView(std::move(view));
        m_pStatus->setText(QString());
    });
}

void AutoTestPageDlg::RunPass(int tagType)
{
    const bool s70 = tagType == kTagTypeS70;
    const int sectorCount = (s70 ? kS70LastSector : kS50LastSector) + 1;
    const int firstDigits = s70 ? kS70PrefixDigits : kS50PrefixDigits;
    const auto keyMode = static_cast<unsigned char>(m_nKeyMode);
    int block = 0;
    int good = 0;
    // Set by a failed read or a sector refused twice: the card may have left,
    // so the next sector first looks for it.
    bool refind = false;

    for (int sector = 0; sector < sectorCount; ++sector) {
        const int blockCount = BlocksInSector(sector);
        if (refind && ReadSerial().isEmpty()) return;

        if (Closing()) return;
        if (rk_authentication(m_nReaderHandle, keyMode, static_cast<unsigned char>(sector)) == 0) {
            if (!ReadSectorBlocks(blockCount, s70, firstDigits, block, good, refind)) return;
            continue;
        }

        // A refused authentication is tried once more on the card found again;
        // a sector refused twice counts as one bad block however many it has.
        if (ReadSerial().isEmpty() || Closing()) return;
        if (rk_authentication(m_nReaderHandle, keyMode, static_cast<unsigned char>(sector)) == 0) {
            if (!ReadSectorBlocks(blockCount, s70, kPlainPrefixDigits, block, good, refind)) return;
            refind = false;
        } else {
            for (int i = 0; i < blockCount; ++i, ++block)
                m_passLines << BlockPrefix(block, kPlainPrefixDigits) + kVerifyKeyFailed;
            --good;
            refind = true;
        }
    }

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
        m_passLines << line;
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

AutoTestPageDlg::PassView AutoTestPageDlg::TakeView()
{
    return PassView { std::exchange(m_passLines, {}), QString::number(m_nOkCount), QString::number(m_nFaultCount),
        SerialText(m_dwLastSerial) };
}

void AutoTestPageDlg::ShowView(PassView view)
{
    m_waitingView = std::move(view);
    if (m_viewTimer.isActive()) return;
    const QScreen* shownOn = screen();
    const qreal hz = shownOn && shownOn->refreshRate() > 0 ? shownOn->refreshRate() : kDefaultRefreshHz;
    const auto refreshMs = static_cast<qint64>(1000.0 / hz + 0.5);
    const qint64 waitMs = m_sinceViewShown.isValid() ? refreshMs - m_sinceViewShown.elapsed() : 0;
    if (waitMs <= 0)
        ShowWaitingView();
    else
        m_viewTimer.start(static_cast<int>(waitMs));
}

void AutoTestPageDlg::ShowWaitingView()
{
    m_viewTimer.stop();
    if (!m_waitingView) return;
    const PassView view = *std::exchange(m_waitingView, std::nullopt);
    m_pLines->clear();
    m_pLines->addItems(view.lines);
    setItemText(IDC_AUTO_FAULT_COUNT, view.faultCount);
    setItemText(IDC_AUTO_OK_COUNT, view.okCount);
    m_pSerial->setText(view.serial);
    m_sinceViewShown.start();
}

void AutoTestPageDlg::SetRunning(bool running)
{
    // The test's last view is shown whole when it ends.
    if (!running) ShowWaitingView();
    m_pTest->setEnabled(!running);
    m_pStopButton->setEnabled(running);
}

bool AutoTestPageDlg::SendToPage(std::function<void()> update)
{
    if (QThread::currentThread() == thread()) {
        update();
        return true;
    }
    std::unique_lock lock(m_mailMutex);
    if (m_bClosing) return false;
    m_updates.push_back(std::move(update));
    const uint64_t ticket = ++m_nUpdatesSent;
    QMetaObject::invokeMethod(
        this, [this] { DeliverUpdates(); }, Qt::QueuedConnection);
    m_mailSignal.notify_all(); // a GUI thread waiting in Stop runs it at once
    m_mailSignal.wait(lock, [this, ticket] { return m_nUpdatesDone >= ticket || m_bClosing; });
    return m_nUpdatesDone >= ticket;
}

void AutoTestPageDlg::DeliverUpdates()
{
    for (;;) {
        std::function<void()> update;
        {
            const std::lock_guard lock(m_mailMutex);
            if (m_updates.empty()) return;
            update = std::move(m_updates.front());
            m_updates.pop_front();
        }
        update();
        {
            const std::lock_guard lock(m_mailMutex);
            ++m_nUpdatesDone;
        }
        m_mailSignal.notify_all();
    }
}

bool AutoTestPageDlg::ServeWorkerUntil(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_mailMutex);
    const auto woken = [this] { return m_bWorkerEnded || !m_updates.empty(); };
    while (!m_bWorkerEnded) {
        if (deadline == std::chrono::steady_clock::time_point::max())
            m_mailSignal.wait(lock, woken);
        else if (!m_mailSignal.wait_until(lock, deadline, woken))
            return false;
        if (!m_updates.empty()) {
            lock.unlock();
            DeliverUpdates();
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
