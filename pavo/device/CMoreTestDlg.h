// "More Test": a property sheet holding the common function test page and
// the device functions test page, the latter in front.
#pragma once

#include "pavo/device/ComFuncTest.h"
#include "pavo/device/DevFunTestPage.h"
#include "ui/framework/Dialog.h"
#include "ui/framework/PropertySheet.h"

class CMoreTestDlg : public fw::Dialog {
    Q_OBJECT
public:
    explicit CMoreTestDlg(QWidget* parent = nullptr);

    fw::PropertySheet& sheet() { return m_sheet; }
    ComFuncTest& comFuncTest() { return m_comFuncTest; }
    DevFunTestPage& devFunTestPage() { return m_devFunTestPage; }

protected:
    bool OnInitDialog() override;

private:
    ComFuncTest m_comFuncTest;
    DevFunTestPage m_devFunTestPage;
    // Declared last so that it goes first and hands the pages back.
    fw::PropertySheet m_sheet { QString() };
};
