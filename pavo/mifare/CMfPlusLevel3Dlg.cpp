#include "pavo/mifare/CMfPlusLevel3Dlg.h"

#include "ui/controls/CDigitEdit.h"
#include "ui/controls/CHexEdit.h"
#include "pavo/mifare/CMfPlusCard.h"
#include "pavo/mifare/CMfPlusDlg.h"
#include "pavo/res/ids_mifare_plus.h"

#include <QComboBox>

#include <array>
#include <cstdint>

using namespace pavo::ids;

namespace {

constexpr int kBlockBytes = 16;
constexpr int kHexFieldChars = 2 * kBlockBytes;
constexpr int kKeyNumberChars = 4;
// The key kind the page always authenticates a sector with (its key A).
constexpr unsigned char kSectorKeyA = 1;

} // namespace

CMfPlusLevel3Dlg::CMfPlusLevel3Dlg(QWidget* parent)
    : fw::Dialog(IDD_MF_PLUS_LEVEL3, parent)
{
    // Enter and Escape belong to the MF-PLUS dialog around the page.
    setDialogKeysEnabled(false);
}

bool CMfPlusLevel3Dlg::OnInitDialog()
{
    for (int id : { IDC_MFP_L3_KEY, IDC_MFP_L3_SECTOR_KEY, IDC_MFP_L3_DATA })
        attach<CHexEdit>(id)->setMaxLength(kHexFieldChars);
    attach<CHexEdit>(IDC_MFP_L3_KEY_NUMBER)->setMaxLength(kKeyNumberChars);
    for (int id : { IDC_MFP_L3_SECTOR, IDC_MFP_L3_FIRST_BLOCK, IDC_MFP_L3_BLOCK_COUNT, IDC_MFP_L3_BLOCK })
        attach<CDigitEdit>(id);
    fw::Dialog::OnInitDialog();

    onCommand(IDC_MFP_L3_VERIFY, [this] { OnVerify(); });
    onCommand(IDC_MFP_L3_UPDATE, [this] { OnUpdate(); });
    onCommand(IDC_MFP_L3_VERIFY_SECTOR, [this] { OnVerifySectorKey(); });
    onCommand(IDC_MFP_L3_READ, [this] { OnRead(); });
    onCommand(IDC_MFP_L3_WRITE, [this] { OnWrite(); });
    onCommand(IDC_MFP_L3_INIT_VALUE, [this] { OnInitValue(); });
    onCommand(IDC_MFP_L3_INCREMENT, [this] { OnIncrement(); });
    onCommand(IDC_MFP_L3_DECREMENT, [this] { OnDecrement(); });
    onCommand(IDC_MFP_L3_READ_VALUE, [this] { OnReadValue(); });
    // Only the user's choice: the Read's own selection of the first line is none.
    connect(itemAs<QComboBox>(IDC_MFP_L3_BLOCKS_READ), &QComboBox::activated, this,
        [this](int index) { OnSelchangeBlocksRead(index); });
    return true;
}

void CMfPlusLevel3Dlg::OnVerify()
{
    unsigned char key[kBlockBytes] = {};
    int keyNumber = 0;
    if (MfpKeyAndNumberFromText(itemText(IDC_MFP_L3_KEY), itemText(IDC_MFP_L3_KEY_NUMBER), key, keyNumber))
        MfpLogOutcome(g_pMfPlusCard->AuthenL3Key(key, keyNumber));
}

void CMfPlusLevel3Dlg::OnUpdate()
{
    unsigned char key[kBlockBytes] = {};
    int keyNumber = 0;
    if (MfpKeyAndNumberFromText(itemText(IDC_MFP_L3_KEY), itemText(IDC_MFP_L3_KEY_NUMBER), key, keyNumber))
        MfpLogOutcome(g_pMfPlusCard->UpdateKey(key, keyNumber));
}

void CMfPlusLevel3Dlg::OnVerifySectorKey()
{
    unsigned char key[kBlockBytes] = {};
    if (!MfpKeyFromText(itemText(IDC_MFP_L3_SECTOR_KEY), key)) return;
    const int sector = MfpNumberIn(itemText(IDC_MFP_L3_SECTOR));
    MfpLogOutcome(g_pMfPlusCard->AuthenSectorKey(kSectorKeyA, sector, key));
}

void CMfPlusLevel3Dlg::OnRead()
{
    const int first = MfpNumberIn(itemText(IDC_MFP_L3_FIRST_BLOCK));
    const int count = MfpNumberIn(itemText(IDC_MFP_L3_BLOCK_COUNT));
    // The buffer holds 16 blocks: a larger count would be cut to its low
    // byte or overrun it, so it is refused before anything is sent.
    if (count < 0 || count > kMostBlocksRead || first < 0 || first > kLastBlock || first + count > kLastBlock + 1) {
        MfpLog(QStringLiteral("Read at most 16 blocks, within blocks 0 to 255!"));
        return;
    }
    auto* list = itemAs<QComboBox>(IDC_MFP_L3_BLOCKS_READ);
    list->clear();
    std::array<unsigned char, kMostBlocksRead * kBlockBytes> buffer {};
    if (int status = g_pMfPlusCard->ReadWithPlain(first, static_cast<unsigned char>(count), buffer.data())) {
        MfpLogOutcome(status);
        return;
    }
    m_nFirstBlockListed = first;
    for (int i = 0; i < count; ++i) {
        QString line;
        g_pMfPlusCard->MfpBytesToHex(buffer.data() + kBlockBytes * i, line, kBlockBytes);
        list->addItem(line);
        if (i == 0) {
            setItemText(IDC_MFP_L3_DATA, line);
            setItemText(IDC_MFP_L3_BLOCK, QString::number(first));
        }
    }
    list->setCurrentIndex(count > 0 ? 0 : -1);
    MfpLogOutcome(0);
}

void CMfPlusLevel3Dlg::OnSelchangeBlocksRead(int index)
{
    if (index < 0) return;
    setItemText(IDC_MFP_L3_DATA, itemAs<QComboBox>(IDC_MFP_L3_BLOCKS_READ)->itemText(index));
    setItemText(IDC_MFP_L3_BLOCK, QString::number(m_nFirstBlockListed + index));
}

void CMfPlusLevel3Dlg::OnWrite()
{
    unsigned char blockData[kBlockBytes] = {};
    if (!MfpDataFromText(itemText(IDC_MFP_L3_DATA), blockData)) return;
    MfpLogOutcome(g_pMfPlusCard->WriteWithPlain(MfpNumberIn(itemText(IDC_MFP_L3_BLOCK)), 1, blockData));
}

bool CMfPlusLevel3Dlg::ValueBlock(unsigned char& block)
{
    const int number = MfpNumberIn(itemText(IDC_MFP_L3_BLOCK));
    if (number < 0 || number > kLastBlock) {
        // Cut to a byte it would name another block, whose data would change.
        MfpLog(QStringLiteral("Block number: 0 to 255!"));
        return false;
    }
    block = static_cast<unsigned char>(number);
    return true;
}

void CMfPlusLevel3Dlg::OnInitValue()
{
    unsigned char block = 0;
    if (!ValueBlock(block)) return;
    MfpLogOutcome(g_pMfPlusCard->InitVal(block, MfpNumberIn(itemText(IDC_MFP_L3_INITIAL_VALUE))));
}

void CMfPlusLevel3Dlg::OnIncrement()
{
    unsigned char block = 0;
    if (!ValueBlock(block)) return;
    MfpLogOutcome(g_pMfPlusCard->Increment(block, MfpNumberIn(itemText(IDC_MFP_L3_ADD_AMOUNT))));
}

void CMfPlusLevel3Dlg::OnDecrement()
{
    unsigned char block = 0;
    if (!ValueBlock(block)) return;
    MfpLogOutcome(g_pMfPlusCard->Decrement(block, MfpNumberIn(itemText(IDC_MFP_L3_SUBTRACT_AMOUNT))));
}

void CMfPlusLevel3Dlg::OnReadValue()
{
    unsigned char block = 0;
    if (!ValueBlock(block)) return;
    int32_t value = 0;
    if (int status = g_pMfPlusCard->ReadVal(block, &value)) {
        MfpLogOutcome(status);
        return;
    }
    MfpLogOutcome(0);
    setItemText(IDC_MFP_L3_VALUE_READ, QString::number(value));
}
