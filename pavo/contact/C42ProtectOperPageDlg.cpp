#include "pavo/contact/C42ProtectOperPageDlg.h"

#include "pavo/contact/ContactShared.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/Resources.h"
#include "pavo/res/ids.h"
#include "pavo/res/ids_contact.h"
#include "pavo/shell/Globals.h"

using namespace pavo::ids;

namespace {

constexpr int kProtectionBytes = 4;
constexpr int kProtectedBytes = 8 * kProtectionBytes; // memory bytes 0-31 have a bit
constexpr int kFieldChars = 3 * kProtectionBytes; // "XX " four times

bool IsProtected(const unsigned char* bits, int address)
{
    return (bits[address / 8] & (1u << (address % 8))) == 0;
}

} // namespace

C42ProtectOperPageDlg::C42ProtectOperPageDlg(QWidget* parent)
    : fw::PropertyPage(IDD_42_PROTECT_PAGE, parent)
{
}

void C42ProtectOperPageDlg::DoDataExchange(fw::DataExchange& dx)
{
    dx.text(IDC_42_PROTECT_BITS, m_strProtectBits, kFieldChars);
}

bool C42ProtectOperPageDlg::OnInitDialog()
{
    fw::PropertyPage::OnInitDialog();
    onCommand(IDC_42_READ_PROTECT, [this] { OnReadProtect(); });
    onCommand(IDC_42_WRITE_PROTECT, [this] { OnWriteProtect(); });
    item(IDC_42_PROTECT_LABEL)->setFont(g_fontBold);
    item(IDC_42_PROTECT_STATUS)->setFont(g_fontBold);
    ProbeFor4442Card(rk_cntReadError_4442);
    return true;
}

void C42ProtectOperPageDlg::OnReadProtect()
{
    unsigned char bits[kProtectionBytes] = {};
    if (rk_getProtectData_4442(g_nReaderHandle, 0, bits, kProtectionBytes) == 0) {
        char hex[2 * kProtectionBytes + 1] = {};
        hex_a(hex, bits, 2 * kProtectionBytes);
        m_strProtectBits.clear();
        for (int i = 0; i < kProtectionBytes; ++i)
            m_strProtectBits += QString::fromLatin1(hex + 2 * i, 2).toUpper() + u' ';
    } else {
        setItemText(IDC_42_PROTECT_STATUS, fw::joinStrings({ IDS_READ, IDS_PROTECTION_BITS, IDS_FAILED }));
    }
    UpdateData(false);
}

void C42ProtectOperPageDlg::OnWriteProtect()
{
    if (!g_bPasswordVerified) {
        fw::AfxMessageBox(fw::loadString(IDS_AUTH_FIRST));
        return;
    }
    if (!UpdateData(true)) return;
    // The field in the form Read protect bit shows; anything else could burn
    // bytes the user did not mean, and a burnt bit is never undone.
    QByteArray digits = m_strProtectBits.toLatin1();
    digits.replace(' ', QByteArray());
    unsigned char wanted[kProtectionBytes] = {};
    if (digits.size() != 2 * kProtectionBytes || a_hex(wanted, digits.constData(), kProtectionBytes) != 0) {
        fw::AfxMessageBox(fw::loadString(IDS_PROTECT_BITS_FORMAT));
        return;
    }
    const bool written = ProtectMarkedBytes(wanted);
    setItemText(IDC_42_PROTECT_STATUS,
        fw::joinStrings({ IDS_WRITE, IDS_PROTECTION_BITS, written ? IDS_SUCCESS : IDS_FAILED }));
}

bool C42ProtectOperPageDlg::ProtectMarkedBytes(const unsigned char* wanted)
{
    // The card burns a byte's bit only when it is sent the byte's content, so
    // the bytes go out as they are; those protected already are left alone.
    unsigned char current[kProtectionBytes] = {};
    unsigned char memory[kProtectedBytes] = {};
    if (rk_getProtectData_4442(g_nReaderHandle, 0, current, kProtectionBytes) != 0) return false;
    if (rk_read_4442(g_nReaderHandle, 0, memory, kProtectedBytes) != 0) return false;
    for (int start = 0; start < kProtectedBytes;) {
        if (!IsProtected(wanted, start) || IsProtected(current, start)) {
            ++start;
            continue;
        }
        int end = start;
        while (end < kProtectedBytes && IsProtected(wanted, end) && !IsProtected(current, end)) ++end;
        if (rk_setProtectData_4442(g_nReaderHandle, static_cast<unsigned char>(start), memory + start,
                static_cast<unsigned char>(end - start))
            != 0)
            return false;
        start = end;
    }
    return true;
}
