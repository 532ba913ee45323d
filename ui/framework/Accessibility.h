// What assistive technology is told about the framework's controls beyond
// what Qt reports by itself.
#pragma once

namespace fw {

// Template radio buttons keep their groups exclusive through the control
// set, with Qt's own auto-exclusivity off, which makes Qt announce them as
// check boxes. This installs the framework's accessible interface for radio
// buttons: the radio-button role, checked state and press action. The control
// set calls it; calling it again does nothing.
void installAccessibleInterfaces();

} // namespace fw
