// The PC/SC backend: readers reached through pcscd (libpcsclite, called
// through pcsc_api.hpp). It drives contactless storage cards with the
// class-FF pseudo-APDUs that PC/SC contactless readers take
// (storage_card.hpp), memory cards in contact readers with those readers'
// class-FF memory card commands (memory_card.hpp, memory_card_link.hpp), and
// CPU cards with their own APDUs.
//
// Connections. A card connection is held exclusively, and only while the
// card keeps state that the program relies on between calls: a Mifare
// authentication, a contact card powered by the program, a memory card whose
// code was verified. Otherwise each call connects and lets go again, so
// other programs can use an idle reader and a card taken out and put back
// works at the next call; what the reader found when it activated a card
// (its UID) is kept across, and checked again when a call needs it.
//
// Readers. rk_init opens the next PC/SC reader, in the order pcscd lists
// them, that this process has not opened. Its field and contact slot are
// that PC/SC reader; SAM slot n is the reader of the same device n slots
// further on (pcscd names a device's slots "NAME dd ss", ss counting up).
#pragma once

#include <memory>

#include "../reader.hpp"

namespace kelt::backend::pcsc_reader {

class PcscBackend final : public Backend {
 public:
  static PcscBackend& instance();
  int open(int port, int baud, std::unique_ptr<Reader>& reader) override;
};

}  // namespace kelt::backend::pcsc_reader
