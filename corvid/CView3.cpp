#include "corvid/CView3.h"

#include "corvid/CorvidLog.h"
#include "corvid/CorvidPresets.h"
#include "corvid/CosFields.h"
#include "kelt/include/kelt.h"
#include "corvid/res/ids.h"

#include <QPlainTextEdit>

#include <algorithm>
#include <vector>

using namespace corvid::ids;
using namespace cosfields;

namespace {

constexpr int kIdentifierChars = 4;
constexpr int kBinaryFile = 0xFF;
constexpr int kFixedRecords = 0;
constexpr int kVariableRecords = 2;
constexpr int kCyclicRecords = 1;
constexpr int kPlainMode = 0;

struct FileTypeButton {
    int id;
    int fileType;
};
constexpr FileTypeButton kFileTypes[] = {
    { IDC_FILE_BINARY, kBinaryFile },
    { IDC_FILE_FIXED, kFixedRecords },
    { IDC_FILE_VARIABLE, kVariableRecords },
    { IDC_FILE_CYCLIC, kCyclicRecords },
};

// Read and write rights by list item: none, external key, user PIN.
constexpr unsigned char kRights[] = { 0, 10, 1 };

unsigned char RightOf(int item)
{
    return item >= 0 && item < static_cast<int>(std::size(kRights)) ? kRights[item] : kRights[0];
}

const unsigned char* BytesOf(const QByteArray& bytes)
{
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

unsigned char LengthOf(const QByteArray& bytes)
{
    return static_cast<unsigned char>(std::min<qsizetype>(bytes.size(), 255));
}

bool ShortOfDigits(std::initializer_list<QString> texts)
{
    return std::any_of(texts.begin(), texts.end(), [](const QString& t) { return t.size() < kIdentifierChars; });
}

} // namespace

CView3::CView3()
    : CFormView(IDD_FILE_FORM)
{
    for (int id : { IDC_FILE_NEW_ID, IDC_FILE_NEW_LENGTH, IDC_FILE_VERIFY_TEXT, IDC_FILE_LINE_KEY, IDC_FILE_ID,
             IDC_FILE_LENGTH, IDC_FILE_OFFSET })
        attach<CCosHexEdit>(id);
    // The data fields are multi-line: they keep their class and take the filter.
    for (int id : { IDC_FILE_DATA_READ, IDC_FILE_DATA_WRITE })
        CCosHexEdit::attachToMultiLine(itemAs<QPlainTextEdit>(id));
    controls().onClicked(IDC_FILE_CREATE, [this] { OnCreate(); });
    controls().onClicked(IDC_FILE_VERIFY, [this] { OnVerify(); });
    controls().onClicked(IDC_FILE_READ, [this] { OnRead(); });
    controls().onClicked(IDC_FILE_WRITE, [this] { OnWrite(); });
}

void CView3::OnInitialUpdate()
{
    CFormView::OnInitialUpdate();
    CheckRadioButton(IDC_FILE_BINARY, IDC_FILE_CYCLIC, IDC_FILE_BINARY);
    CheckRadioButton(IDC_FILE_VERIFY_EXTERNAL, IDC_FILE_VERIFY_PIN, IDC_FILE_VERIFY_EXTERNAL);
    SelectItem(IDC_FILE_NEW_ENCRYPTION, 2);
    SelectItem(IDC_FILE_MODE, 2);
    SelectItem(IDC_FILE_READ_RIGHT, 0);
    SelectItem(IDC_FILE_WRITE_RIGHT, 0);
    const QString key = CorvidPresetValue(CorvidPreset::ApplicationKey);
    setItemText(IDC_FILE_NEW_ID, QStringLiteral("0002"));
    setItemText(IDC_FILE_NEW_LENGTH, QStringLiteral("0080"));
    setItemText(IDC_FILE_VERIFY_TEXT, key);
    setItemText(IDC_FILE_LINE_KEY, key);
    setItemText(IDC_FILE_ID, QStringLiteral("0002"));
    setItemText(IDC_FILE_LENGTH, QStringLiteral("0010"));
    setItemText(IDC_FILE_OFFSET, QStringLiteral("0001"));
    setItemText(IDC_FILE_DATA_READ, QString());
    setItemText(IDC_FILE_DATA_WRITE, QStringLiteral("A7C3E91B5D2F4068B1D9E37C5A2F6084"));
}

int CView3::GetFileType() const
{
    for (const FileTypeButton& button : kFileTypes)
        if (IsChecked(button.id)) return button.fileType;
    return kBinaryFile;
}

void CView3::OnCreate()
{
    if (ReaderNotConnected()) return;
    const QString identifierText = itemText(IDC_FILE_NEW_ID);
    const QString lengthText = itemText(IDC_FILE_NEW_LENGTH);
    if (ShortOfDigits({ identifierText, lengthText })) {
        AddLog(QStringLiteral("数据位数不足"));
        return;
    }
    const unsigned short identifier = HexValue4(identifierText);
    const unsigned short length = HexValue4(lengthText);
    const unsigned char readRight = RightOf(SelectedItem(IDC_FILE_READ_RIGHT));
    const unsigned char writeRight = RightOf(SelectedItem(IDC_FILE_WRITE_RIGHT));
    const auto encryption = static_cast<unsigned char>(std::max(0, SelectedItem(IDC_FILE_NEW_ENCRYPTION)));
    const int fileType = GetFileType();
    // A record file's length is its record count (high byte) and record length (low byte).
    const int status = fileType == kBinaryFile
        ? RKCosCreateBinaryFile(g_hReader, 0, identifier, length, encryption, readRight, writeRight, 0)
        : RKCosCreateRecordFile(g_hReader, 0, static_cast<unsigned char>(fileType), identifier,
            static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length & 0xFF),
            encryption, readRight, writeRight, 0);
    LogResult(status, QStringLiteral("创建文件成功"), QStringLiteral("创建文件失败"));
}

void CView3::OnVerify()
{
    if (ReaderNotConnected()) return;
    const QString text = itemText(IDC_FILE_VERIFY_TEXT);
    const bool externalKey = IsChecked(IDC_FILE_VERIFY_EXTERNAL);
    if (externalKey ? !IsKeyLength(text.size()) : !IsPinLength(text.size())) {
        AddLog(QStringLiteral("数据位数不合法"));
        return;
    }
    QByteArray key;
    if (!KeyBytes(text, key)) return;
    const int status = RKCosVerifyKey(g_hReader, BytesOf(key), LengthOf(key), externalKey ? 2 : 3);
    LogResult(status, QStringLiteral("验证密钥成功"), QStringLiteral("验证密钥失败"));
}

bool CView3::ReadFileAccess(FileAccess& access)
{
    const QString identifierText = itemText(IDC_FILE_ID);
    const QString lengthText = itemText(IDC_FILE_LENGTH);
    const QString offsetText = itemText(IDC_FILE_OFFSET);
    const QString keyText = itemText(IDC_FILE_LINE_KEY);
    if (ShortOfDigits({ identifierText, lengthText, offsetText })) {
        AddLog(QStringLiteral("数据位数不足"));
        return false;
    }
    access.mode = std::max(0, SelectedItem(IDC_FILE_MODE));
    // The key's buffer holds 512 hex characters whatever the mode.
    if ((access.mode != kPlainMode && !IsKeyLength(keyText.size())) || keyText.size() > kMaxKeyText) {
        AddLog(QStringLiteral("文件保护密钥数据位数不合法"));
        return false;
    }
    // In plain mode the key is not used, whatever it holds.
    access.key = HexToBytes(keyText);
    if (access.mode != kPlainMode && !KeyBytes(keyText, access.key)) return false;
    access.identifier = HexValue4(identifierText);
    access.length = HexValue4(lengthText);
    access.offset = HexValue4(offsetText);
    return true;
}

void CView3::OnRead()
{
    if (ReaderNotConnected()) return;
    FileAccess access;
    if (!ReadFileAccess(access)) return;
    const unsigned short length = access.length;
    if (length > kMaxReadLength) {
        AddLog(QStringLiteral("要读取的数据量太大"));
        return;
    }
    std::vector<unsigned char> buffer(kMaxReadLength, 0);
    const int fileType = GetFileType();
    // A record is read without mode or key.
    const int status = fileType == kBinaryFile
        ? RKCosReadBinaryFile(g_hReader, access.identifier, access.offset, buffer.data(), length,
            static_cast<unsigned char>(access.mode), BytesOf(access.key), LengthOf(access.key))
        : RKCosReadRecord(g_hReader, static_cast<unsigned char>(fileType), access.identifier,
            static_cast<unsigned char>(access.offset), buffer.data(), length);
    if (status != 0) {
        AddLog(QStringLiteral("读文件失败"));
        AddLog(FormatError(status));
        return;
    }
    AddLog(QStringLiteral("读文件成功"));
    std::vector<char> text(2 * static_cast<size_t>(length) + 1, '\0');
    hex_asc(buffer.data(), text.data(), length);
    setItemText(IDC_FILE_DATA_READ, QString::fromLatin1(text.data()));
}

void CView3::OnWrite()
{
    if (ReaderNotConnected()) return;
    const QString dataText = itemText(IDC_FILE_DATA_WRITE);
    FileAccess access;
    if (!ReadFileAccess(access)) return;
    if (dataText.size() > kMaxWriteText) {
        AddLog(QStringLiteral("要写入的数据量太大"));
        return;
    }
    bool converted = false;
    const QByteArray bytes = HexToBytes(dataText, &converted);
    // Bytes that are not what was typed must not reach the card.
    if (!converted) {
        AddLog(QStringLiteral("数据有误：不是十六进制数据"));
        return;
    }
    const auto n = static_cast<unsigned short>(bytes.size());
    const unsigned short identifier = access.identifier;
    const unsigned short offset = access.offset;
    // Never more than the data holds.
    const unsigned short length = std::min(access.length, n);
    const auto sentMode = static_cast<unsigned char>(access.mode);
    const auto record = static_cast<unsigned char>(offset);
    const QByteArray& key = access.key;

    const int fileType = GetFileType();
    if (fileType != kBinaryFile && n > kMaxRecordLength) {
        AddLog(QStringLiteral("数据有误：记录文件不能超过248个字节"));
        return;
    }
    int status = 0;
    if (fileType == kCyclicRecords) {
        status = RKCosAppendRecord(g_hReader, identifier, BytesOf(bytes), length, sentMode, BytesOf(key), LengthOf(key));
    } else if (fileType == kBinaryFile) {
        status = RKCosUpdateBinaryFile(g_hReader, identifier, offset, BytesOf(bytes), length, sentMode, BytesOf(key),
            LengthOf(key));
    } else {
        const unsigned char recordType = fileType == kVariableRecords ? 1 : 0;
        status = RKCosUpdateRecord(g_hReader, recordType, identifier, record, BytesOf(bytes), length, sentMode,
            BytesOf(key), LengthOf(key));
    }
    LogResult(status, QStringLiteral("写文件成功"), QStringLiteral("写文件失败"));
}
