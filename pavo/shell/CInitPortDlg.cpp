#include "pavo/shell/CInitPortDlg.h"

#include "ui/framework/MessageBox.h"
#include "ui/framework/Resources.h"
#include "pavo/res/ids.h"
#include "pavo/shell/CMainFrame.h"
#include "pavo/shell/CSelectReaderDlg.h"
#include "pavo/shell/Globals.h"
#include "pavo/shell/Operations.h"
#include "pavo/shell/ReaderModels.h"

#include <QComboBox>

#include <cstring>

using namespace pavo::ids;

namespace {

constexpr int kUsbPort = KELT_PORT_USB;
constexpr int kUsbRate = 0;
constexpr int kOpenBeep = 10; // x 10 ms
constexpr int kVersionBufferSize = 255;
// A USB bus addresses at most 127 devices: probing stops there even if the
// library kept handing out readers that are not taken into the table.
constexpr int kMaxUsbProbes = 127;

// Rate list items in order; the last four open at the default rate.
constexpr int kBaudRates[] = { 115200, 1200, 2400, 4800, 9600, 19200, 115200, 115200, 115200, 115200 };
constexpr int kDefaultRate = 115200;

bool isReaderHandle(int handle)
{
    return handle > 0 && handle != KELT_HANDLE_NEVER;
}

QString versionText(const char* buffer)
{
    return QString::fromLocal8Bit(buffer);
}

} // namespace

CInitPortDlg::CInitPortDlg(QWidget* parent)
    : fw::Dialog(IDD_INIT_PORT, parent)
{
    g_nReaderHandle = 0;
    g_bSerialPort = 0;
}

CInitPortDlg::CInitPortDlg(int nPendingOperation, QWidget* parent)
    : CInitPortDlg(parent)
{
    m_bPending = true;
    m_nPendingOperation = nPendingOperation;
}

int CInitPortDlg::BaudRate(int index)
{
    if (index < 0 || index >= static_cast<int>(std::size(kBaudRates))) return kDefaultRate;
    return kBaudRates[index];
}

QString CInitPortDlg::PortName(int port)
{
    if (port >= 0 && port <= 8) return QStringLiteral("COM%1").arg(port + 1);
    if (port == kUsbPort) return QStringLiteral("USB");
    return fw::loadString(IDS_PORT_OPENED);
}

void CInitPortDlg::DoDataExchange(fw::DataExchange& dx)
{
    dx.comboIndex(IDC_PORT, m_nPort);
    dx.comboIndex(IDC_BAUD, m_nBaud);
}

bool CInitPortDlg::OnInitDialog()
{
    if (auto* port = itemAs<QComboBox>(IDC_PORT))
        connect(port, &QComboBox::currentIndexChanged, this, [this] { OnSelchangePort(); });
    return fw::Dialog::OnInitDialog();
}

void CInitPortDlg::OnSelchangePort()
{
    auto* port = itemAs<QComboBox>(IDC_PORT);
    controls().enable(IDC_BAUD, port != nullptr && port->currentIndex() != 0);
}

void CInitPortDlg::OnOK()
{
    // Every try starts with an empty reader table, a refused entry too.
    g_nReaderCount = 0;
    if (!UpdateData(true)) return;

    char version[kVersionBufferSize] = {};
    if (m_nPort == 0)
        OpenUsbReaders(version, sizeof version);
    else
        OpenSerialReader(version, sizeof version);

    QString portText = fw::loadString(IDS_PORT_TYPE) + PortName(m_nPort == 0 ? kUsbPort : m_nPort - 1);
    // A backend other than the lab (KELT_BACKEND=pcsc: real readers) shows beside the port.
    if (const QString backend = RealReaderBackend(); !backend.isEmpty()) portText += QStringLiteral(" (%1)").arg(backend);

    // Nothing opened: the dialog stays for another try.
    if (g_nReaderCount == 0) {
        fw::messageBox(this, fw::loadString(IDS_INIT_PORT_ERROR));
        return;
    }

    // The last reader opened is current; on a failed read the buffer keeps
    // the text of the last probe.
    g_nReaderHandle = g_anReaderHandles[g_nReaderCount - 1];
    rk_getver(g_nReaderHandle, version);
    version[sizeof version - 1] = '\0';

    pavo::setStatusPaneText(kPaneReaderVersion, fw::loadString(IDS_DEVICE_VERSION) + QStringLiteral(": ") + versionText(version));
    pavo::setStatusPaneText(kPanePortType, portText);

    rk_beep(g_nReaderHandle, kOpenBeep);
    g_bPortOpen = 1;
    EndDialog(IDOK);

    // This dialog has ended: the reader choice, then the operation that asked
    // for the open, run over its owner.
    QWidget* owner = parentWidget();
    {
        CSelectReaderDlg select(owner);
        select.DoModal();
    }

    if (m_bPending) {
        pavo::runOperation(m_nPendingOperation, owner);
        m_library.release();
    }
}

QString CInitPortDlg::RealReaderBackend()
{
    const char* backend = kelt_backend_name.available() ? kelt_backend_name() : nullptr;
    if (backend == nullptr || std::strcmp(backend, "lab") == 0) return {};
    return QString::fromLocal8Bit(backend);
}

void CInitPortDlg::OpenUsbReaders(char* version, int size)
{
    // Real readers answer with their PC/SC names, not with one of our models:
    // every one PC/SC lists is offered.
    const bool realReaders = !RealReaderBackend().isEmpty();
    for (int probe = 0; probe < kMaxUsbProbes && g_nReaderCount < kMaxReaders; ++probe) {
        g_nReaderHandle = 0;
        g_nReaderHandle = rk_init(kUsbPort, kUsbRate);
        if (!isReaderHandle(g_nReaderHandle)) break;

        std::memset(version, 0, static_cast<std::size_t>(size));
        const int status = rk_getver(g_nReaderHandle, version);
        version[size - 1] = '\0';
        if (status != 0)
            AddReaderToTable(g_nReaderHandle, QStringLiteral("Unknown type"));
        else if (realReaders || pavo::isUsbReaderModel(version))
            AddReaderToTable(g_nReaderHandle, versionText(version));
        // Any other reader stays open but is not offered.
    }
}

void CInitPortDlg::OpenSerialReader(char* version, int size)
{
    g_nReaderHandle = rk_init(m_nPort - 1, BaudRate(m_nBaud));
    if (isReaderHandle(g_nReaderHandle)) {
        std::memset(version, 0, static_cast<std::size_t>(size));
        const int status = rk_getver(g_nReaderHandle, version);
        version[size - 1] = '\0';
        if (status == 0 && pavo::isSerialReaderModel(version))
            AddReaderToTable(g_nReaderHandle, versionText(version));
        else
            AddReaderToTable(g_nReaderHandle, QStringLiteral("Unknown type"));
    }
    g_bSerialPort = 1;
}
