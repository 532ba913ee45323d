// Corvid's dialog and form templates, in dialog units. Combo boxes are given
// the height of their closed field; the drop-down list sizes itself.
#include "corvid/res/CorvidResources.h"

namespace corvid::res {
namespace {

using namespace corvid::ids;
using fw::ControlKind;
using fw::ControlTemplate;

constexpr ControlTemplate kAboutBox[] = {
    { ControlKind::IconLabel, -1, "128", 11, 17, 21, 20 },
    { ControlKind::Label, -1, "Corvid 1.0 版", 40, 10, 119, 8 },
    { ControlKind::DefaultPushButton, IDOK, "确定", 178, 7, 50, 14, fw::Group },
};

constexpr ControlTemplate kOpenPort[] = {
    { ControlKind::RadioButton, IDC_PORT_USB, "USB", 20, 12, 40, 10, fw::Group },
    { ControlKind::RadioButton, IDC_PORT_SERIAL, "串口", 70, 12, 40, 10 },
    { ControlKind::Label, -1, "串口号", 20, 34, 34, 8, fw::Group },
    { ControlKind::ComboDropList, IDC_PORT_LIST, "COM1\nCOM2\nCOM3\nCOM4\nCOM5\nCOM6", 58, 32, 70, 14, fw::VScroll },
    { ControlKind::Label, -1, "波特率", 20, 54, 34, 8 },
    { ControlKind::ComboDropList, IDC_BAUD_LIST, "115200\n38400\n19200\n9600", 58, 52, 70, 14, fw::VScroll },
    { ControlKind::DefaultPushButton, IDC_PORT_OK, "确定", 20, 78, 50, 14 },
    { ControlKind::PushButton, IDC_PORT_CANCEL, "取消", 84, 78, 50, 14 },
};

constexpr ControlTemplate kDirectoryForm[] = {
    { ControlKind::GroupBox, -1, "选择目录", 7, 7, 310, 104 },
    { ControlKind::RadioButton, IDC_DIR_MAIN_APP, "主应用目录", 16, 20, 64, 10, fw::Group },
    { ControlKind::RadioButton, IDC_DIR_GENERAL_APP, "一般应用目录", 86, 20, 72, 10 },
    { ControlKind::Label, -1, "目录标识号：", 16, 37, 52, 8, fw::Group },
    { ControlKind::Edit, IDC_DIR_SELECT_ID, "", 70, 35, 40, 12, fw::UpperCase },
    { ControlKind::Label, -1, "(4)", 114, 37, 16, 8 },
    { ControlKind::PushButton, IDC_DIR_SELECT, "选择目录", 170, 34, 64, 14 },
    { ControlKind::Label, -1, "外部密钥：", 16, 56, 52, 8 },
    { ControlKind::Edit, IDC_DIR_EXTERNAL_KEY, "", 70, 54, 136, 12, fw::UpperCase },
    { ControlKind::Label, -1, "(16/32)", 210, 56, 30, 8 },
    { ControlKind::PushButton, IDC_DIR_VERIFY, "验证外部密钥", 244, 53, 66, 14 },
    { ControlKind::Label, -1, "注意：验证外部密钥时请务必小心，验证若干次失败，会造成不可恢复性锁死应用.", 16, 73, 294,
        16 },
    { ControlKind::PushButton, IDC_DIR_DELETE, "删除当前目录的文件系统", 16, 92, 110, 14 },
    { ControlKind::GroupBox, -1, "创建目录", 7, 118, 310, 112 },
    { ControlKind::Label, -1, "目录类型", 16, 133, 36, 8 },
    { ControlKind::ComboDropList, IDC_DIR_KIND, "一般目录\n金融目录\n主应用目录", 56, 131, 74, 14, fw::VScroll },
    { ControlKind::Label, -1, "名称", 150, 133, 20, 8 },
    { ControlKind::Edit, IDC_DIR_NAME, "", 174, 131, 80, 12, fw::Disabled },
    { ControlKind::Label, -1, "目录标识号：", 16, 153, 52, 8 },
    { ControlKind::Edit, IDC_DIR_NEW_ID, "", 70, 151, 40, 12, fw::UpperCase, "新目录标识号" },
    { ControlKind::Label, -1, "(4)", 114, 153, 16, 8 },
    { ControlKind::Label, -1, "目录空间：", 150, 153, 44, 8 },
    { ControlKind::Edit, IDC_DIR_SPACE, "", 196, 151, 40, 12, fw::UpperCase },
    { ControlKind::Label, -1, "(4)", 240, 153, 16, 8 },
    { ControlKind::Label, -1, "在该目录下创建文件时需要验证：", 16, 171, 160, 8 },
    { ControlKind::RadioButton, IDC_DIR_RIGHT_NONE, "不需验证任何密钥", 16, 185, 84, 10, fw::Group },
    { ControlKind::RadioButton, IDC_DIR_RIGHT_EXTERNAL, "验证外部密钥（管理员级）", 104, 185, 112, 10 },
    { ControlKind::RadioButton, IDC_DIR_RIGHT_PIN, "验证口令（用户级）", 220, 185, 92, 10 },
    { ControlKind::PushButton, IDC_DIR_CREATE, "创建", 16, 204, 50, 14, fw::Group },
};

constexpr ControlTemplate kKeyForm[] = {
    { ControlKind::GroupBox, -1, "创建密钥文件", 7, 7, 310, 36 },
    { ControlKind::Label, -1, "文件标识号：", 16, 22, 52, 8 },
    { ControlKind::Edit, IDC_KEY_FILE_ID, "", 70, 20, 40, 12, fw::UpperCase },
    { ControlKind::Label, -1, "(4)", 114, 22, 16, 8 },
    { ControlKind::Label, -1, "文件大小：", 136, 22, 44, 8 },
    { ControlKind::Edit, IDC_KEY_FILE_SIZE, "", 182, 20, 40, 12, fw::UpperCase },
    { ControlKind::Label, -1, "(4)", 226, 22, 16, 8 },
    { ControlKind::PushButton, IDC_KEY_CREATE_FILE, "创建", 254, 19, 50, 14 },
    { ControlKind::GroupBox, -1, "密钥", 7, 50, 310, 40 },
    { ControlKind::RadioButton, IDC_KEY_EXTERNAL_AUTH, "外部认证密钥", 16, 64, 62, 10, fw::Group },
    { ControlKind::RadioButton, IDC_KEY_USER_PIN, "用户口令密钥", 80, 64, 62, 10 },
    { ControlKind::RadioButton, IDC_KEY_LINE_PROTECTION, "文件线路保护密钥", 144, 64, 78, 10 },
    { ControlKind::RadioButton, IDC_KEY_LOAD, "圈存密钥", 224, 64, 46, 10 },
    { ControlKind::RadioButton, IDC_KEY_PURCHASE, "消费密钥", 16, 76, 46, 10 },
    { ControlKind::GroupBox, -1, "安装", 7, 97, 310, 40, fw::Group },
    { ControlKind::Label, -1, "密钥：", 16, 112, 30, 8 },
    { ControlKind::Edit, IDC_KEY_INSTALL_TEXT, "", 48, 110, 140, 12, fw::UpperCase },
    // The three length hints are 94 units wide, not 90: in 宋体 the text
    // needs 92, so the last parenthesis was cut on its own platform too.
    { ControlKind::Label, IDC_KEY_INSTALL_HINT, "(16/32, 用户口令为4-12)", 192, 112, 94, 8 },
    { ControlKind::PushButton, IDC_KEY_INSTALL, "安装密钥", 254, 121, 50, 14 },
    { ControlKind::GroupBox, -1, "修改", 7, 144, 310, 76 },
    { ControlKind::Label, -1, "外部密钥：", 16, 159, 44, 8 },
    { ControlKind::Edit, IDC_KEY_CHANGE_EXTERNAL, "", 62, 157, 140, 12, fw::UpperCase },
    { ControlKind::Label, -1, "16/32)", 206, 159, 40, 8 },
    { ControlKind::Label, -1, "旧密钥：", 16, 177, 44, 8 },
    { ControlKind::Edit, IDC_KEY_CHANGE_OLD, "", 62, 175, 140, 12, fw::UpperCase },
    { ControlKind::Label, IDC_KEY_OLD_HINT, "(16/32, 用户口令为4-12)", 206, 177, 94, 8 },
    { ControlKind::Label, -1, "新密钥：", 16, 195, 44, 8 },
    { ControlKind::Edit, IDC_KEY_CHANGE_NEW, "", 62, 193, 140, 12, fw::UpperCase },
    { ControlKind::Label, IDC_KEY_NEW_HINT, "(16/32, 用户口令为4-12)", 206, 195, 94, 8 },
    { ControlKind::PushButton, IDC_KEY_UPDATE, "更新密钥", 254, 204, 50, 14 },
};

constexpr const char* kEncryptionItems = "明文(非加密)\n明文+MAC校验\n密文+MAC校验";
constexpr const char* kRightItems = "不需验证\n需验证外部密钥\n需验证用户口令";

constexpr ControlTemplate kFileForm[] = {
    { ControlKind::RadioButton, IDC_FILE_BINARY, "二进制文件", 16, 8, 60, 10, fw::Group },
    { ControlKind::RadioButton, IDC_FILE_FIXED, "定长记录文件文件", 80, 8, 80, 10 },
    { ControlKind::RadioButton, IDC_FILE_VARIABLE, "变长记录文件", 164, 8, 66, 10 },
    { ControlKind::RadioButton, IDC_FILE_CYCLIC, "循环记录文件", 234, 8, 66, 10 },
    { ControlKind::GroupBox, -1, "创建文件", 7, 22, 320, 92, fw::Group },
    { ControlKind::Label, -1, "文件标识符：", 16, 37, 52, 8 },
    { ControlKind::Edit, IDC_FILE_NEW_ID, "", 70, 35, 40, 12, fw::UpperCase },
    { ControlKind::Label, -1, "(4)", 114, 37, 16, 8 },
    { ControlKind::Label, -1, "文件长度：", 136, 37, 44, 8 },
    { ControlKind::Edit, IDC_FILE_NEW_LENGTH, "", 182, 35, 40, 12, fw::UpperCase },
    { ControlKind::Label, -1, "(4)", 226, 37, 16, 8 },
    { ControlKind::Label, -1, "对于记录文件，前一个字节(即头两位)为记录个数，后一个字节(即后两位)为单条记录长度", 16,
        53, 300, 16 },
    { ControlKind::Label, -1, "文件加密类型：", 16, 76, 60, 8 },
    { ControlKind::ComboDropList, IDC_FILE_NEW_ENCRYPTION, kEncryptionItems, 78, 74, 80, 14, fw::VScroll },
    { ControlKind::Label, -1, "读文件权限：", 16, 95, 52, 8 },
    { ControlKind::ComboDropList, IDC_FILE_READ_RIGHT, kRightItems, 70, 93, 80, 14, fw::VScroll },
    { ControlKind::Label, -1, "写文件权限：", 164, 95, 52, 8 },
    { ControlKind::ComboDropList, IDC_FILE_WRITE_RIGHT, kRightItems, 218, 93, 80, 14, fw::VScroll },
    { ControlKind::PushButton, IDC_FILE_CREATE, "创建", 264, 72, 50, 14 },
    { ControlKind::GroupBox, -1, "读写测试", 7, 120, 320, 198 },
    { ControlKind::RadioButton, IDC_FILE_VERIFY_EXTERNAL, "外部密钥", 16, 134, 48, 10, fw::Group },
    { ControlKind::RadioButton, IDC_FILE_VERIFY_PIN, "用户口令", 68, 134, 48, 10 },
    { ControlKind::Edit, IDC_FILE_VERIFY_TEXT, "", 120, 133, 140, 12, fw::UpperCase | fw::Group, "验证的密钥或口令" },
    { ControlKind::PushButton, IDC_FILE_VERIFY, "验证", 264, 132, 50, 14 },
    { ControlKind::Label, -1, "文件加密类型：", 16, 155, 60, 8 },
    { ControlKind::ComboDropList, IDC_FILE_MODE, kEncryptionItems, 78, 153, 80, 14, fw::VScroll },
    { ControlKind::Label, -1, "线路保护密钥:", 16, 173, 58, 8 },
    { ControlKind::Edit, IDC_FILE_LINE_KEY, "", 78, 171, 140, 12, fw::UpperCase },
    { ControlKind::Label, -1, "文件标识符：", 16, 191, 52, 8 },
    { ControlKind::Edit, IDC_FILE_ID, "", 70, 189, 32, 12, fw::UpperCase, "读写的文件标识符" },
    { ControlKind::Label, -1, "(4)", 104, 191, 14, 8 },
    { ControlKind::Label, -1, "长度：", 122, 191, 26, 8 },
    { ControlKind::Edit, IDC_FILE_LENGTH, "", 150, 189, 32, 12, fw::UpperCase },
    { ControlKind::Label, -1, "(4)", 184, 191, 14, 8 },
    { ControlKind::Label, -1, "位移/记录号：", 202, 191, 56, 8 },
    { ControlKind::Edit, IDC_FILE_OFFSET, "", 260, 189, 32, 12 },
    { ControlKind::Label, -1, "(4)", 296, 191, 14, 8 },
    { ControlKind::Edit, IDC_FILE_DATA_READ, "", 16, 207, 240, 46, fw::Multiline | fw::VScroll | fw::UpperCase,
        "读出的数据" },
    { ControlKind::PushButton, IDC_FILE_READ, "读文件", 264, 223, 50, 14 },
    { ControlKind::Edit, IDC_FILE_DATA_WRITE, "", 16, 260, 240, 46, fw::Multiline | fw::VScroll | fw::UpperCase,
        "要写的数据" },
    { ControlKind::PushButton, IDC_FILE_WRITE, "写文件", 264, 276, 50, 14 },
};

constexpr ControlTemplate kPurseForm[] = {
    { ControlKind::Label, -1, "用户口令：", 16, 18, 48, 8 },
    { ControlKind::Edit, IDC_PURSE_PIN, "", 66, 16, 140, 12, fw::UpperCase },
    { ControlKind::PushButton, IDC_PURSE_VERIFY, "验证", 214, 15, 50, 14 },
    { ControlKind::Label, -1, "存款数额：", 16, 42, 48, 8 },
    { ControlKind::Edit, IDC_PURSE_CREDIT_AMOUNT, "", 66, 40, 60, 12 },
    { ControlKind::Label, -1, "(整数)", 130, 42, 30, 8 },
    { ControlKind::Label, -1, "圈存密钥：", 16, 60, 48, 8 },
    { ControlKind::Edit, IDC_PURSE_LOAD_KEY, "", 66, 58, 140, 12, fw::UpperCase },
    { ControlKind::PushButton, IDC_PURSE_CREDIT, "存款", 214, 57, 50, 14 },
    { ControlKind::Label, -1, "消费数额：", 16, 84, 48, 8 },
    { ControlKind::Edit, IDC_PURSE_PURCHASE_AMOUNT, "", 66, 82, 60, 12 },
    { ControlKind::Label, -1, "(整数)", 130, 84, 30, 8 },
    { ControlKind::Label, -1, "消费密钥：", 16, 102, 48, 8 },
    { ControlKind::Edit, IDC_PURSE_PURCHASE_KEY, "", 66, 100, 140, 12, fw::UpperCase },
    { ControlKind::PushButton, IDC_PURSE_PURCHASE, "消费", 214, 99, 50, 14 },
    { ControlKind::PushButton, IDC_PURSE_BALANCE, "查询钱包余额", 16, 126, 66, 14 },
    { ControlKind::Edit, IDC_PURSE_BALANCE_TEXT, "", 88, 127, 60, 12, fw::StyleNone, "余额" },
    { ControlKind::Label, -1, "(整数)", 152, 129, 30, 8 },
};

constexpr fw::DialogTemplate kDialogs[] = {
    { IDD_ABOUTBOX, "关于 Corvid", 235, 55, kDialogFont, kDialogPoints, fw::DialogPopup, kAboutBox },
    { IDD_OPEN_PORT, "open port", 154, 100, kDialogFont, kDialogPoints, fw::DialogPopup, kOpenPort },
    { IDD_DIRECTORY_FORM, "", 324, 236, kDialogFont, kDialogPoints, fw::DialogChild, kDirectoryForm },
    { IDD_KEY_FORM, "", 324, 226, kDialogFont, kDialogPoints, fw::DialogChild, kKeyForm },
    { IDD_FILE_FORM, "", 334, 324, kDialogFont, kDialogPoints, fw::DialogChild, kFileForm },
    { IDD_PURSE_FORM, "", 280, 150, kDialogFont, kDialogPoints, fw::DialogChild, kPurseForm },
};

} // namespace

std::span<const fw::DialogTemplate> dialogs() { return kDialogs; }

} // namespace corvid::res
