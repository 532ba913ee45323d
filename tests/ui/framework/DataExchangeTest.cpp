// Data exchange: the framework's messages, where the focus goes on a failure,
// that the exchange stops there, and indexes, checks and radio groups.
#include "ui/framework/Dialog.h"
#include "tests/ui/framework/FrameworkTest.h"
#include "tests/support/Harness.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include <functional>

namespace fwtest {
namespace {

using namespace res;

// A form whose exchange each test writes.
class ExchangeDialog : public fw::Dialog {
public:
    explicit ExchangeDialog(std::function<void(fw::DataExchange&)> exchange)
        : fw::Dialog(kFormDialog)
        , m_exchange(std::move(exchange))
    {
    }

protected:
    void DoDataExchange(fw::DataExchange& exchange) override { m_exchange(exchange); }

private:
    std::function<void(fw::DataExchange&)> m_exchange;
};

class DataExchangeTest : public FrameworkTest {
protected:
    ScriptedMessageBoxes boxes;
};

TEST_F(DataExchangeTest, SavingValidatesWithTheFrameworkMessages)
{
    constexpr int kSentinel = -12345;
    enum Kind { Integer,
        Range,
        Unsigned,
        Text };
    struct Case {
        Kind kind;
        const char* input;
        const char* message; // nullptr: accepted
        long long value; // the member after an accepted save
    };
    const Case cases[] = {
        { Integer, "12", nullptr, 12 },
        { Integer, "  -7 ", nullptr, -7 },
        { Integer, "+3", nullptr, 3 },
        { Integer, "-2147483648", nullptr, -2147483648LL },
        { Integer, "", "Please enter an integer.", 0 },
        { Integer, "1.5", "Please enter an integer.", 0 },
        { Integer, "12a", "Please enter an integer.", 0 },
        { Integer, "- 3", "Please enter an integer.", 0 },
        { Integer, "2147483648", "Please enter an integer.", 0 },
        { Integer, "99999999999999999999", "Please enter an integer.", 0 },
        { Range, "99", nullptr, 99 },
        { Range, "0", "Please enter an integer between 1 and 99.", 0 },
        { Range, "100", "Please enter an integer between 1 and 99.", 0 },
        { Range, "abc", "Please enter an integer.", 0 },
        { Unsigned, "4294967295", nullptr, 4294967295LL },
        { Unsigned, "-1", "Please enter a positive integer.", 0 },
        { Unsigned, "4294967296", "Please enter a positive integer.", 0 },
        { Unsigned, "x", "Please enter a positive integer.", 0 },
        { Text, "abcd", nullptr, 0 },
        { Text, "abcde", "Enter no more than 4 characters.", 0 },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.input);
        int number = kSentinel;
        unsigned positive = 7;
        QString text = QStringLiteral("unchanged");
        ExchangeDialog dialog([&](fw::DataExchange& exchange) {
            switch (row.kind) {
            case Integer:
                exchange.integer(kName, number);
                break;
            case Range:
                exchange.integer(kName, number, 1, 99);
                break;
            case Unsigned:
                exchange.unsignedInteger(kName, positive);
                break;
            case Text:
                exchange.text(kName, text, 4);
                break;
            }
        });
        dialog.setItemText(kName, QString::fromUtf8(row.input));
        boxes.clear();
        const bool saved = dialog.UpdateData(true);

        if (!row.message) {
            EXPECT_TRUE(saved);
            EXPECT_TRUE(boxes.texts().isEmpty());
            if (row.kind == Unsigned) {
                EXPECT_EQ(positive, static_cast<unsigned>(row.value));
            } else if (row.kind == Text) {
                EXPECT_EQ(text, QString::fromUtf8(row.input));
            } else {
                EXPECT_EQ(number, row.value);
            }
            continue;
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(boxes.texts(), QStringList { QString::fromUtf8(row.message) });
        EXPECT_EQ(boxes.captions(), QStringList { QStringLiteral("TestTitle") });
        // A refused value never reaches the member.
        EXPECT_EQ(number, kSentinel);
        EXPECT_EQ(positive, 7u);
        EXPECT_EQ(text, QStringLiteral("unchanged"));
        // The control has the focus, its text selected for retyping.
        auto* edit = dialog.itemAs<QLineEdit>(kName);
        EXPECT_EQ(dialog.focusWidget(), edit);
        EXPECT_EQ(edit->selectedText(), edit->text());
    }
}

TEST_F(DataExchangeTest, TheFirstFailureStopsTheExchange)
{
    int count = 0;
    QString name = QStringLiteral("before");
    int colour = 5;
    bool reachedAfterFailure = false;
    ExchangeDialog dialog([&](fw::DataExchange& exchange) {
        exchange.integer(kCount, count);
        exchange.integer(kName, count); // skipped: the exchange has failed
        exchange.text(kName, name);
        exchange.comboIndex(kColour, colour);
        reachedAfterFailure = exchange.failed();
    });
    dialog.setItemText(kCount, QStringLiteral(""));
    dialog.setItemText(kName, QStringLiteral("also bad"));
    dialog.itemAs<QComboBox>(kColour)->setCurrentIndex(1);

    EXPECT_FALSE(dialog.UpdateData(true));
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Please enter an integer.") });
    EXPECT_EQ(name, QStringLiteral("before"));
    EXPECT_EQ(colour, 5);
    EXPECT_TRUE(reachedAfterFailure);
    EXPECT_EQ(dialog.focusWidget(), dialog.item(kCount));
}

TEST_F(DataExchangeTest, LoadingShowsMembersAndLimitsTheEdit)
{
    QString name = QStringLiteral("card");
    int count = -3;
    ExchangeDialog dialog([&](fw::DataExchange& exchange) {
        exchange.text(kName, name, 12);
        exchange.integer(kCount, count, -5, 5);
    });
    EXPECT_TRUE(dialog.UpdateData(false));
    EXPECT_EQ(dialog.itemText(kName), QStringLiteral("card"));
    EXPECT_EQ(dialog.itemAs<QLineEdit>(kName)->maxLength(), 12);
    EXPECT_EQ(dialog.itemText(kCount), QStringLiteral("-3"));
    EXPECT_TRUE(boxes.texts().isEmpty()); // loading validates nothing
}

TEST_F(DataExchangeTest, IndexesChecksAndRadiosRoundTrip)
{
    int colour = 2, key = 1, set = -1, beep = 1, row = 0;
    ExchangeDialog dialog([&](fw::DataExchange& exchange) {
        exchange.comboIndex(kColour, colour);
        exchange.radio(kKeyA, key);
        exchange.radio(kSet1, set);
        exchange.check(kBeep, beep);
        exchange.listIndex(kLog, row);
    });
    dialog.itemAs<QRadioButton>(kSet2)->setChecked(true);
    ASSERT_TRUE(dialog.UpdateData(false));
    EXPECT_EQ(dialog.itemAs<QComboBox>(kColour)->currentIndex(), 2);
    EXPECT_FALSE(dialog.itemAs<QRadioButton>(kKeyA)->isChecked());
    EXPECT_TRUE(dialog.itemAs<QRadioButton>(kKeyB)->isChecked());
    EXPECT_FALSE(dialog.itemAs<QRadioButton>(kSet2)->isChecked()); // -1 clears the group
    EXPECT_TRUE(dialog.itemAs<QCheckBox>(kBeep)->isChecked());
    EXPECT_EQ(dialog.itemAs<QListWidget>(kLog)->currentRow(), 0);

    dialog.show();
    click(dialog, kKeyA);
    click(dialog, kSet2);
    click(dialog, kBeep);
    dialog.itemAs<QComboBox>(kColour)->setCurrentIndex(0);
    dialog.itemAs<QListWidget>(kLog)->setCurrentRow(1);
    ASSERT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(colour, 0);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(set, 1);
    EXPECT_EQ(beep, 0);
    EXPECT_EQ(row, 1);
}

TEST_F(DataExchangeTest, DialogSpecificFailureActsAsTheFrameworkOnes)
{
    int count = 0;
    ExchangeDialog dialog([&](fw::DataExchange& exchange) {
        if (exchange.saving()) exchange.fail(kColour, QStringLiteral("Pick a colour"));
        exchange.integer(kCount, count);
    });
    dialog.setItemText(kCount, QStringLiteral("x"));
    EXPECT_FALSE(dialog.UpdateData(true));
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Pick a colour") });
    EXPECT_EQ(dialog.focusWidget(), dialog.item(kColour));
}

} // namespace
} // namespace fwtest
