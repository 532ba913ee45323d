// Shared set-up of Corvid's tests: private lab and settings folders, Corvid's
// resources, the program started as at start-up, scripted message boxes and
// recorded modal runs, and helpers that work the frame and its views.
#pragma once

#include "corvid/CCorvidApp.h"
#include "corvid/CMainFrame.h"
#include "corvid/CMySplitter.h"
#include "corvid/CView.h"
#include "kelt/include/kelt_lab.h"
#include "tests/support/Harness.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Texts in failure messages as text, not as code units.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace corvidtest {

class CorvidTest : public ::testing::Test {
protected:
    CorvidTest();
    void SetUp() override;
    void TearDown() override;

    CMainFrame& frame() { return *m_app->mainFrame(); }
    // Runs a menu command as a click on its item would.
    void command(int id);

    // The form view in pane (0, 0) as View, or nullptr when another is shown.
    template <class View>
    View* form() const { return qobject_cast<View*>(m_app->mainFrame()->splitter()->GetPane(0, 0)); }
    CFormView* anyForm() const { return qobject_cast<CFormView*>(m_app->mainFrame()->splitter()->GetPane(0, 0)); }

    // The log pane's lines from the top (newest) down, and its selected row.
    QStringList log() const;
    int selectedLogRow() const;

    // Connects through the open-port dialog over USB (the default lab's reader).
    void connectUsb();
    // Adds a serial reader to the lab.
    void addSerialReader(int port, int rate);

    // Types a text into a control of the form (replacing its text, with real
    // key events so that the filters apply) and clicks a button of the form.
    void type(int id, const QString& text);
    void set(int id, const QString& text);
    void click(int id);

    // The lab trace lines since the test began.
    static QStringList trace();
    // The trace lines whose function name starts with prefix.
    static QStringList traceOf(const char* prefix);

    fwtest::ScriptedMessageBoxes boxes;
    fwtest::ModalRecorder modals;

private:
    std::unique_ptr<CCorvidApp> m_app;
};

} // namespace corvidtest
