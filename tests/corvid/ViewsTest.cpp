// The four form views: what each button checks, which library call it makes
// with which arguments, and what it logs. The library's results are scripted
// with fault injection, so these tests need no particular card.
#include "tests/corvid/CorvidTest.h"

#include "corvid/CCorvidView.h"
#include "corvid/CView4.h"
#include "corvid/CorvidLog.h"
#include "corvid/res/ids.h"

#include <QComboBox>
#include <QLineEdit>

#include <vector>

using namespace corvid::ids;

namespace {

using corvidtest::CorvidTest;

const QString kNotConnected = QStringLiteral("设备还未连接，请先连接设备");

enum class Act { Set,
    Type,
    Click,
    Pick };
struct Input {
    Act act;
    int id;
    const char* text = "";
    int index = 0;
};
Input setText(int id, const char* text) { return { Act::Set, id, text }; }
Input typeText(int id, const char* text) { return { Act::Type, id, text }; }
Input clickOn(int id) { return { Act::Click, id }; }
Input pick(int id, int index) { return { Act::Pick, id, "", index }; }

struct Fault {
    const char* function;
    int code;
};

struct Case {
    const char* name;
    int view; // the menu command that shows the view
    std::vector<Input> inputs;
    int button;
    std::vector<Fault> results; // what the library calls return, in order
    QStringList expectedLog; // from the top
    QStringList expectedCalls; // RKCos lines of the trace; %h is the reader handle
};

class Views : public CorvidTest {
protected:
    void run(const Case& c)
    {
        SCOPED_TRACE(c.name);
        if (g_hReader == 0) connectUsb();
        // Through another view, so that the view starts from its initial values; empties the log.
        command(c.view == ID_VIEW_DIRECTORY ? ID_VIEW_KEYS : ID_VIEW_DIRECTORY);
        command(c.view);
        for (const Input& input : c.inputs) {
            switch (input.act) {
            case Act::Set:
                set(input.id, QString::fromUtf8(input.text));
                break;
            case Act::Type:
                type(input.id, QString::fromUtf8(input.text));
                break;
            case Act::Click:
                click(input.id);
                break;
            case Act::Pick:
                anyForm()->itemAs<QComboBox>(input.id)->setCurrentIndex(input.index);
                break;
            }
        }
        for (const Fault& fault : c.results) ASSERT_EQ(kelt_lab_fail_call(fault.function, 1, fault.code), 0);
        kelt_lab_trace_clear();
        click(c.button);
        EXPECT_EQ(log(), c.expectedLog);
        QStringList expected;
        for (const QString& line : c.expectedCalls) expected << QString(line).replace(QStringLiteral("%h"), QString::number(g_hReader));
        EXPECT_EQ(traceOf("RKCos"), expected);
    }
};

QString repeat(const char* pair, int times)
{
    return QString::fromLatin1(pair).repeated(times);
}

TEST_F(Views, EveryOperationWhileNotConnectedOnlyAsksForTheReader)
{
    const std::pair<int, std::vector<int>> buttons[] = {
        { ID_VIEW_DIRECTORY, { IDC_DIR_SELECT, IDC_DIR_VERIFY, IDC_DIR_DELETE, IDC_DIR_CREATE } },
        { ID_VIEW_KEYS, { IDC_KEY_CREATE_FILE, IDC_KEY_INSTALL, IDC_KEY_UPDATE } },
        { ID_VIEW_FILES, { IDC_FILE_CREATE, IDC_FILE_VERIFY, IDC_FILE_READ, IDC_FILE_WRITE } },
        { ID_VIEW_PURSE, { IDC_PURSE_VERIFY, IDC_PURSE_CREDIT, IDC_PURSE_PURCHASE, IDC_PURSE_BALANCE } },
    };
    for (const auto& [view, ids] : buttons) {
        command(view);
        for (int id : ids) {
            click(id);
            EXPECT_EQ(log(), QStringList { kNotConnected }) << view << " " << id;
            ClearLog();
        }
    }
    EXPECT_TRUE(traceOf("RKCos").isEmpty());
}

TEST_F(Views, DirectoryForm)
{
    const Case cases[] = {
        { "main application selected after a reset", ID_VIEW_DIRECTORY, {}, IDC_DIR_SELECT,
            { { "RKCosReset", 0 }, { "RKCosSelecteApp", 0 } }, { "选择应用成功" },
            { "RKCosReset(%h, atr, atr_len) = 0", "RKCosSelecteApp(%h) = 0" } },
        { "identifier 00 E selects directory 0", ID_VIEW_DIRECTORY,
            { clickOn(IDC_DIR_GENERAL_APP), typeText(IDC_DIR_SELECT_ID, "00 E") }, IDC_DIR_SELECT,
            { { "RKCosReset", 0 }, { "RKCosSelectDirectory", 0x6A82 } }, { "错误码：00006A82", "选择应用失败" },
            { "RKCosReset(%h, atr, atr_len) = 0", "RKCosSelectDirectory(%h, 0) = 27266" } },
        { "identifier too short, also for the main application", ID_VIEW_DIRECTORY,
            { setText(IDC_DIR_SELECT_ID, "00E") }, IDC_DIR_SELECT, {}, { "数据长度不足" }, {} },
        { "reset failure selects nothing", ID_VIEW_DIRECTORY, {}, IDC_DIR_SELECT, { { "RKCosReset", KELT_E_NO_CARD } },
            { "Reset error" }, { "RKCosReset(%h, atr, atr_len) = 1" } },
        { "external key of 20 digits", ID_VIEW_DIRECTORY, { setText(IDC_DIR_EXTERNAL_KEY, "0123456789ABCDEF0123") },
            IDC_DIR_VERIFY, {}, { "数据位数不合法" }, {} },
        { "a key with a space is not the key typed", ID_VIEW_DIRECTORY,
            { typeText(IDC_DIR_EXTERNAL_KEY, "8D3A 6E1C9B47F02") }, IDC_DIR_VERIFY, {}, { "数据有误：不是十六进制数据" }, {} },
        { "external key of 16 digits", ID_VIEW_DIRECTORY, {}, IDC_DIR_VERIFY, { { "RKCosVerifyKey", 0 } }, { "验证成功" },
            { "RKCosVerifyKey(%h, ******, 8, 2) = 0" } },
        { "delete failure", ID_VIEW_DIRECTORY, {}, IDC_DIR_DELETE, { { "RKCosDeleteFileSys", 0x6982 } },
            { "错误码：00006982", "删除应用失败" }, { "RKCosDeleteFileSys(%h) = 27010" } },
        { "general directory with the PIN as create right", ID_VIEW_DIRECTORY, { clickOn(IDC_DIR_RIGHT_PIN) },
            IDC_DIR_CREATE, { { "RKCosCreateDirectory", 0 } }, { "创建目录成功" },
            { "RKCosCreateDirectory(%h, 224, 3327, 1, 0) = 0" } },
        { "financial directory of 4 characters", ID_VIEW_DIRECTORY,
            { pick(IDC_DIR_KIND, 1), setText(IDC_DIR_NAME, "ADF1") }, IDC_DIR_CREATE, {}, { "目录名称长度应在5-16范围" }, {} },
        { "financial directory ADF12 with the external key as create right", ID_VIEW_DIRECTORY,
            { pick(IDC_DIR_KIND, 1), clickOn(IDC_DIR_RIGHT_EXTERNAL) }, IDC_DIR_CREATE, { { "RKCosCreateADF", 0 } },
            { "创建目录成功" }, { "RKCosCreateADF(%h, 224, 10, 0, 4144463132, 5) = 0" } },
        { "a name's length is what is sent: 4 characters of 8 bytes", ID_VIEW_DIRECTORY,
            { pick(IDC_DIR_KIND, 1), setText(IDC_DIR_NAME, "AB目录") }, IDC_DIR_CREATE, { { "RKCosCreateADF", 0 } },
            { "创建目录成功" }, { "RKCosCreateADF(%h, 224, 0, 0, 4142E79BAEE5BD95, 8) = 0" } },
        { "6 characters of 18 bytes are too long", ID_VIEW_DIRECTORY,
            { pick(IDC_DIR_KIND, 1), setText(IDC_DIR_NAME, "目录名称一二") }, IDC_DIR_CREATE, {},
            { "目录名称长度应在5-16范围" }, {} },
        { "disabled fields are checked for the main application too", ID_VIEW_DIRECTORY,
            { pick(IDC_DIR_KIND, 2), setText(IDC_DIR_SPACE, "CFF") }, IDC_DIR_CREATE, {}, { "数据位数不足" }, {} },
        { "main application sends no field", ID_VIEW_DIRECTORY, { pick(IDC_DIR_KIND, 2) }, IDC_DIR_CREATE,
            { { "RKCosCreateMainApp", 0x6A89 } }, { "错误码：00006A89", "创建目录失败" }, { "RKCosCreateMainApp(%h) = 27273" } },
    };
    for (const Case& c : cases) {
        run(c);
        if (HasFatalFailure()) return;
    }
}

TEST_F(Views, DirectoryFormEnablesTheFieldsOfTheChosenKind)
{
    command(ID_VIEW_DIRECTORY);
    CFormView* view = anyForm();
    auto enabled = [view](int id) { return view->item(id)->isEnabled(); };
    EXPECT_FALSE(enabled(IDC_DIR_SELECT_ID));
    click(IDC_DIR_GENERAL_APP);
    EXPECT_TRUE(enabled(IDC_DIR_SELECT_ID));
    click(IDC_DIR_MAIN_APP);
    EXPECT_FALSE(enabled(IDC_DIR_SELECT_ID));

    struct Row {
        int kind;
        bool identifier, name, space;
    };
    for (const Row& row : { Row { 1, true, true, false }, Row { 2, false, false, false }, Row { 0, true, false, true } }) {
        view->itemAs<QComboBox>(IDC_DIR_KIND)->setCurrentIndex(row.kind);
        EXPECT_EQ(enabled(IDC_DIR_NEW_ID), row.identifier) << row.kind;
        EXPECT_EQ(enabled(IDC_DIR_NAME), row.name) << row.kind;
        EXPECT_EQ(enabled(IDC_DIR_SPACE), row.space) << row.kind;
    }
    EXPECT_EQ(view->itemText(IDC_DIR_EXTERNAL_KEY), QStringLiteral("8D3A6E1C9B47F025"));
    EXPECT_EQ(view->itemText(IDC_DIR_NAME), QStringLiteral("ADF12"));
}

TEST_F(Views, KeyForm)
{
    const Case cases[] = {
        { "key file identifier of one character", ID_VIEW_KEYS, { setText(IDC_KEY_FILE_ID, "1") }, IDC_KEY_CREATE_FILE,
            {}, { "数据位数不足" }, {} },
        { "key file", ID_VIEW_KEYS, {}, IDC_KEY_CREATE_FILE, { { "RKCosCreateKeyFile", 0 } }, { "创建密钥文件成功" },
            { "RKCosCreateKeyFile(%h, 0, 1, 112, 0) = 0" } },
        { "user PIN of 6 digits", ID_VIEW_KEYS, { clickOn(IDC_KEY_USER_PIN), setText(IDC_KEY_INSTALL_TEXT, "123456") },
            IDC_KEY_INSTALL, { { "RKCosAddKey", 0 } }, { "安装密钥成功" }, { "RKCosAddKey(%h, 3, ******, 3) = 0" } },
        { "user PIN of 5 digits", ID_VIEW_KEYS, { clickOn(IDC_KEY_USER_PIN), setText(IDC_KEY_INSTALL_TEXT, "12345") },
            IDC_KEY_INSTALL, {}, { "数据位数不合法" }, {} },
        { "user PIN of 14 digits", ID_VIEW_KEYS,
            { clickOn(IDC_KEY_USER_PIN), setText(IDC_KEY_INSTALL_TEXT, "12345678901234") }, IDC_KEY_INSTALL, {},
            { "数据位数不合法" }, {} },
        { "purchase key of 32 digits", ID_VIEW_KEYS, { clickOn(IDC_KEY_PURCHASE) }, IDC_KEY_INSTALL,
            { { "RKCosAddKey", 0x6A84 } }, { "错误码：00006A84", "安装密钥失败" }, { "RKCosAddKey(%h, 7, ******, 16) = 27268" } },
        { "load key change with an old key of 20 digits", ID_VIEW_KEYS,
            { clickOn(IDC_KEY_LOAD), setText(IDC_KEY_CHANGE_OLD, "0123456789ABCDEF0123") }, IDC_KEY_UPDATE, {},
            { "数据位数不合法" }, {} },
        { "PIN change whatever the external key field holds", ID_VIEW_KEYS,
            { clickOn(IDC_KEY_USER_PIN), setText(IDC_KEY_CHANGE_EXTERNAL, ""), setText(IDC_KEY_CHANGE_OLD, "1234"),
                setText(IDC_KEY_CHANGE_NEW, "123456") },
            IDC_KEY_UPDATE, { { "RKCosUpdatePin", 0 } }, { "更改密钥成功" }, { "RKCosUpdatePin(%h, ******, 2, ******, 3) = 0" } },
        { "line protection key change sends the external and the new key", ID_VIEW_KEYS,
            { clickOn(IDC_KEY_LINE_PROTECTION), setText(IDC_KEY_CHANGE_EXTERNAL, "8D3A6E1C9B47F025") }, IDC_KEY_UPDATE,
            { { "RKCosUpdateKey", 0 } }, { "更改密钥成功" }, { "RKCosUpdateKey(%h, ******, 8, ******, 16, 1) = 0" } },
    };
    for (const Case& c : cases) {
        run(c);
        if (HasFatalFailure()) return;
    }
}

TEST_F(Views, ApplicationFileForm)
{
    const QString bytes249 = repeat("A5", 249);
    const QByteArray data249 = bytes249.toLatin1();
    const QByteArray key513 = repeat("0", 513).toLatin1();
    const QByteArray data2049 = repeat("00", 2049).toLatin1();
    const Case cases[] = {
        { "identifier of one character", ID_VIEW_FILES, { setText(IDC_FILE_NEW_ID, "2") }, IDC_FILE_CREATE, {},
            { "数据位数不足" }, {} },
        { "binary file", ID_VIEW_FILES, { pick(IDC_FILE_READ_RIGHT, 2), pick(IDC_FILE_WRITE_RIGHT, 1) },
            IDC_FILE_CREATE, { { "RKCosCreateBinaryFile", 0 } }, { "创建文件成功" },
            { "RKCosCreateBinaryFile(%h, 0, 2, 128, 2, 1, 10, 0) = 0" } },
        { "fixed records of length 0510: 5 records of 16 bytes", ID_VIEW_FILES,
            { clickOn(IDC_FILE_FIXED), setText(IDC_FILE_NEW_LENGTH, "0510"), pick(IDC_FILE_NEW_ENCRYPTION, 0) },
            IDC_FILE_CREATE, { { "RKCosCreateRecordFile", 0 } }, { "创建文件成功" },
            { "RKCosCreateRecordFile(%h, 0, 0, 2, 5, 16, 0, 0, 0, 0) = 0" } },
        { "variable records are type code 2", ID_VIEW_FILES, { clickOn(IDC_FILE_VARIABLE) }, IDC_FILE_CREATE,
            { { "RKCosCreateRecordFile", 0 } }, { "创建文件成功" },
            { "RKCosCreateRecordFile(%h, 0, 2, 2, 0, 128, 2, 0, 0, 0) = 0" } },
        { "cyclic records are type code 1", ID_VIEW_FILES, { clickOn(IDC_FILE_CYCLIC) }, IDC_FILE_CREATE,
            { { "RKCosCreateRecordFile", 0 } }, { "创建文件成功" },
            { "RKCosCreateRecordFile(%h, 0, 1, 2, 0, 128, 2, 0, 0, 0) = 0" } },
        { "external key of 15 digits", ID_VIEW_FILES, { setText(IDC_FILE_VERIFY_TEXT, "0123456789ABCDE") },
            IDC_FILE_VERIFY, {}, { "数据位数不合法" }, {} },
        { "user PIN verified", ID_VIEW_FILES, { clickOn(IDC_FILE_VERIFY_PIN), setText(IDC_FILE_VERIFY_TEXT, "1234") },
            IDC_FILE_VERIFY, { { "RKCosVerifyKey", 0x63C2 } }, { "错误码：000063C2", "验证密钥失败" },
            { "RKCosVerifyKey(%h, ******, 2, 3) = 25538" } },
        { "read length of 3 characters", ID_VIEW_FILES, { setText(IDC_FILE_LENGTH, "010") }, IDC_FILE_READ, {},
            { "数据位数不足" }, {} },
        { "protected read with a key of 20 digits", ID_VIEW_FILES,
            { clickOn(IDC_FILE_FIXED), setText(IDC_FILE_LINE_KEY, "0123456789ABCDEF0123") }, IDC_FILE_READ, {},
            { "文件保护密钥数据位数不合法" }, {} },
        { "record read sends neither mode nor key", ID_VIEW_FILES, { clickOn(IDC_FILE_FIXED) }, IDC_FILE_READ,
            { { "RKCosReadRecord", 0 } }, { "读文件成功" }, { "RKCosReadRecord(%h, 0, 2, 1, data, 16) = 0" } },
        { "plain read takes a key of any length", ID_VIEW_FILES,
            { pick(IDC_FILE_MODE, 0), setText(IDC_FILE_LINE_KEY, "12345") }, IDC_FILE_READ,
            { { "RKCosReadBinaryFile", 0x6A82 } }, { "错误码：00006A82", "读文件失败" },
            { "RKCosReadBinaryFile(%h, 2, 1, data, 16, 0, ******, 2) = 27266" } },
        { "read over 4096 bytes", ID_VIEW_FILES, { setText(IDC_FILE_LENGTH, "1001") }, IDC_FILE_READ, {},
            { "要读取的数据量太大" }, {} },
        { "line protection key over 512 characters", ID_VIEW_FILES,
            { pick(IDC_FILE_MODE, 0), setText(IDC_FILE_LINE_KEY, key513.constData()) },
            IDC_FILE_WRITE, {}, { "文件保护密钥数据位数不合法" }, {} },
        { "249 bytes into a record file", ID_VIEW_FILES,
            { clickOn(IDC_FILE_CYCLIC), setText(IDC_FILE_DATA_WRITE, data249.constData()) }, IDC_FILE_WRITE, {},
            { "数据有误：记录文件不能超过248个字节" }, {} },
        { "249 bytes into a binary file send the length of field 1028", ID_VIEW_FILES,
            { setText(IDC_FILE_DATA_WRITE, data249.constData()) }, IDC_FILE_WRITE, { { "RKCosUpdateBinaryFile", 0 } },
            { "写文件成功" },
            { "RKCosUpdateBinaryFile(%h, 2, 1, " + repeat("A5", 16) + ", 16, 2, ******, 16) = 0" } },
        { "a length beyond the data sends the data's own length", ID_VIEW_FILES,
            { clickOn(IDC_FILE_VARIABLE), setText(IDC_FILE_DATA_WRITE, "A1B2"), pick(IDC_FILE_MODE, 1) },
            IDC_FILE_WRITE, { { "RKCosUpdateRecord", 0 } }, { "写文件成功" },
            { "RKCosUpdateRecord(%h, 1, 2, 1, A1B2, 2, 1, ******, 16) = 0" } },
        { "cyclic records are appended", ID_VIEW_FILES, { clickOn(IDC_FILE_CYCLIC) }, IDC_FILE_WRITE,
            { { "RKCosAppendRecord", 0x6981 } }, { "错误码：00006981", "写文件失败" },
            { "RKCosAppendRecord(%h, 2, A7C3E91B5D2F4068B1D9E37C5A2F6084, 16, 2, ******, 16) = 27009" } },
        { "data over 4096 characters", ID_VIEW_FILES,
            { setText(IDC_FILE_DATA_WRITE, data2049.constData()) }, IDC_FILE_WRITE, {},
            { "要写入的数据量太大" }, {} },
    };
    for (const Case& c : cases) {
        run(c);
        if (HasFatalFailure()) return;
    }
}

TEST_F(Views, SuccessfulReadShowsTwoCharactersAByteAndAFailedOneKeepsThem)
{
    connectUsb();
    command(ID_VIEW_FILES);
    ASSERT_EQ(kelt_lab_fail_call("RKCosReadBinaryFile", 1, 0), 0); // success; the view's buffer stays zero
    click(IDC_FILE_READ);
    EXPECT_EQ(anyForm()->itemText(IDC_FILE_DATA_READ), repeat("00", 16));
    ASSERT_EQ(kelt_lab_fail_call("RKCosReadBinaryFile", 1, 0x6982), 0);
    set(IDC_FILE_LENGTH, QStringLiteral("0002"));
    click(IDC_FILE_READ);
    EXPECT_EQ(anyForm()->itemText(IDC_FILE_DATA_READ), repeat("00", 16));
    EXPECT_EQ(log(), (QStringList { "错误码：00006982", "读文件失败", "读文件成功" }));
}

TEST_F(Views, PurseForm)
{
    const Case cases[] = {
        { "PIN of 8 digits", ID_VIEW_PURSE, {}, IDC_PURSE_VERIFY, { { "RKCosVerifyKey", 0 } }, { "验证口令成功" },
            { "RKCosVerifyKey(%h, ******, 4, 3) = 0" } },
        { "PIN of 7 digits", ID_VIEW_PURSE, { setText(IDC_PURSE_PIN, "1234567") }, IDC_PURSE_VERIFY, {},
            { "口令数据位数错误" }, {} },
        { "PIN of 14 digits", ID_VIEW_PURSE, { setText(IDC_PURSE_PIN, "12345678901234") }, IDC_PURSE_VERIFY, {},
            { "口令数据位数错误" }, {} },
        { "PIN with a space", ID_VIEW_PURSE, { typeText(IDC_PURSE_PIN, "5E2A 9C7") }, IDC_PURSE_VERIFY, {},
            { "数据有误：不是十六进制数据" }, {} },
        { "load key checked before the amount", ID_VIEW_PURSE,
            { setText(IDC_PURSE_LOAD_KEY, "0123456789ABCDE"), setText(IDC_PURSE_CREDIT_AMOUNT, "") }, IDC_PURSE_CREDIT,
            {}, { "圈存密钥位数不足" }, {} },
        { "empty amount", ID_VIEW_PURSE, { setText(IDC_PURSE_CREDIT_AMOUNT, "") }, IDC_PURSE_CREDIT, {}, { "请填入数额" },
            {} },
        { "an amount beyond the purse's 32 bits", ID_VIEW_PURSE, { typeText(IDC_PURSE_CREDIT_AMOUNT, "99999999999") },
            IDC_PURSE_CREDIT, {}, { "数额太大，不能超过2147483647" }, {} },
        { "one above the largest amount", ID_VIEW_PURSE, { typeText(IDC_PURSE_PURCHASE_AMOUNT, "2147483648") },
            IDC_PURSE_PURCHASE, {}, { "数额太大，不能超过2147483647" }, {} },
        { "a pasted amount that is no number", ID_VIEW_PURSE, { setText(IDC_PURSE_CREDIT_AMOUNT, "12ab") },
            IDC_PURSE_CREDIT, {}, { "数额应为整数" }, {} },
        { "the largest amount is sent", ID_VIEW_PURSE, { typeText(IDC_PURSE_CREDIT_AMOUNT, "2147483647") },
            IDC_PURSE_CREDIT, { { "RKCosCredit", 0 } }, { "存款成功" },
            { "RKCosCredit(%h, 0, 2147483647, 00000000000100, ******, 16) = 0" } },
        { "credit with the fixed transaction block", ID_VIEW_PURSE, {}, IDC_PURSE_CREDIT, { { "RKCosCredit", 0 } },
            { "存款成功" }, { "RKCosCredit(%h, 0, 10000, 00000000000100, ******, 16) = 0" } },
        { "purchase key too short", ID_VIEW_PURSE, { setText(IDC_PURSE_PURCHASE_KEY, "01") }, IDC_PURSE_PURCHASE, {},
            { "消费密钥位数不足" }, {} },
        { "purchase above the balance", ID_VIEW_PURSE, {}, IDC_PURSE_PURCHASE, { { "RKCosPurchase", 0x9401 } },
            { "错误码：00009401", "消费失败" }, { "RKCosPurchase(%h, 0, 100, 00000000000100, ******, 16) = 37889" } },
    };
    for (const Case& c : cases) {
        run(c);
        if (HasFatalFailure()) return;
    }
}

TEST_F(Views, BalanceShowsInDecimalAndAFailureKeepsTheField)
{
    connectUsb();
    command(ID_VIEW_PURSE);
    ASSERT_EQ(kelt_lab_fail_call("RKCosGetBalance", 1, 0), 0); // success with the view's own zero
    click(IDC_PURSE_BALANCE);
    EXPECT_EQ(anyForm()->itemText(IDC_PURSE_BALANCE_TEXT), QStringLiteral("0"));
    ASSERT_EQ(kelt_lab_fail_call("RKCosGetBalance", 1, KELT_E_NO_CARD), 0);
    click(IDC_PURSE_BALANCE);
    EXPECT_EQ(anyForm()->itemText(IDC_PURSE_BALANCE_TEXT), QStringLiteral("0"));
    EXPECT_EQ(log(), (QStringList { "错误码：00000001", "查询余款失败", "查询余款成功" }));
}

// What each kind of field does with typed text: digit fields keep digits, hex
// fields hex digits and blanks, in capitals except the offset field; the data
// fields are multi-line hex edits.
TEST_F(Views, EveryFieldTakesWhatItsKindTakes)
{
    struct Row {
        int view;
        int id;
        const char* shows; // after "a7c3 xyz!9-" is typed
    };
    const Row rows[] = {
        { ID_VIEW_PURSE, IDC_PURSE_CREDIT_AMOUNT, "739" },
        { ID_VIEW_PURSE, IDC_PURSE_PIN, "A7C3 9" },
        { ID_VIEW_DIRECTORY, IDC_DIR_EXTERNAL_KEY, "A7C3 9" },
        { ID_VIEW_FILES, IDC_FILE_ID, "A7C3 9" },
        { ID_VIEW_FILES, IDC_FILE_OFFSET, "a7c3 9" },
        { ID_VIEW_FILES, IDC_FILE_DATA_READ, "A7C3 9" },
        { ID_VIEW_FILES, IDC_FILE_DATA_WRITE, "A7C3 9" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        command(row.view);
        type(row.id, QStringLiteral("a7c3 xyz!9-"));
        EXPECT_EQ(anyForm()->itemText(row.id), QString::fromLatin1(row.shows));
    }
}

} // namespace
