// The application's widget style: the platform's, with the pieces it would
// draw from image files (the menu and tool bars' extension icons, the group
// box frame) drawn in code, so that showing a window reads no image file and
// loads no image plugin.
#pragma once

namespace fw {

// Call once after the QApplication exists, before the first window is built.
void installApplicationStyle();

} // namespace fw
