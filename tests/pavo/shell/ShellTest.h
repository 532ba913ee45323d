// Shared set-up of the shell tests: a fresh lab per test, the shell's globals
// at their start values, scripted message boxes and recorded modal runs.
#pragma once

#include "ui/framework/Dialog.h"
#include "kelt/include/kelt_lab.h"
#include "pavo/shell/CMainFrame.h"
#include "tests/support/Harness.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace shelltest {

// Private folders for the lab, the data and the settings, made before main runs.
QString privateRoot();

class ShellTest : public ::testing::Test {
protected:
    // Resources first: fixtures of derived tests build dialogs as members.
    ShellTest();
    void SetUp() override;
    void TearDown() override;

    // A main frame created as at start-up (its status panes are written by the
    // dialogs under test).
    CMainFrame& frame();

    // Lab readers.
    int addUsbReader(const char* version);
    int addSerialReader(int port, int rate, const char* version);

    // Runs the open command with the port and rate list indexes chosen and OK
    // pressed; the select-reader dialog that follows is closed at once.
    void openPort(int portIndex, int baudIndex = 0);

    // The rows of the select-reader list: column 1 and column 2 texts.
    static QStringList rowsOf(QTreeWidget* list);

    // The lab trace lines recorded since the test began.
    static QStringList traceLines();

    fwtest::ScriptedMessageBoxes boxes;
    fwtest::ModalRecorder modals;

private:
    std::unique_ptr<CMainFrame> m_frame;
};

// Double-clicks a row of a tree or list widget with the mouse.
void doubleClickItem(QTreeWidget* tree, QTreeWidgetItem* item);

} // namespace shelltest
