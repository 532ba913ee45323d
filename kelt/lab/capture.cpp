#include "capture.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "iso14443a.hpp"
#include "iso14443b.hpp"

namespace kelt::lab::capture {
namespace {

// pcapng block types and options (pcapng, draft-ietf-opsawg-pcapng).
constexpr uint32_t kSectionHeader = 0x0A0D0D0A;
constexpr uint32_t kByteOrderMagic = 0x1A2B3C4D;
constexpr uint32_t kInterfaceDescription = 0x00000001;
constexpr uint32_t kEnhancedPacket = 0x00000006;
constexpr uint16_t kOptEnd = 0;
constexpr uint16_t kOptComment = 1;
constexpr uint16_t kOptIfName = 2;
constexpr uint16_t kOptIfTsresol = 9;
constexpr uint8_t kNanoseconds = 9;  // if_tsresol: 10^-9 s
constexpr uint16_t kOptEpbFlags = 2;
constexpr uint32_t kEpbInbound = 1;   // card to reader
constexpr uint32_t kEpbOutbound = 2;  // reader to card
constexpr uint16_t kLinkTypeIso14443 = 264;
constexpr uint16_t kLinkTypeUser0 = 147;

// The pseudo-header of link type 264.
constexpr uint8_t kPseudoHeaderVersion = 0;
constexpr uint8_t kEventCardToReader = 0xFF;
constexpr uint8_t kEventReaderToCard = 0xFE;
constexpr uint8_t kEventFieldOff = 0xFD;
constexpr uint8_t kEventFieldOn = 0xFC;
constexpr size_t kPseudoHeaderSize = 4;

constexpr uint8_t kMaskByte = 0x2A;  // '*', as the trace shows keys
constexpr size_t kLongestFrame = 512;
constexpr size_t kLongestBlock = 1024;  // a frame of kLongestFrame, its header and comment

thread_local bool t_masked_call = false;
thread_local size_t t_command_bytes = kApduHeaderAndLc;

// A block being built, bounded: what does not fit is cut off, and a cut
// block is never written.
class Block {
 public:
  void u8(uint8_t v) { put(&v, 1); }
  void u16(uint16_t v) { put(&v, sizeof v); }
  void u32(uint32_t v) { put(&v, sizeof v); }
  void bytes(std::span<const uint8_t> b) { put(b.data(), b.size()); }
  void pad() {
    while (size_ % 4 != 0) u8(0);
  }
  void option(uint16_t code, std::string_view text) {
    if (text.empty()) return;
    u16(code);
    u16(static_cast<uint16_t>(text.size()));
    put(text.data(), text.size());
    pad();
  }
  void option32(uint16_t code, uint32_t value) {
    u16(code);
    u16(sizeof value);
    u32(value);
  }
  // Type and a length field, filled in by finish().
  void begin(uint32_t type) {
    u32(type);
    u32(0);
  }
  std::span<const uint8_t> finish() {
    const uint32_t total = static_cast<uint32_t>(size_ + sizeof(uint32_t));
    u32(total);
    if (overflow_) return {};
    std::memcpy(data_.data() + sizeof(uint32_t), &total, sizeof total);
    return {data_.data(), size_};
  }
  size_t size() const { return size_; }

 private:
  void put(const void* from, size_t n) {
    if (n == 0) return;  // an empty span may have no data at all
    if (n > data_.size() - size_) {
      overflow_ = true;
      return;
    }
    std::memcpy(data_.data() + size_, from, n);
    size_ += n;
  }
  std::array<uint8_t, kLongestBlock> data_;  // the first size_ are set
  size_t size_ = 0;
  bool overflow_ = false;
};

struct Interface {
  int reader_id;
  Air air;
  bool plaintext;  // the frames of a Mifare Classic session, apart
};

// The file is written through a shared mapping of a window at its end: a
// record costs a copy, not a system call, and what is copied is in the
// kernel's page cache at once, so it outlives the process however that
// ends. The file is grown a window at a time and cut to its records when
// the process ends normally; a process killed leaves a filler block after
// its last record, which readers skip.
constexpr size_t kWindow = size_t{1} << 20;  // bytes mapped at a time

struct State;
State& state();

struct State {
  State() {
    const char* name = std::getenv("KELT_CAPTURE");
    if (name != nullptr && *name != '\0') path = name;
    if (path.empty()) return;
    // A child of fork shares the mapping but not the count of bytes used: it
    // captures nothing and leaves the file to its parent.
    ::pthread_atfork(nullptr, nullptr, [] { state().in_child = true; });
    // The file is cut where static objects are destroyed, but the state
    // itself never is: a reader that another static's destructor closes
    // later finds a capture that has ended (its field's switching off goes
    // unrecorded), not a destroyed object.
    std::atexit([] { state().close(); });
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  void close() {
    const std::lock_guard lock(mutex);
    ended = true;
    if (file < 0 || in_child) return;
    unmap();
    [[maybe_unused]] const int cut = ::ftruncate(file, static_cast<off_t>(used));
    ::close(file);
    file = -1;
  }

  void unmap() {
    if (window != nullptr) ::munmap(window, kWindow);
    window = nullptr;
  }

  std::mutex mutex;
  std::string path;
  int file = -1;
  std::atomic<bool> failed{false};  // read without the mutex by wanted()
  std::atomic<bool> in_child{false};
  std::atomic<bool> ended{false};  // the process is exiting
  std::vector<Interface> interfaces;
  size_t last_interface = 0;  // the one the last record went to: most records follow it
  uint64_t last_stamp = 0;
  uint8_t* window = nullptr;  // kWindow bytes of the file from window_at
  size_t window_at = 0;
  size_t size = 0;  // of the file: its records, then zeros to the window's end
  size_t used = 0;  // bytes of records in the file
};

State& state() {
  // Built in place and never destroyed (see State()).
  alignas(State) static std::byte storage[sizeof(State)];
  static State* const s = new (storage) State;
  return *s;
}

// Puts a whole block at the end of the file, mapping the next window when
// this one is full. A failure (a full disk) ends the capture, never the call.
// What follows the last record up to the window's end is one block of a
// local-use type, which readers skip: the file of a process killed before it
// could cut it reads to its last record without complaint.
constexpr uint32_t kFillerBlock = 0x80000F11;  // the high bit: local use
constexpr size_t kFillerHeader = 2 * sizeof(uint32_t);

void put_filler_locked(State& s) {
  const size_t end = s.window_at + kWindow;
  const auto length = static_cast<uint32_t>(end - s.used);
  std::memcpy(s.window + (s.used - s.window_at), &kFillerBlock, sizeof kFillerBlock);
  std::memcpy(s.window + (s.used - s.window_at) + sizeof kFillerBlock, &length, sizeof length);
  std::memcpy(s.window + kWindow - sizeof length, &length, sizeof length);
}

// Zeros from the file's end to end; false (errno set) when the disk is full.
bool grow_locked(State& s, size_t end) {
  // Never written, and not const, so that it takes no room in the library's
  // file (its pages are the kernel's one zero page).
  static std::array<uint8_t, 256 * 1024> zeros{};
  while (s.size < end) {
    const size_t n = std::min(zeros.size(), end - s.size);
    const ssize_t wrote = ::pwrite(s.file, zeros.data(), n, static_cast<off_t>(s.size));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      if (wrote == 0) errno = ENOSPC;
      return false;
    }
    s.size += static_cast<size_t>(wrote);
  }
  return true;
}

// Room for a block of size bytes, and the filler after it, at the end of
// the file (mapping the next window when this one is full): where to write
// it, or nullptr when the capture ends (a full disk), never the call.
uint8_t* reserve_locked(State& s, size_t size) {
  constexpr size_t kFiller = kFillerHeader + sizeof(uint32_t);
  if (size + kFiller > kWindow) return nullptr;
  if (s.window == nullptr || s.used + size + kFiller > s.window_at + kWindow) {
    s.unmap();
    const size_t at = s.used - s.used % static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    // Where the last window's filler ends: the file is cut back there when
    // the next cannot be had, so that a killed process still leaves a file
    // that reads to its end.
    const size_t filled = s.size;
    const auto give_up = [&](const char* what) -> uint8_t* {
      const int error = errno;
      if (::ftruncate(s.file, static_cast<off_t>(filled)) == 0) s.size = filled;
      s.failed = true;
      std::fprintf(stderr, "kelt: KELT_CAPTURE: cannot %s %s: %s; the capture ends here\n", what, s.path.c_str(),
                   std::strerror(error));
      return nullptr;
    };
    // The new window's part past the file's end is written as zeros rather
    // than left a hole by ftruncate: the file system then takes the window
    // in large pages with their blocks reserved, instead of one fault, one
    // read of a hole and one block reservation for each page the records
    // reach; and a full disk says so here, not as a SIGBUS in a copy.
    if (!grow_locked(s, at + kWindow)) return give_up("grow");
    void* mapped = ::mmap(nullptr, kWindow, PROT_READ | PROT_WRITE, MAP_SHARED, s.file, static_cast<off_t>(at));
    if (mapped == MAP_FAILED) return give_up("write");
    s.window = static_cast<uint8_t*>(mapped);
    s.window_at = at;
  }
  return s.window + (s.used - s.window_at);
}

void commit_locked(State& s, size_t size) {
  s.used += size;
  put_filler_locked(s);
}

bool append_locked(State& s, std::span<const uint8_t> bytes) {
  uint8_t* at = reserve_locked(s, bytes.size());
  if (at == nullptr) return false;
  std::memcpy(at, bytes.data(), bytes.size());
  commit_locked(s, bytes.size());
  return true;
}

// Caller holds the mutex.
bool open_locked(State& s) {
  if (s.failed || s.in_child || s.ended) return false;
  if (s.file >= 0) return true;
  if (s.path.empty()) return false;
  s.file = ::open(s.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (s.file < 0) {
    s.failed = true;
    std::fprintf(stderr, "kelt: KELT_CAPTURE: cannot create %s: %s; this process captures nothing\n", s.path.c_str(),
                 std::strerror(errno));
    return false;
  }
  Block shb;
  shb.begin(kSectionHeader);
  shb.u32(kByteOrderMagic);
  shb.u16(1);  // version 1.0
  shb.u16(0);
  shb.u32(0xFFFFFFFF);  // section length unknown: written as it goes
  shb.u32(0xFFFFFFFF);
  shb.option(kOptComment, "the virtual lab's air, written by libkelt");
  shb.u16(kOptEnd);
  shb.u16(0);
  return append_locked(s, shb.finish());
}

std::string_view air_name(Air air) {
  switch (air) {
    case Air::Iso14443:
      return "ISO 14443";
    case Air::Iso15693:
      return "ISO 15693";
    case Air::Lf125k:
      break;
  }
  return "125 kHz";
}

// A reader's air first seen: its interface described in the file. Apart
// from the lookup, whose every call would otherwise set up this one's
// block on the stack.
[[gnu::noinline]] std::optional<uint32_t> new_interface_locked(State& s, int reader_id, Air air, bool plaintext) {
  Block idb;
  idb.begin(kInterfaceDescription);
  idb.u16(air == Air::Iso14443 ? kLinkTypeIso14443 : kLinkTypeUser0);
  idb.u16(0);
  idb.u32(0);  // no snap length
  std::string name = "lab reader " + std::to_string(reader_id) + " field, " + std::string(air_name(air));
  if (plaintext) name += ", Mifare Classic plaintext (the lab's authentication has no cipher)";
  idb.option(kOptIfName, name);
  idb.u16(kOptIfTsresol);
  idb.u16(1);
  idb.u8(kNanoseconds);
  idb.pad();
  idb.u16(kOptEnd);
  idb.u16(0);
  if (!append_locked(s, idb.finish())) return std::nullopt;
  s.interfaces.push_back({reader_id, air, plaintext});
  s.last_interface = s.interfaces.size() - 1;
  return static_cast<uint32_t>(s.last_interface);
}

// The interface of a reader's air, described in the file at its first use.
// Caller holds the mutex and has the file open.
std::optional<uint32_t> interface_locked(State& s, int reader_id, Air air, bool plaintext) {
  const auto is = [&](const Interface& known) {
    return known.reader_id == reader_id && known.air == air && known.plaintext == plaintext;
  };
  if (s.last_interface < s.interfaces.size() && is(s.interfaces[s.last_interface]))
    return static_cast<uint32_t>(s.last_interface);
  for (size_t i = 0; i < s.interfaces.size(); ++i) {
    if (is(s.interfaces[i])) {
      s.last_interface = i;
      return static_cast<uint32_t>(i);
    }
  }
  return new_interface_locked(s, reader_id, air, plaintext);
}

// Nanoseconds of the host's coarse clock (a few milliseconds fine, and a
// fraction of the precise clock's cost at every frame), never the same
// twice, never going back: frames within one tick are a nanosecond apart.
uint64_t stamp_locked(State& s) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  const uint64_t ns = static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
  s.last_stamp = std::max(ns, s.last_stamp + 1);
  return s.last_stamp;
}

// The packet is head then body: a frame's bytes are copied once, from where
// the reader has them into the file.
void write_packet_locked(State& s, int reader_id, Air air, bool plaintext, std::span<const uint8_t> head,
                         std::span<const uint8_t> body, uint32_t flags, std::string_view comment) {
  const auto id = interface_locked(s, reader_id, air, plaintext);
  if (!id) return;
  const uint64_t stamp = stamp_locked(s);
  // The block is written in place in the file's window, its size known first.
  constexpr auto words = [](size_t n) { return (n + 3) / 4 * 4; };
  constexpr size_t kHeader = 7 * sizeof(uint32_t);  // type, length, interface, stamp (2), lengths (2)
  const bool options = flags != 0 || !comment.empty();  // most frames have none
  const size_t packet = head.size() + body.size();
  const size_t total = kHeader + words(packet) + (flags != 0 ? 8 : 0) +
                       (comment.empty() ? 0 : 4 + words(comment.size())) + (options ? 4 : 0) + sizeof(uint32_t);
  uint8_t* out = reserve_locked(s, total);
  if (out == nullptr) return;
  size_t at = 0;
  const auto put = [&](const void* from, size_t n) {
    if (n != 0) std::memcpy(out + at, from, n);
    at += n;
  };
  const auto u16 = [&](uint16_t v) { put(&v, sizeof v); };
  const auto u32 = [&](uint32_t v) { put(&v, sizeof v); };
  const auto pad = [&] {
    while (at % 4 != 0) out[at++] = 0;
  };
  u32(kEnhancedPacket);
  u32(static_cast<uint32_t>(total));
  u32(*id);
  u32(static_cast<uint32_t>(stamp >> 32));
  u32(static_cast<uint32_t>(stamp));
  u32(static_cast<uint32_t>(packet));
  u32(static_cast<uint32_t>(packet));
  put(head.data(), head.size());
  put(body.data(), body.size());
  pad();
  if (flags != 0) {
    u16(kOptEpbFlags);
    u16(sizeof(uint32_t));
    u32(flags);
  }
  if (!comment.empty()) {
    u16(kOptComment);
    u16(static_cast<uint16_t>(comment.size()));
    put(comment.data(), comment.size());
    pad();
  }
  if (options) {
    u16(kOptEnd);
    u16(0);
  }
  u32(static_cast<uint32_t>(total));
  commit_locked(s, total);
}

// A record's comment, built without allocating (most frames have none).
class Comment {
 public:
  void add(std::string_view lead, std::optional<size_t> number = std::nullopt, std::string_view tail = {}) {
    if (size_ != 0) put("; ");
    put(lead);
    if (number) {
      char digits[24];
      const auto end = std::to_chars(digits, digits + sizeof digits, *number).ptr;
      put(std::string_view(digits, static_cast<size_t>(end - digits)));
    }
    put(tail);
  }
  std::string_view text() const { return {text_.data(), size_}; }

 private:
  void put(std::string_view part) {
    const size_t n = std::min(part.size(), text_.size() - size_);
    if (n == 0) return;
    std::memcpy(text_.data() + size_, part.data(), n);
    size_ += n;
  }
  std::array<char, 256> text_;  // the first size_ are set
  size_t size_ = 0;
};

Comment comment_of(const Frame& f, bool masked) {
  Comment c;
  const bool short_frame = f.bytes.size() == 1 && f.last_bits == iso14443a::kShortFrameBits;
  if (!f.note.empty()) c.add(f.note, f.note_number);
  if (f.bytes.empty() && f.to_card) c.add("EOF alone: the next inventory slot");
  if (f.last_bits != 8 && !short_frame) c.add("last byte ", f.last_bits, " bits");
  if (f.first_bit != 0) c.add("first byte from bit ", f.first_bit);
  if (f.collision) c.add("collision at bit ", *f.collision);
  if (masked) c.add("key material masked");
  return c;
}

bool masking(const Frame& f, bool in_masked_call) { return f.secret || (in_masked_call && f.to_card); }

}  // namespace

bool wanted() noexcept {
  try {
    State& s = state();
    return !s.path.empty() && !s.failed && !s.in_child && !s.ended;
  } catch (...) {
    return false;
  }
}

size_t masked_bytes(const Frame& f, bool in_masked_call, std::span<uint8_t> out) noexcept {
  const size_t size = std::min(f.bytes.size(), out.size());
  std::copy_n(f.bytes.begin(), size, out.begin());
  if (!masking(f, in_masked_call) || f.visible >= size) return size;
  // A frame that ends in its protocol's CRC gets one made anew; others are
  // masked to their end.
  const bool has_crc = (f.crc == Crc::A && iso14443a::crc_a_ok(f.bytes.first(size))) ||
                       (f.crc == Crc::B && iso14443b::crc_b_ok(f.bytes.first(size)));
  const size_t crc = has_crc ? iso14443a::kCrcSize : 0;
  if (size < crc) return size;
  const size_t body_end = size - crc;
  for (size_t i = f.visible; i < body_end; ++i) out[i] = kMaskByte;
  if (has_crc && f.crc == Crc::A) iso14443a::put_crc_a(out.first(size));
  if (has_crc && f.crc == Crc::B) iso14443b::put_crc_b(out.first(size));
  return size;
}

void frame(const Frame& f) noexcept {
  try {
    // The record's parts are made before the lock: only the file is shared.
    // Most frames are written as the reader has them; a masked one from a
    // copy.
    std::span<const uint8_t> body = f.bytes.first(std::min(f.bytes.size(), kLongestFrame));
    std::array<uint8_t, kLongestFrame> masked_copy;  // the first body.size() are set when masking
    if (masking(f, t_masked_call)) body = std::span(masked_copy).first(masked_bytes(f, t_masked_call, masked_copy));
    const bool masked = masking(f, t_masked_call) && f.visible < f.bytes.size();
    const bool pseudo_header = f.air == Air::Iso14443;
    const std::array<uint8_t, kPseudoHeaderSize> head = {kPseudoHeaderVersion,
                                                         f.to_card ? kEventReaderToCard : kEventCardToReader,
                                                         static_cast<uint8_t>(body.size() >> 8),
                                                         static_cast<uint8_t>(body.size())};
    const uint32_t flags = pseudo_header ? 0 : (f.to_card ? kEpbOutbound : kEpbInbound);
    const Comment comment = comment_of(f, masked);
    State& s = state();
    const std::lock_guard lock(s.mutex);
    if (!open_locked(s)) return;
    write_packet_locked(s, f.reader_id, f.air, f.plaintext, pseudo_header ? std::span(head) : std::span(head).first(0),
                        body, flags, comment.text());
  } catch (...) {
    // Out of memory: the capture misses this frame; the call goes on.
  }
}

void field(int reader_id, bool on) noexcept {
  try {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!open_locked(s)) return;
    const std::array<uint8_t, kPseudoHeaderSize> packet = {kPseudoHeaderVersion, on ? kEventFieldOn : kEventFieldOff,
                                                           0, 0};
    write_packet_locked(s, reader_id, Air::Iso14443, false, packet, {}, 0, {});
  } catch (...) {
    // As above.
  }
}

MaskedCall::MaskedCall(bool masked, std::optional<size_t> command_bytes) noexcept : active_(wanted()) {
  if (!active_) return;
  before_ = t_masked_call;
  command_bytes_before_ = t_command_bytes;
  t_masked_call = masked || before_;
  if (command_bytes) t_command_bytes = *command_bytes;
}
MaskedCall::~MaskedCall() {
  if (!active_) return;
  t_masked_call = before_;
  t_command_bytes = command_bytes_before_;
}

size_t masked_command_bytes() noexcept { return t_command_bytes; }

}  // namespace kelt::lab::capture
