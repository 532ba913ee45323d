// A request to end the program from outside (SIGTERM from a session manager or
// a service, SIGINT from a terminal, SIGHUP when the terminal goes) ends the
// event loop as the exit command would, so the program's own shutdown runs.
#pragma once

namespace fw {

// Call once, after the QApplication exists and before its event loop runs.
// False when the signals could not be taken over (the defaults stay).
bool quitOnTerminationSignals();

} // namespace fw
