#include "pavo/shell/Operations.h"

#include "ui/framework/MessageBox.h"
#include "ui/framework/Resources.h"
#include "pavo/res/ids.h"
#include "pavo/shell/DialogRegistry.h"
#include "pavo/shell/Globals.h"

#include <QString>

#include <algorithm>

namespace pavo {

namespace {

// Start pages of the Mifare One sheet and of the SLE4442 sheet.
constexpr int kMifareVerifyKey = 0;
constexpr int kMifareReadWrite = 1;
constexpr int kMifareAutoTest = 2;
constexpr int kMifareValue = 4;
constexpr int kMifareUpdateKey = 6;
constexpr int kMifareLoadKey = 7;
constexpr int k4442Password = 0;
constexpr int k4442CommonData = 1;
constexpr int k4442ProtectZone = 2;
// Modes of the contactless CPU terminal.
constexpr int kFcpuTypeA = 10;
constexpr int kFcpuTypeB = 11;

constexpr Operation kOperations[] = {
    { 0, 0, "CMifareOneDlg", kMifareVerifyKey },
    { 1, 0, "CMifareOneDlg", kMifareReadWrite },
    { 2, 0, "CMifareOneDlg", kMifareAutoTest },
    { 3, 0, "CMoreTestDlg", kNoArgument },
    { 4, 0, "CMifareOneDlg", kMifareValue },
    { 5, 0, "CCpuCardDlg", kNoArgument },
    { 6, 0, "CMifareOneDlg", kMifareUpdateKey },
    { 7, 0, "CMifareOneDlg", kMifareLoadKey },
    { 8, 0, "C4442CardDlg", k4442Password },
    { 9, 0, "C4442CardDlg", k4442CommonData },
    { 10, 0, "C4442CardDlg", k4442ProtectZone },
    { 11, 0, nullptr, kNoArgument },
    { 12, 0, "CUltralightDlg", kNoArgument },
    { 13, 0, "CMifareProDlg", kNoArgument },
    { 14, 0, "CLcdDlg", kNoArgument },
    { 15, 0, "CMifareOneRwDlg", kNoArgument },
    { 16, 0, "CDeviceDlg", kNoArgument },
    { 17, kCardTypeIso15693, "CIcode2Dlg", kNoArgument },
    { 18, kCardTypeB, "CAt88rf020CmdDlg", kNoArgument },
    { 19, 0, "CS70Dlg", kNoArgument },
    // The S70 branch opens the Mifare One sheet; the sheet tells the cards apart.
    { 20, 0, "CMifareOneDlg", kMifareLoadKey },
    { 21, 0, "CMifareOneDlg", kMifareVerifyKey },
    { 22, 0, "CMifareOneDlg", kMifareReadWrite },
    { 23, 0, "CMifareOneDlg", kMifareAutoTest },
    { 24, 0, "CMifareOneDlg", kMifareValue },
    { 25, 0, "CMifareOneDlg", kMifareUpdateKey },
    { 26, 0, "CCardTypeDlg", kNoArgument },
    { 27, 0, "CFcpuDlg", kFcpuTypeA },
    { 28, 0, "C4428Dlg", kNoArgument },
    { 29, 0, "C24C64Dlg", kNoArgument },
    { 30, 0, "CIdCardDlg", kNoArgument },
    { 31, kCardTypeB, "CFcpuDlg", kFcpuTypeB },
    { 32, 0, "CMfPlusDlg", kNoArgument },
    { 33, 0, "CUltralightCDlg", kNoArgument },
};

} // namespace

std::span<const Operation> operationTable()
{
    return kOperations;
}

const Operation* findOperation(int code)
{
    const auto found = std::find_if(std::begin(kOperations), std::end(kOperations),
        [code](const Operation& operation) { return operation.code == code; });
    return found == std::end(kOperations) ? nullptr : &*found;
}

void warnCardType(int v, QWidget* parent)
{
    int quotedName = 0;
    switch (v) {
    case kCardTypeA:
        quotedName = ids::IDS_QUOTED_TYPEA;
        break;
    case kCardTypeB:
        quotedName = ids::IDS_QUOTED_TYPEB;
        break;
    case kCardTypeIso15693:
        quotedName = ids::IDS_QUOTED_ISO15693;
        break;
    default:
        return;
    }
    if (v == g_nCardType) return;
    fw::messageBox(parent, fw::joinStrings({ ids::IDS_CARD_TYPE_WARNING, quotedName }), fw::MB_OK);
}

void runOperation(int code, QWidget* parent)
{
    const Operation* operation = findOperation(code);
    if (operation == nullptr || operation->dialogClass == nullptr) return;
    if (operation->warnCardType != 0) warnCardType(operation->warnCardType, parent);
    DialogRegistry::instance().run(QString::fromLatin1(operation->dialogClass), operation->argument, parent);
}

} // namespace pavo
