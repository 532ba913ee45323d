// The lab's reader: the first backend. It plays a reader of the virtual lab
// (kelt/lab/) and turns each operation into the frames its cards take.
//
// A lab reader is bound to the lab folder this process had open when the
// reader was opened: once the process follows another folder (KELT_LAB
// changed, or the folder was deleted and made anew) or resets the lab, every
// reader opened before is gone for it (KELT_E_BAD_HANDLE; the call that
// finds the folder changed says KELT_E_LAB_REPLACED), as a reader unplugged
// is (KELT_E_READER_NOT_ANSWERING).
#pragma once

#include <memory>

#include "../../lab/card.hpp"
#include "../../lab/lab.hpp"
#include "../reader.hpp"

namespace kelt::backend::lab_reader {

class LabBackend final : public Backend {
 public:
  static LabBackend& instance();
  int open(int port, int baud, std::unique_ptr<Reader>& reader) override;
};

// The lab reader reader_id itself, whatever it is attached to, for a
// program that serves one reader's cards (kelt-vpcd). KELT_E_NO_READER when
// there is no such reader plugged in and free in this process.
int open_reader_by_id(int reader_id, std::unique_ptr<Reader>& reader);

// The card at a place as the lab holds it now: its card file id (0 for an
// empty place) and family. In the field, the first Type A card, else the
// first Type B card. None while the reader is unplugged, as a pulled reader
// takes its cards with it. Touches no card.
struct CardAtPlace {
  uint64_t id = 0;
  const lab::CardFamily* family = nullptr;
};
int card_at_place(int reader_id, lab::Slot slot, CardAtPlace& card);

// Binds this process to the lab folder of the environment and, with load,
// brings the lab up to date; the readers of a folder left behind are gone.
// Caller holds the lab's mutex.
int bind_lab(lab::Lab& lab, bool load = true);
// Every lab reader opened so far is gone (the lab was reset).
// replaced: their lab was replaced or reset by another process, which each
// reader then says once (KELT_E_LAB_REPLACED).
void retire_readers(bool replaced = false);

// kelt_lab_remove_card_after: the card in slot of the reader leaves the lab
// after that many more calls on the reader, counted in this process.
void remove_card_after(int reader_id, lab::Slot slot, int calls);
void clear_card_removals();

}  // namespace kelt::backend::lab_reader
