// Shared set-up of the tests of the Mifare One sheet and its pages: the lab's
// USB reader opened as a user opens it, the Mifare state at its start values,
// the sheet shown, and the pages worked through their controls.
#pragma once

#include "tests/pavo/mifare/LabCard.h"
#include "tests/pavo/shell/ShellTest.h"

#include "kelt/include/kelt.h"
#include "pavo/mifare/AuthenPageDlg.h"
#include "pavo/mifare/CMifareOneDlg.h"
#include "pavo/mifare/MifareShared.h"
#include "pavo/res/ids_mifare.h"
#include "pavo/shell/Globals.h"
#include "pavo/shell/KeyFile.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include <cstdlib>

#include <memory>

namespace mifaretest {

class MifareSheetTest : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        g_nTagType = 0;
        g_nKeyMode = 0;
        g_bSectorVerified = false;
        g_nVerifiedSector = 0;
        openPort(0);
        ASSERT_GT(g_nReaderHandle, 0);
        boxes.clear();
        kelt_lab_trace_clear();
    }

    void TearDown() override
    {
        m_dialog.reset();
        QSettings(QString::fromLatin1(pavo::kSettingsOrganisation), QString::fromLatin1(pavo::kSettingsApplication))
            .remove(QStringLiteral("Presets"));
        ShellTest::TearDown();
    }

    // Replaces the Type A card in the field (nullptr: leaves the field empty).
    static void putInField(const char* family, const char* uid = "04A1B2C3")
    {
        kelt_lab_remove_card(kLabReader, "field", nullptr);
        if (family) {
            ASSERT_EQ(kelt_lab_insert_card(kLabReader, "field", family, uid), 0) << kelt_lab_last_error();
        }
    }

    // Stores the lab's key in all 16 slots of a key mode, as Load key would.
    static void loadLabKey(unsigned char keyMode)
    {
        ASSERT_NO_FATAL_FAILURE(mifaretest::loadLabKey(g_nReaderHandle, keyMode));
        kelt_lab_trace_clear();
    }

    // The dialog as the tree opens it, shown (pages initialise when shown).
    // The calls and messages of its opening are not the test's.
    CMifareOneDlg& openSheet(int startValue)
    {
        m_dialog.reset();
        m_dialog = std::make_unique<CMifareOneDlg>(startValue);
        m_dialog->ensureInitialised();
        m_dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get()));
        boxes.clear();
        kelt_lab_trace_clear();
        return *m_dialog;
    }

    // Makes the page of class Page active, as a click on its tab; opens the
    // sheet on it when none is open.
    template <class Page>
    Page& showPage()
    {
        if (!m_dialog) openSheet(-1);
        fw::PropertySheet& sheet = m_dialog->sheet();
        for (int i = 0; i < sheet.GetPageCount(); ++i) {
            if (auto* page = qobject_cast<Page*>(sheet.GetPage(i))) {
                sheet.tabs()->setCurrentIndex(i);
                EXPECT_EQ(sheet.GetActiveIndex(), i);
                return *page;
            }
        }
        ADD_FAILURE() << "no such page";
        std::abort();
    }

    // Types the sector into the Verify Key page and presses Verify.
    void verifySector(int sector)
    {
        auto& page = showPage<AuthenPageDlg>();
        fwtest::typeReplacing(page.item(pavo::ids::IDC_SECTOR), QString::number(sector));
        fwtest::click(page, pavo::ids::IDC_VERIFY);
    }

    // Trace lines of one function since the trace was last cleared.
    static QStringList callsOf(const char* function)
    {
        return traceLines().filter(QRegularExpression(QStringLiteral("^%1\\(").arg(QLatin1String(function))));
    }

    std::unique_ptr<CMifareOneDlg> m_dialog;
};

} // namespace mifaretest
