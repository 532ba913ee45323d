// The Mifare Plus protocol object on the lab: which operations activate the
// card afresh (the trace shows the calls) and the hex conversions.
#include "tests/pavo/mifare/LabCard.h"
#include "tests/pavo/shell/ShellTest.h"

#include "pavo/mifare/CMfPlusCard.h"

#include <QRegularExpression>

#include <array>

using namespace mifaretest;

namespace {

constexpr unsigned char kPlusKey[16] = { 0x5E, 0x91, 0x2C, 0xA7, 0x38, 0xD4, 0x6B, 0x0F,
    0xE2, 0x47, 0x9A, 0x13, 0xC8, 0x75, 0x2D, 0xB6 };

class MfPlusCardTest : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_EQ(kelt_lab_remove_card(kLabReader, "field", "mifare-s50"), 0);
        ASSERT_EQ(kelt_lab_insert_card(kLabReader, "field", "mifare-plus-4k", "5A1B2C3D"), 0);
        ASSERT_NO_FATAL_FAILURE(openLabReader(m_handle));
    }
    void TearDown() override
    {
        rk_exit(m_handle);
        ShellTest::TearDown();
    }
    // The library functions called since the trace was last cleared, by name.
    static QStringList calls()
    {
        QStringList names;
        for (const QString& line : traceLines()) names << line.section('(', 0, 0);
        kelt_lab_trace_clear();
        return names;
    }

    int m_handle = 0;
};

TEST_F(MfPlusCardTest, AuthenticationsActivateAndDataOperationsDoNot)
{
    CMfPlusCard card;
    EXPECT_EQ(card.readerHandle(), m_handle);
    kelt_lab_trace_clear();
    ASSERT_EQ(card.AuthenSectorKey(1, 2, kPlusKey), 0);
    // Field reset, the application's card-serial lookup (rk_card ...), RATS, then the operation.
    const QStringList activated = calls();
    ASSERT_GE(activated.size(), 4);
    EXPECT_EQ(activated.first(), "rk_reset");
    EXPECT_TRUE(activated.contains("rk_card"));
    EXPECT_EQ(activated.mid(activated.size() - 2), (QStringList { "rk_pro_reset", "rk_MFPlusL3_AuthenSectorKey" }));
    std::array<unsigned char, 256> buffer {};
    ASSERT_EQ(card.ReadWithPlain(8, 4, buffer.data()), 0);
    ASSERT_EQ(card.InitVal(9, 7), 0);
    ASSERT_EQ(card.Increment(9, 3), 0);
    int32_t value = 0;
    ASSERT_EQ(card.ReadVal(9, &value), 0);
    EXPECT_EQ(value, 10);
    EXPECT_EQ(calls(), (QStringList { "rk_MFPlusL3_ReadWithPlain", "rk_MFPlusL3_InitVal", "rk_MFPlusL3_Increment", "rk_MFPlusL3_ReadVal" }));
    ASSERT_EQ(card.AuthenL3Key(kPlusKey, 0x9000), 0);
    EXPECT_EQ(calls().first(), "rk_reset");
}

TEST_F(MfPlusCardTest, ReadingRightAfterOpeningCallsTheReadAlone)
{
    CMfPlusCard card;
    kelt_lab_trace_clear();
    std::array<unsigned char, 256> buffer {};
    EXPECT_NE(card.ReadWithPlain(0, 1, buffer.data()), 0) << "no activation, no session";
    EXPECT_EQ(calls(), QStringList { "rk_MFPlusL3_ReadWithPlain" });
}

TEST_F(MfPlusCardTest, AFailedActivationCallsNoOperation)
{
    ASSERT_EQ(kelt_lab_remove_card(kLabReader, "field", "mifare-plus-4k"), 0);
    CMfPlusCard card;
    kelt_lab_trace_clear();
    EXPECT_NE(card.AuthenSectorKey(1, 0, kPlusKey), 0);
    EXPECT_FALSE(calls().contains("rk_MFPlusL3_AuthenSectorKey"));
}

TEST_F(MfPlusCardTest, HexConversions)
{
    CMfPlusCard card;
    struct Case {
        QString text;
        int status; // 0: converted
        int bytesWritten;
    };
    const QString key = "000102030405060708090A0B0C0D0E0F";
    const Case cases[] = {
        { key, 0, 16 },
        { key + "A", 0, 16 }, // the odd character is dropped
        { "00G1", 1, 0 },
        { QString(4097, 'A'), -1, 0 },
    };
    for (const Case& c : cases) {
        std::array<unsigned char, 2100> bytes;
        bytes.fill(0xEE);
        const int status = card.MfpHexToBytes(c.text, bytes.data());
        EXPECT_EQ(status == 0 ? 0 : (status == -1 ? -1 : 1), c.status) << c.text.left(40).toStdString();
        EXPECT_EQ(bytes[c.bytesWritten], 0xEE) << "wrote past the text's pairs";
        if (c.bytesWritten > 0) {
            EXPECT_EQ(bytes[15], 0x0F);
        }
    }
    const unsigned char bytes[3] = { 0x0A, 0xB1, 0xFF };
    QString text = "unchanged";
    card.MfpBytesToHex(bytes, text, 3);
    EXPECT_EQ(text, "0AB1FF");
    std::array<unsigned char, 2049> many {};
    card.MfpBytesToHex(many.data(), text, 2049);
    EXPECT_EQ(text, "0AB1FF") << "more than 2048 bytes leave the text";
}

} // namespace
