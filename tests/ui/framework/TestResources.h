// A small resource set of dialogs, pages, strings and frame resources for the
// framework's own tests.
#pragma once

#include "ui/framework/Resources.h"

namespace fwtest::res {

// Dialog 100: the controls of every kind a form needs.
inline constexpr int kFormDialog = 100;
inline constexpr int kName = 1001; // edit after the label "&Name:"
inline constexpr int kCount = 1002; // digits-only edit after "Count:"
inline constexpr int kColour = 1003; // drop list red, green, blue
inline constexpr int kKeyA = 1004; // first radio group: KeyA, KeyB
inline constexpr int kKeyB = 1005;
inline constexpr int kSet1 = 1006; // second radio group: Set 1, Set 2
inline constexpr int kSet2 = 1007;
inline constexpr int kBeep = 1008; // auto check box
inline constexpr int kSecret = 1009; // hidden, disabled edit
inline constexpr int kStatus = 1010; // label "status"
inline constexpr int kApply = 1011; // push button
inline constexpr int kManual = 1012; // check box with ManualCheck
inline constexpr int kLog = 1013; // list box
inline constexpr int kGroupFrame = 1014;

// Dialog 101: no default button, no control 1: an edit, "Go", "Exit" (2)
// and two multi-line edits.
inline constexpr int kPlainDialog = 101;
inline constexpr int kGo = 1020;
inline constexpr int kNotes = 1021; // multi-line edit: Enter is the dialog's
inline constexpr int kLines = 1022; // multi-line edit that wants Return
inline constexpr int kUpper = 1023; // upper-case edit
inline constexpr int kUpperLines = 1024; // multi-line upper-case edit that wants Return

// Dialog 102: a child pane with a tree.
inline constexpr int kChildPane = 102;
inline constexpr int kTree = 1050;

// Pages "First", "Second", "Third", each with edit 1001.
inline constexpr int kPageFirst = 110;
inline constexpr int kPageSecond = 111;
inline constexpr int kPageThird = 112;
// A dialog holding a sheet: only button 2.
inline constexpr int kSheetHost = 113;
inline constexpr int kNamesDialog = 114;

// Strings and commands.
inline constexpr int kOpenPort = 32771; // menu and toolbar
inline constexpr int kClosePort = 32772; // menu only
inline constexpr int kDeviceDialog = 32776; // toolbar only
inline constexpr int kExit = 32775; // menu, after a separator, no string
inline constexpr int kMainFrame = 128; // menu, toolbar, accelerators

const fw::ResourceSet& resources();

} // namespace fwtest::res
