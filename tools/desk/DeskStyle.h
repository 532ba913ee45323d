// The desk's style: the platform's own, except that the icons of the tool
// bar's extension button are read only once that button is painted. Reading
// them at the bar's creation makes Qt open every image plugin it has (and the
// SVG module behind one of them) before the window is first shown, for a
// button that appears only when the bar is too narrow for its actions.
#pragma once

class QStyle;

namespace desk {

// Makes the application's style a proxy over the current one that defers
// those icons (nothing else changes). Idempotent.
void installDeskStyle();

// The proxy over base (owned by the proxy), for tests.
QStyle* makeDeskStyle(QStyle* base);

}  // namespace desk
