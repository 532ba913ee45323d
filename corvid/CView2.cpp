#include "corvid/CView2.h"

#include "corvid/CorvidLog.h"
#include "corvid/CorvidPresets.h"
#include "corvid/CosFields.h"
#include "kelt/include/kelt.h"
#include "corvid/res/ids.h"

#include <algorithm>

using namespace corvid::ids;
using namespace cosfields;

namespace {

constexpr int kIdentifierChars = 4;
constexpr int kUserPin = 3;
constexpr int kNoKeyType = 0;

struct KeyTypeButton {
    int id;
    int keyType;
};
constexpr KeyTypeButton kKeyTypes[] = {
    { IDC_KEY_EXTERNAL_AUTH, 2 },
    { IDC_KEY_USER_PIN, 3 },
    { IDC_KEY_LINE_PROTECTION, 1 },
    { IDC_KEY_LOAD, 5 },
    { IDC_KEY_PURCHASE, 7 },
};

// The length rule of a key type; type 0 has none but the buffer's bound.
bool LengthFits(int keyType, qsizetype length)
{
    if (keyType == kUserPin) return IsPinLength(length);
    if (keyType == kNoKeyType) return length <= kMaxKeyText;
    return IsKeyLength(length);
}

const unsigned char* BytesOf(const QByteArray& bytes)
{
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

unsigned char LengthOf(const QByteArray& bytes)
{
    return static_cast<unsigned char>(std::min<qsizetype>(bytes.size(), 255));
}

} // namespace

CView2::CView2()
    : CFormView(IDD_KEY_FORM)
{
    for (int id : { IDC_KEY_FILE_ID, IDC_KEY_FILE_SIZE, IDC_KEY_INSTALL_TEXT, IDC_KEY_CHANGE_EXTERNAL,
             IDC_KEY_CHANGE_OLD, IDC_KEY_CHANGE_NEW })
        attach<CCosHexEdit>(id);
    controls().onClicked(IDC_KEY_CREATE_FILE, [this] { OnCreateKeyFile(); });
    controls().onClicked(IDC_KEY_INSTALL, [this] { OnInstallKey(); });
    controls().onClicked(IDC_KEY_UPDATE, [this] { OnUpdateKey(); });
}

void CView2::OnInitialUpdate()
{
    CFormView::OnInitialUpdate();
    const QString key = CorvidPresetValue(CorvidPreset::ApplicationKey);
    setItemText(IDC_KEY_FILE_ID, QStringLiteral("0001"));
    setItemText(IDC_KEY_FILE_SIZE, QStringLiteral("0070"));
    for (int id : { IDC_KEY_INSTALL_TEXT, IDC_KEY_CHANGE_EXTERNAL, IDC_KEY_CHANGE_OLD, IDC_KEY_CHANGE_NEW })
        setItemText(id, key);
    CheckRadioButton(IDC_KEY_EXTERNAL_AUTH, IDC_KEY_PURCHASE, IDC_KEY_EXTERNAL_AUTH);
}

int CView2::GetKeyType() const
{
    for (const KeyTypeButton& button : kKeyTypes)
        if (IsChecked(button.id)) return button.keyType;
    return kNoKeyType;
}

void CView2::OnCreateKeyFile()
{
    if (ReaderNotConnected()) return;
    const QString identifier = itemText(IDC_KEY_FILE_ID);
    const QString size = itemText(IDC_KEY_FILE_SIZE);
    if (identifier.size() < kIdentifierChars || size.size() < kIdentifierChars) {
        AddLog(QStringLiteral("数据位数不足"));
        return;
    }
    const int status = RKCosCreateKeyFile(g_hReader, 0, HexValue4(identifier), HexValue4(size), 0);
    LogResult(status, QStringLiteral("创建密钥文件成功"), QStringLiteral("创建密钥文件失败"));
}

void CView2::OnInstallKey()
{
    if (ReaderNotConnected()) return;
    const QString text = itemText(IDC_KEY_INSTALL_TEXT);
    const int keyType = GetKeyType();
    if (!LengthFits(keyType, text.size())) {
        AddLog(QStringLiteral("数据位数不合法"));
        return;
    }
    QByteArray key;
    if (!KeyBytes(text, key)) return;
    const int status = RKCosAddKey(g_hReader, static_cast<unsigned char>(keyType), BytesOf(key), LengthOf(key));
    LogResult(status, QStringLiteral("安装密钥成功"), QStringLiteral("安装密钥失败"));
}

void CView2::OnUpdateKey()
{
    if (ReaderNotConnected()) return;
    const QString externalText = itemText(IDC_KEY_CHANGE_EXTERNAL);
    const QString oldText = itemText(IDC_KEY_CHANGE_OLD);
    const QString newText = itemText(IDC_KEY_CHANGE_NEW);
    const int keyType = GetKeyType();
    // The PIN change is made with the old PIN: the external key is not used then.
    const bool fits = LengthFits(keyType, oldText.size()) && LengthFits(keyType, newText.size()) && (keyType == kUserPin || LengthFits(keyType, externalText.size()));
    if (!fits) {
        AddLog(QStringLiteral("数据位数不合法"));
        return;
    }
    QByteArray externalKey;
    QByteArray oldKey;
    QByteArray newKey;
    if (keyType != kUserPin && !KeyBytes(externalText, externalKey)) return;
    if (!KeyBytes(oldText, oldKey) || !KeyBytes(newText, newKey)) return;
    const int status = keyType == kUserPin
        ? RKCosUpdatePin(g_hReader, BytesOf(oldKey), LengthOf(oldKey), BytesOf(newKey),
            LengthOf(newKey))
        : RKCosUpdateKey(g_hReader, BytesOf(externalKey), LengthOf(externalKey),
            BytesOf(newKey), LengthOf(newKey), static_cast<unsigned char>(keyType));
    LogResult(status, QStringLiteral("更改密钥成功"), QStringLiteral("更改密钥失败"));
}
