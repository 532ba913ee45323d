// What the library keeps for an open handle: the reader the backend opened,
// and what the program selected and authenticated through it, which the C
// entry needs to check arguments and to tell the caller why a card refused.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "../backend/reader.hpp"

namespace kelt::api {

// A Mifare Classic sector the reader authenticated, as the reader remembers
// it: the card keeps its own state; this only lets the reader tell why the
// card refused something.
struct ClassicAuthentication {
  uint8_t sector = 0;
  bool transfer_buffer_filled = false;  // an increment, decrement or restore succeeded since
};

// ISO 14443 A activation as the reader remembers it between calls. Every
// request, halt and RF reset starts it afresh, as it does the card's state.
struct TypeAActivation {
  std::optional<uint8_t> cl1_sak;  // SAK of the card selected at cascade level 1
  std::optional<uint8_t> sak;      // final SAK of the selected card
  std::optional<ClassicAuthentication> classic;
};

// What the program chose for a contact slot: the parameters rk_setcpupara
// set (used from the next power-on) and whether it powered the card.
struct ContactSlotState {
  uint8_t protocol = 0;  // 0 T=0, 1 T=1
  uint8_t time_parameter = 0;
  bool powered = false;
};
inline constexpr size_t kContactSlotCount = 4;  // the contact slot and SAM1-3, as backend::ContactSlot

struct Session {
  Session(int handle_, std::unique_ptr<backend::Reader> reader_) : handle(handle_), reader(std::move(reader_)) {}

  const int handle;
  // Chosen when the handle was opened; the backend's for the handle's life.
  const std::unique_ptr<backend::Reader> reader;
  std::mutex mutex;  // one transaction at a time, as a real reader
  TypeAActivation type_a;
  std::optional<backend::ContactSlot> cpu_slot;  // chosen by rk_setcpu
  std::array<ContactSlotState, kContactSlotCount> contact_slots{};
};

class Sessions {
 public:
  static Sessions& instance();

  std::shared_ptr<Session> find(int handle);
  // A new handle > 0 for reader, never 32, never reused; -1 when they ran out.
  int open(std::unique_ptr<backend::Reader> reader);
  // false for a handle that is not open.
  bool close(int handle);

 private:
  std::mutex mutex_;
  std::map<int, std::shared_ptr<Session>> sessions_;
  int next_handle_ = 1;
};

}  // namespace kelt::api
