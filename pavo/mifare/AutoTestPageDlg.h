// The "Auto Test" page of the Mifare One sheet: an endurance test that reads
// every block of the card in the field, pass after pass, on a worker thread,
// and counts the passes that read every block and those that did not.
//
// Threads. Test runs one pass on the GUI thread, then starts the worker. The
// worker calls the reader library itself; the library serialises calls on one
// reader (one transaction at a time), so its calls and those of the sheet's
// other pages on the GUI thread never overlap inside the library. A page's call
// may fall between the worker's authentication and its reads; those reads then
// fail and the pass counts as faulty, as with a card moved off the reader.
//
// The worker touches no widget: its control updates go to the GUI thread as
// blocking queued calls (SendToPage), as SendMessage would take them, in the
// order it makes them. Closing or destroying the page sets the stop and
// closing flags; from then on every update is refused without waiting, and the
// worker checks the closing flag before each library call, so it ends after
// the call it is in and the page joins it. It is never killed inside a library
// call, and it never waits for the GUI thread while the GUI thread waits for it.
//
// What a pass shows. The worker makes hundreds of passes a second, far more
// than a screen shows. The list is never emptied on its own: each pass's lines
// replace the list's in the same update as the pass's counts, so the list
// always holds a whole pass (the latest, or the part of it read before the
// card left), and those views are put on screen at most once per refresh of
// the page's screen, the latest one winning.
#pragma once

#include "pavo/res/ids_mifare.h"

#include "ui/framework/PropertySheet.h"
#include "pavo/shell/ReaderLibrary.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class CBlueStatic;
class CGreenStatic;
class QListWidget;
class QPushButton;
class QRadioButton;

class AutoTestPageDlg : public fw::PropertyPage {
    Q_OBJECT
public:
    explicit AutoTestPageDlg(QWidget* parent = nullptr);
    // Ends a running worker at its next library call and waits for it.
    ~AutoTestPageDlg() override;

    int m_nOkCount = 0;
    int m_nFaultCount = 0;
    QString m_strOkCount;
    QString m_strFaultCount;
    int m_nKeySet = 0;
    int m_nKeyMode = 0;
    uint32_t m_dwLastSerial = 0;
    // Written by the GUI thread, read by the worker at the end of each iteration.
    std::atomic<bool> m_bStop { false };
    std::unique_ptr<std::thread> m_pWorker;

    // True from the moment the page began to close until the next Test; the
    // worker checks it before each library call.
    bool Closing() const { return m_bClosing.load(); }

protected:
    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;
    // The page's window hiding is the sheet (or its dialog) closing.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnTest();
    void OnStop();
    // Window close and destruction: stop the worker at its next library call.
    void EndWorker();

    void RunWorker();
    void RunIteration();
    // One pass over every sector of a card of that tag type, its lines kept in
    // m_passLines. A pass that ends early (no card any more, or the page
    // closing) is not counted.
    void RunPass(int tagType);
    // Reads blockCount blocks from block on, one line each, updating the
    // good-block balance and the re-find flag. False when the page is closing.
    bool ReadSectorBlocks(int blockCount, bool s70, int prefixDigits, int& block, int& good, bool& refind);
    // A pass is good when the balance equals the card's block count.
    void CountPass(int tagType, int good, int cardBlocks);

    // The card-serial lookup on the reader taken at Test, into m_dwLastSerial.
    QString ReadSerial();

    // The lines and counts one iteration shows: its pass's lines (none when it
    // made no pass), the counters and the last serial.
    struct PassView {
        QStringList lines;
        QString okCount;
        QString faultCount;
        QString serial;
    };
    // Takes the lines of the pass just made. Thread of the pass.
    PassView TakeView();
    // GUI thread: shows the view now if a screen refresh has passed since the
    // last one was shown, else when it has; a later view replaces a waiting one.
    void ShowView(PassView view);
    // GUI thread: shows the waiting view, if any.
    void ShowWaitingView();
    void SetRunning(bool running);

    // Runs update on the GUI thread whichever thread asks, and returns when it
    // has run, as SendMessage does; on the GUI thread itself it runs at once.
    // False, without running it, once the page is closing.
    bool SendToPage(std::function<void()> update);
    // GUI thread: runs the worker's waiting updates.
    void DeliverUpdates();
    // GUI thread: runs the worker's updates until it has ended (true) or until
    // deadline (false).
    bool ServeWorkerUntil(std::chrono::steady_clock::time_point deadline);
    // GUI thread: waits for a worker that has been told to stop, then joins it.
    void JoinWorker();
    void WatchWindow();

    QListWidget* m_pLines = nullptr;
    CBlueStatic* m_pSerial = nullptr;
    CGreenStatic* m_pStatus = nullptr;
    QPushButton* m_pTest = nullptr;
    QPushButton* m_pStopButton = nullptr;
    QRadioButton* m_pKeyA = nullptr;
    QPointer<QWidget> m_pWatchedWindow;
    QStringList m_passLines; // the thread making the pass owns them

    std::optional<PassView> m_waitingView;
    QElapsedTimer m_sinceViewShown;
    QTimer m_viewTimer;

    // Taken at Test: the worker reads neither the program's reader handle nor
    // its tag type word, which the GUI thread may change meanwhile.
    int m_nReaderHandle = 0;

    // The updates the worker sent and the GUI thread has not run yet, guarded
    // by m_mailMutex; the worker waits for each, so there is at most one unless
    // the page is closing.
    std::mutex m_mailMutex;
    std::condition_variable m_mailSignal;
    std::deque<std::function<void()>> m_updates;
    uint64_t m_nUpdatesSent = 0;
    uint64_t m_nUpdatesDone = 0;
    bool m_bWorkerEnded = true;
    std::atomic<bool> m_bClosing { false };

    pavo::ReaderLibrary m_library;
    KELT_FUNCTION(rk_request);
    KELT_FUNCTION(rk_authentication);
    KELT_FUNCTION(rk_read);
    KELT_FUNCTION(rk_read_S70);
};
