// A newcomer's way through Corvid on a blank CPU card: every step through
// the views, each logged as done. Shared by the run on the lab and the run
// through PC/SC; each connects its own way first.
#pragma once

#include "tests/corvid/CorvidTest.h"

#include "corvid/CorvidLog.h"
#include "corvid/res/ids.h"

#include <QComboBox>

namespace corvidtest {

class Flow : public CorvidTest {
protected:
    void pick(int id, int index) { anyForm()->itemAs<QComboBox>(id)->setCurrentIndex(index); }
    // Clicks a button and expects its success text on top of the log.
    void step(int button, const char* logged)
    {
        click(button);
        ASSERT_FALSE(log().isEmpty());
        ASSERT_EQ(log().front(), QString::fromUtf8(logged)) << button << " " << log().join(QLatin1Char('|')).toStdString();
    }

    // From the MF of a blank card: the financial directory, its key file, keys
    // and PIN, binary and record files written and read, and the purse.
    void IssueFilesAndPurse()
    {
        using namespace corvid::ids;
        click(IDC_DIR_GENERAL_APP);
        set(IDC_DIR_SELECT_ID, QStringLiteral("3F00"));
        step(IDC_DIR_SELECT, "选择应用成功");
        step(IDC_DIR_VERIFY, "验证成功");
        pick(IDC_DIR_KIND, 1);
        step(IDC_DIR_CREATE, "创建目录成功");
        set(IDC_DIR_SELECT_ID, QStringLiteral("00E0"));
        step(IDC_DIR_SELECT, "选择应用成功");

        command(ID_VIEW_KEYS);
        step(IDC_KEY_CREATE_FILE, "创建密钥文件成功");
        for (int radio : { IDC_KEY_EXTERNAL_AUTH, IDC_KEY_LINE_PROTECTION, IDC_KEY_LOAD, IDC_KEY_PURCHASE }) {
            click(radio);
            step(IDC_KEY_INSTALL, "安装密钥成功");
        }
        click(IDC_KEY_USER_PIN);
        set(IDC_KEY_INSTALL_TEXT, QStringLiteral("5E2A9C7D"));
        step(IDC_KEY_INSTALL, "安装密钥成功");

        command(ID_VIEW_FILES);
        const QString written = anyForm()->itemText(IDC_FILE_DATA_WRITE);
        struct File {
            int typeButton;
            const char* id;
            const char* length;
            int mode; // of the file and of its reads and writes
        };
        for (const File& file : { File { IDC_FILE_BINARY, "0002", "0080", 1 }, File { IDC_FILE_BINARY, "0004", "0080", 0 },
                 File { IDC_FILE_FIXED, "0003", "0510", 0 } }) {
            click(file.typeButton);
            set(IDC_FILE_NEW_ID, QString::fromLatin1(file.id));
            set(IDC_FILE_NEW_LENGTH, QString::fromLatin1(file.length));
            pick(IDC_FILE_NEW_ENCRYPTION, file.mode);
            step(IDC_FILE_CREATE, "创建文件成功");
            set(IDC_FILE_ID, QString::fromLatin1(file.id));
            pick(IDC_FILE_MODE, file.mode);
            set(IDC_FILE_DATA_READ, QString());
            step(IDC_FILE_WRITE, "写文件成功");
            step(IDC_FILE_READ, "读文件成功");
            EXPECT_EQ(anyForm()->itemText(IDC_FILE_DATA_READ), written) << file.id;
        }

        command(ID_VIEW_PURSE);
        step(IDC_PURSE_VERIFY, "验证口令成功");
        step(IDC_PURSE_CREDIT, "存款成功");
        step(IDC_PURSE_PURCHASE, "消费成功");
        step(IDC_PURSE_BALANCE, "查询余款成功");
        EXPECT_EQ(anyForm()->itemText(IDC_PURSE_BALANCE_TEXT), QStringLiteral("9900"));
        EXPECT_EQ(log(), (QStringList { "查询余款成功", "消费成功", "存款成功", "验证口令成功" }));
    }
};

} // namespace corvidtest
