// What the reader keeps for an open handle. The API layer plays the reader:
// one Session per reader opened in this process.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "../lab/card.hpp"
#include "../lab/iso14443_4.hpp"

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

// ISO 14443-4 with a card in the field, from RATS (Type A) or ATTRIB (Type
// B) until DESELECT. A card that was reset since simply stops answering.
struct BlockSession {
  lab::FieldProtocol protocol = lab::FieldProtocol::Iso14443A;
  iso14443_4::ReaderState blocks;
};

// What the reader keeps for a contact slot: the parameters rk_setcpupara set
// and whether it powered the card.
struct ContactSlot {
  uint8_t protocol = 0;  // 0 T=0, 1 T=1
  uint8_t time_parameter = 0;
  bool powered = false;
};
inline constexpr size_t kContactSlots = 4;  // the contact slot and SAM1-3

struct Session {
  Session(int handle_, int reader_id_, uint32_t connection_)
      : handle(handle_), reader_id(reader_id_), connection(connection_) {}

  const int handle;
  const int reader_id;
  const uint32_t connection;  // of the lab reader when it was opened
  std::mutex mutex;           // one transaction at a time, as a real reader
  lab::FieldProtocol protocol = lab::FieldProtocol::Iso14443A;
  TypeAActivation type_a;
  std::optional<BlockSession> iso14443_4;
  uint8_t type_b_frame_size_code = 0;  // of the last ATQB: the card's frame size for ISO 14443-4
  bool type_b_speaks_iso14443_4 = false;
  std::optional<lab::Slot> cpu_slot;   // chosen by rk_setcpu
  std::array<ContactSlot, kContactSlots> contact_slots{};
  // The Mifare key sets live in the lab (Lab::reader_keys): they outlast the
  // handle and the process, as in a reader's EEPROM.
  // The selected contact slot and the reader's own memories come here.
};

class Sessions {
 public:
  static Sessions& instance();

  std::shared_ptr<Session> find(int handle);
  // Whether the reader (in that connection) is open in this process.
  bool is_open(int reader_id, uint32_t connection);
  // A new handle > 0, never 32, never reused; -1 when they ran out.
  int open(int reader_id, uint32_t connection);
  // false for a handle that is not open.
  bool close(int handle);
  void close_all();

 private:
  std::mutex mutex_;
  std::map<int, std::shared_ptr<Session>> sessions_;
  int next_handle_ = 1;
};

}  // namespace kelt::api
