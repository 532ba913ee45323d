#include "corvid/CCorvidView.h"

#include "corvid/CorvidLog.h"
#include "corvid/CorvidPresets.h"
#include "corvid/CosFields.h"
#include "kelt/include/kelt.h"
#include "corvid/res/ids.h"

#include <algorithm>

#include <QComboBox>
#include <QLineEdit>

using namespace corvid::ids;
using namespace cosfields;

namespace {

constexpr int kResetAnswerSize = 512; // bytes
constexpr int kIdentifierChars = 4;
constexpr int kMinNameLength = 5;
constexpr int kMaxNameLength = 16;

enum DirectoryKind { kGeneralDirectory = 0,
    kFinancialDirectory = 1,
    kMainApplication = 2 };

// Who must be verified before files are created in the new directory.
constexpr unsigned char kRightNone = 0;
constexpr unsigned char kRightExternalKey = 10;
constexpr unsigned char kRightUserPin = 1;

} // namespace

CCorvidView::CCorvidView()
    : CFormView(IDD_DIRECTORY_FORM)
{
    for (int id : { IDC_DIR_SELECT_ID, IDC_DIR_EXTERNAL_KEY, IDC_DIR_NEW_ID, IDC_DIR_SPACE }) attach<CCosHexEdit>(id);
    controls().onClicked(IDC_DIR_SELECT, [this] { OnSelect(); });
    controls().onClicked(IDC_DIR_MAIN_APP, [this] { OnMainApp(); });
    controls().onClicked(IDC_DIR_GENERAL_APP, [this] { OnGeneralApp(); });
    controls().onClicked(IDC_DIR_VERIFY, [this] { OnVerify(); });
    controls().onClicked(IDC_DIR_DELETE, [this] { OnDelete(); });
    controls().onClicked(IDC_DIR_CREATE, [this] { OnCreate(); });
    connect(itemAs<QComboBox>(IDC_DIR_KIND), &QComboBox::currentIndexChanged, this,
        [this](int index) { OnSelchangeKind(index); });
}

void CCorvidView::OnInitialUpdate()
{
    CFormView::OnInitialUpdate();
    CheckRadioButton(IDC_DIR_MAIN_APP, IDC_DIR_GENERAL_APP, IDC_DIR_MAIN_APP);
    CheckRadioButton(IDC_DIR_RIGHT_NONE, IDC_DIR_RIGHT_PIN, IDC_DIR_RIGHT_NONE);
    setItemText(IDC_DIR_SELECT_ID, QStringLiteral("00E0"));
    controls().enable(IDC_DIR_SELECT_ID, false);
    setItemText(IDC_DIR_EXTERNAL_KEY, CorvidPresetValue(CorvidPreset::ExternalKey));
    setItemText(IDC_DIR_NAME, QStringLiteral("ADF12"));
    controls().enable(IDC_DIR_NAME, false);
    setItemText(IDC_DIR_NEW_ID, QStringLiteral("00E0"));
    setItemText(IDC_DIR_SPACE, QStringLiteral("0CFF"));
    for (int id : { IDC_DIR_SELECT_ID, IDC_DIR_NEW_ID, IDC_DIR_SPACE })
        if (auto* edit = itemAs<QLineEdit>(id)) edit->setMaxLength(kIdentifierChars);
    SelectItem(IDC_DIR_KIND, kGeneralDirectory);
}

void CCorvidView::OnMainApp()
{
    controls().enable(IDC_DIR_SELECT_ID, false);
}

void CCorvidView::OnGeneralApp()
{
    controls().enable(IDC_DIR_SELECT_ID, true);
}

void CCorvidView::OnSelchangeKind(int index)
{
    controls().enable(IDC_DIR_NEW_ID, index != kMainApplication);
    controls().enable(IDC_DIR_NAME, index == kFinancialDirectory);
    controls().enable(IDC_DIR_SPACE, index == kGeneralDirectory);
}

void CCorvidView::OnSelect()
{
    if (ReaderNotConnected()) return;
    const QString text = itemText(IDC_DIR_SELECT_ID);
    if (text.size() < kIdentifierChars) {
        AddLog(QStringLiteral("数据长度不足"));
        return;
    }
    unsigned char answer[kResetAnswerSize] = {};
    int answerLength = 0;
    if (RKCosReset(g_hReader, answer, &answerLength) != 0) {
        AddLog(QStringLiteral("Reset error"));
        return;
    }
    const unsigned short identifier = HexValue4(text);
    const int status = IsChecked(IDC_DIR_MAIN_APP) ? RKCosSelecteApp(g_hReader)
                                                   : RKCosSelectDirectory(g_hReader, identifier);
    LogResult(status, QStringLiteral("选择应用成功"), QStringLiteral("选择应用失败"));
}

void CCorvidView::OnVerify()
{
    if (ReaderNotConnected()) return;
    const QString text = itemText(IDC_DIR_EXTERNAL_KEY);
    if (!IsKeyLength(text.size())) {
        AddLog(QStringLiteral("数据位数不合法"));
        return;
    }
    QByteArray key;
    if (!KeyBytes(text, key)) return;
    const int status = RKCosVerifyKey(g_hReader, reinterpret_cast<const unsigned char*>(key.constData()),
        static_cast<unsigned char>(key.size()), 2);
    LogResult(status, QStringLiteral("验证成功"), QStringLiteral("验证失败"));
}

void CCorvidView::OnDelete()
{
    if (ReaderNotConnected()) return;
    const int status = RKCosDeleteFileSys(g_hReader);
    LogResult(status, QStringLiteral("删除应用成功"), QStringLiteral("删除应用失败"));
}

unsigned char CCorvidView::CreateRight() const
{
    if (IsChecked(IDC_DIR_RIGHT_EXTERNAL)) return kRightExternalKey;
    if (IsChecked(IDC_DIR_RIGHT_PIN)) return kRightUserPin;
    return kRightNone;
}

void CCorvidView::OnCreate()
{
    if (ReaderNotConnected()) return;
    // The identifier and space are checked for every kind, also while disabled.
    const QString identifierText = itemText(IDC_DIR_NEW_ID);
    const QString spaceText = itemText(IDC_DIR_SPACE);
    const QString name = itemText(IDC_DIR_NAME);
    if (identifierText.size() < kIdentifierChars || spaceText.size() < kIdentifierChars) {
        AddLog(QStringLiteral("数据位数不足"));
        return;
    }
    const unsigned short identifier = HexValue4(identifierText);
    const unsigned short space = HexValue4(spaceText);
    const unsigned char right = CreateRight();

    int status = 0;
    switch (SelectedItem(IDC_DIR_KIND)) {
    case kFinancialDirectory: {
        // The card counts the name in bytes, and a Chinese character takes
        // three of them in UTF-8: the check is on what is sent.
        const QByteArray characters = name.toUtf8();
        if (characters.size() < kMinNameLength || characters.size() > kMaxNameLength) {
            AddLog(QStringLiteral("目录名称长度应在5-16范围"));
            return;
        }
        status = RKCosCreateADF(g_hReader, identifier, right, 0, characters.constData(),
            static_cast<unsigned char>(characters.size()));
        break;
    }
    case kMainApplication:
        status = RKCosCreateMainApp(g_hReader);
        break;
    default:
        status = RKCosCreateDirectory(g_hReader, identifier, space, right, 0);
        break;
    }
    LogResult(status, QStringLiteral("创建目录成功"), QStringLiteral("创建目录失败"));
}
