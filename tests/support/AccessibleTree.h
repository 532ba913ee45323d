// A window as a screen reader reads it, through Qt's accessibility
// interfaces: what it would announce wrongly or not at all.
#pragma once

#include <QStringList>

class QWidget;

namespace fwtest {

// One line per fault among the window's template controls (those named by
// their resource id): a radio button not announced as a radio button; a push
// button, check box or radio button without a name; a field without a name, or
// with the name of another field of the same window.
QStringList accessibilityFaults(QWidget* window);

} // namespace fwtest
