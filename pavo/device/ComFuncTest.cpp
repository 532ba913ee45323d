#include "pavo/device/ComFuncTest.h"

#include "ui/controls/CHexEdit.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/Resources.h"
#include "pavo/res/ids.h"
#include "pavo/res/ids_device.h"
#include "pavo/shell/Globals.h"

#include <QListWidget>

#include <algorithm>
#include <array>

using namespace pavo::ids;

namespace {

constexpr std::size_t kDesBufferSize = 255;

} // namespace

ComFuncTest::ComFuncTest(QWidget* parent)
    : fw::PropertyPage(IDD_COM_FUNC_TEST, parent)
{
}

void ComFuncTest::DoDataExchange(fw::DataExchange& dx)
{
    dx.text(IDC_COM_KEY, m_strKey, kBlockHexChars);
    dx.text(IDC_COM_SOURCE, m_strSource, kBlockHexChars);
    dx.text(IDC_COM_RESULT, m_strResult);
    dx.integer(IDC_COM_ADDR, m_nAddr, 0, kLastAddress);
}

bool ComFuncTest::OnInitDialog()
{
    attach<CHexEdit>(IDC_COM_KEY);
    attach<CHexEdit>(IDC_COM_SOURCE);
    fw::PropertyPage::OnInitDialog();
    m_pTransferResult = itemAs<QListWidget>(IDC_COM_TRANSFER_RESULT);
    onCommand(IDC_COM_ENCRYPT, [this] { OnEncrypt(); });
    onCommand(IDC_COM_DECRYPT, [this] { OnDecrypt(); });
    onCommand(IDC_COM_TO_EEPROM, [this] { OnRegisterToEeprom(); });
    onCommand(IDC_COM_TO_REGISTER, [this] { OnEepromToRegister(); });
    return true;
}

void ComFuncTest::RunDes(unsigned char mode)
{
    // As with the copy buttons, a refused address is reported and the DES
    // still runs: the address is exchanged after the key and the source.
    UpdateData(true);
    if (m_strSource.size() < kBlockHexChars || m_strKey.size() < kBlockHexChars) {
        fw::messageBox(this, fw::loadString(IDS_INPUT_TOO_SHORT));
        return;
    }
    std::array<char, kDesBufferSize> key {};
    std::array<char, kDesBufferSize> source {};
    std::array<char, kDesBufferSize> result {};
    const QByteArray keyText = m_strKey.toLatin1();
    const QByteArray sourceText = m_strSource.toLatin1();
    std::copy_n(keyText.constData(), kBlockHexChars, key.begin());
    std::copy_n(sourceText.constData(), kBlockHexChars, source.begin());
    // The page shows what the engine gave; a refused text gives an empty result.
    rk_des(key.data(), source.data(), result.data(), mode);
    result.back() = '\0';
    m_strResult = QString::fromLatin1(result.data());
    UpdateData(false);
}

template <class Copy>
void ComFuncTest::RunCopy(const Copy& copy, int errorText, int okText)
{
    // A refused address is reported and the copy still runs with the
    // address the member holds, as it always did.
    UpdateData(true);
    m_pTransferResult->clear();
    if (copy(g_nReaderHandle, static_cast<unsigned char>(m_nAddr & 0xFF)) != 0) {
        m_pTransferResult->addItem(fw::loadString(errorText));
        return;
    }
    m_pTransferResult->addItem(fw::loadString(okText));
    UpdateData(false);
}

void ComFuncTest::OnRegisterToEeprom() { RunCopy(rk_transfer, IDS_TRANSFER_ERROR, IDS_TRANSFER_OK); }

void ComFuncTest::OnEepromToRegister() { RunCopy(rk_restore, IDS_RESTORE_ERROR, IDS_RESTORE_OK); }
