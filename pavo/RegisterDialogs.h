// Registration of every dialog reached by class name (operation table, device
// command). Each area adds one line to registerPavoDialogs().
#pragma once

namespace pavo {

void registerPavoDialogs();

} // namespace pavo
