// The capture of the lab's air: with KELT_CAPTURE=FILE in the environment,
// every frame between a lab reader and the cards of its field, and every
// time the reader switches its field off or on, goes to FILE as a pcapng
// record that Wireshark dissects.
//
//   - One section, one interface per reader and air: ISO 14443 (A and B) as
//     link type 264 (LINKTYPE_ISO_14443: a 4-byte pseudo-header of version
//     0, the event, the length big endian, then the frame with its CRC as on
//     air), ISO 15693 and 125 kHz as link type 147 (LINKTYPE_USER0, the
//     frame alone, its direction in the record's flags): Wireshark has no
//     dissector for those.
//   - The events of link type 264: 0xFE reader to card, 0xFF card to
//     reader, 0xFD field off, 0xFC field on.
//   - Time stamps in nanoseconds of the host's coarse clock, made strictly
//     increasing so that they order the frames.
//   - What a frame cannot say in bytes goes in its comment: the valid bits
//     of a partial last byte, the bits an anticollision answer leaves out at
//     its start, a collision and where it is, that bytes were masked. The
//     frames of a Mifare Classic session after its authentication, which
//     are the plaintext the models see (the lab's authentication has no
//     cipher), go on a second interface of the reader that says so.
//   - Keys never show: a frame that carries a key (the lab's Mifare
//     authentication sends the key itself), and during a library call whose
//     trace masks an argument every frame to the card, has its bytes past
//     the ones the caller marks visible written as 2A ('*'), with the CRC
//     made anew over them so that the dissector reads the frame.
//
// The file is opened at the first frame with O_CREAT|O_EXCL|O_NOFOLLOW at
// mode 0600 (it holds card data): an existing file or a link is never
// written into; the process then captures nothing and says so once on
// stderr. Each record goes into the file as it happens (through a shared
// mapping, so a record costs a copy and is in the page cache at once): a
// process killed mid-run leaves a file that reads up to its last whole
// record (a block of a local-use type, which readers skip, fills the rest);
// one that ends normally cuts the file there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kelt::lab::capture {

enum class Air : uint8_t { Iso14443, Iso15693, Lf125k };
// Which CRC a masked frame gets anew, when it ends in one.
enum class Crc : uint8_t { None, A, B };

inline constexpr size_t kAllVisible = SIZE_MAX;

struct Frame {
  int reader_id = 0;
  Air air = Air::Iso14443;
  bool to_card = true;
  std::span<const uint8_t> bytes;
  uint8_t last_bits = 8;  // valid bits of the last byte
  uint8_t first_bit = 0;  // bits of the first byte the sender left out
  std::optional<size_t> collision;  // bit of the answer where cards differed first
  // Masking: bytes from `visible` on (before the CRC) are key material when
  // the frame is secret, or goes to the card during a masked call.
  size_t visible = kAllVisible;
  bool secret = false;
  Crc crc = Crc::None;
  bool plaintext = false;  // a Mifare Classic frame after authentication
  // What the reader knows a frame to be where Wireshark does not ("Slot-MARKER, slot ", 3).
  std::string_view note;
  std::optional<size_t> note_number;
};

// Whether KELT_CAPTURE names a file; the file itself is opened at the first
// record. Cheap: callers ask before they build a record.
bool wanted() noexcept;
void frame(const Frame& frame) noexcept;
void field(int reader_id, bool on) noexcept;

// The library call running on this thread has key material among its
// arguments: frames it sends to cards are masked. command_bytes: how much
// of an ISO 14443-4 block's information field is the command and stays in
// clear (an APDU's CLA INS P1 P2 Lc; a card's native command and its block
// number; unless given, the enclosing scope's). Scopes nest: masking stays
// on once an outer scope turned it on.
inline constexpr size_t kApduHeaderAndLc = 5;
class MaskedCall {
 public:
  explicit MaskedCall(bool masked, std::optional<size_t> command_bytes = std::nullopt) noexcept;
  ~MaskedCall();
  MaskedCall(const MaskedCall&) = delete;
  MaskedCall& operator=(const MaskedCall&) = delete;

 private:
  bool active_;  // only while a capture is wanted: the call pays nothing otherwise
  bool before_ = false;
  size_t command_bytes_before_ = kApduHeaderAndLc;
};
// The command_bytes of the innermost scope.
size_t masked_command_bytes() noexcept;

// The bytes a frame is written with, masked as above; in_masked_call: sent
// during a MaskedCall that masks.
size_t masked_bytes(const Frame& frame, bool in_masked_call, std::span<uint8_t> out) noexcept;

}  // namespace kelt::lab::capture
