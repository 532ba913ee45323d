// The few pcsc-lite functions the PC/SC backend calls, behind one table, so
// that the backend's logic (connections, status words, statuses) can be
// tested over a PC/SC layer that answers as a test likes. The library uses
// pcsc-lite's own functions unless a test installs its table.
#pragma once

#include <winscard.h>

namespace kelt::backend::pcsc_reader {

struct PcscApi {
  decltype(&::SCardEstablishContext) establish_context;
  decltype(&::SCardReleaseContext) release_context;
  decltype(&::SCardIsValidContext) is_valid_context;
  decltype(&::SCardListReaders) list_readers;
  decltype(&::SCardConnect) connect;
  decltype(&::SCardReconnect) reconnect;
  decltype(&::SCardDisconnect) disconnect;
  decltype(&::SCardStatus) status;
  decltype(&::SCardTransmit) transmit;
};

// The table in use: pcsc-lite's, or the one a test installed.
const PcscApi& pcsc_api();
// Installs another table (a test's fake PC/SC layer); nullptr brings
// pcsc-lite back. Readers opened before keep calling whichever table is
// installed at each call.
void install_pcsc_api(const PcscApi* api);

}  // namespace kelt::backend::pcsc_reader
