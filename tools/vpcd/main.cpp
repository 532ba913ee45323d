// kelt-vpcd: serves the card at one place of a lab reader to pcscd through
// vpcd, the virtual reader driver, which listens on a TCP port of this
// machine (35963 for its first slot, 35964 for its second). Every PC/SC
// program then sees the lab's card in that vpcd slot.
//
// vpcd's protocol: each message is a two-byte big-endian length and that
// many bytes. A one-byte message is a control: 0 power off, 1 power on,
// 2 reset (none is answered), 4 "send the ATR" (answered with the ATR, and
// vpcd's way of asking whether the card is still there). Any longer message
// is an APDU, answered with the response APDU. A card is present while the
// connection is up: the program connects when the lab has a card at its
// place and closes the connection when the card leaves.
//
// Only the loopback address is ever connected to.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "../../kelt/backend/lab/lab_reader.hpp"
#include "../../kelt/lab/last_error.hpp"
#include "firmware.hpp"
#include "project_version.h"

namespace {

using namespace std::chrono_literals;
using kelt::vpcd::Firmware;
using kelt::vpcd::Place;
using Clock = std::chrono::steady_clock;

constexpr int kDefaultPort = 35963;
constexpr auto kPollInterval = 200ms;  // how soon a card put in or taken out shows
constexpr auto kAbsenceShown = 1200ms;
constexpr auto kMessageTimeout = 2000ms;  // for the rest of a message once its first byte came
constexpr int kDefaultWaitSeconds = 10;
constexpr uint8_t kCtrlOff = 0, kCtrlOn = 1, kCtrlReset = 2, kCtrlAtr = 4;
// The answer to an APDU for a card that left: no precise diagnosis.
constexpr std::array<uint8_t, 2> kCardGoneAnswer = {0x6F, 0x00};

volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

struct Options {
  int reader = 1;
  Place place = Place::Field;
  int port = kDefaultPort;
  int wait_seconds = kDefaultWaitSeconds;
  bool verbose = false;
};

void usage(FILE* to) {
  std::fprintf(to,
               "usage: kelt-vpcd [--reader N] [--slot field|contact|sam1|sam2|sam3] [--port PORT]\n"
               "                 [--wait SECONDS] [--verbose]\n"
               "       kelt-vpcd --help | --version\n"
               "Serves the card at that place of lab reader N (default 1, the field) to pcscd\n"
               "through vpcd listening on 127.0.0.1:PORT (default %d). Waits up to SECONDS\n"
               "(default %d) for vpcd to come (back) before it gives up. Ends on SIGTERM.\n",
               kDefaultPort, kDefaultWaitSeconds);
}

bool parse_number(const char* text, int low, int high, int& value) {
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || parsed < low || parsed > high) return false;
  value = static_cast<int>(parsed);
  return true;
}

bool parse_place(std::string_view name, Place& place) {
  static constexpr std::pair<std::string_view, Place> kPlaces[] = {{"field", Place::Field},
                                                                   {"contact", Place::Contact},
                                                                   {"sam1", Place::Sam1},
                                                                   {"sam2", Place::Sam2},
                                                                   {"sam3", Place::Sam3}};
  for (const auto& [text, value] : kPlaces) {
    if (text == name) {
      place = value;
      return true;
    }
  }
  return false;
}

kelt::lab::Slot lab_slot(Place place) {
  switch (place) {
    case Place::Field:
      return kelt::lab::Slot::Field;
    case Place::Contact:
      return kelt::lab::Slot::Contact;
    case Place::Sam1:
      return kelt::lab::Slot::Sam1;
    case Place::Sam2:
      return kelt::lab::Slot::Sam2;
    case Place::Sam3:
      break;
  }
  return kelt::lab::Slot::Sam3;
}

int parse_options(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      usage(stdout);
      return 1;
    }
    if (arg == "--version") {
      std::puts("kelt-vpcd " PROJECT_VERSION_TEXT);
      return 1;
    }
    if (arg == "--verbose") {
      options.verbose = true;
    } else if (arg == "--reader" && has_value && parse_number(argv[i + 1], 1, 1 << 30, options.reader)) {
      ++i;
    } else if (arg == "--port" && has_value && parse_number(argv[i + 1], 1, 65535, options.port)) {
      ++i;
    } else if (arg == "--wait" && has_value && parse_number(argv[i + 1], 0, 86400, options.wait_seconds)) {
      ++i;
    } else if (arg == "--slot" && has_value && parse_place(argv[i + 1], options.place)) {
      ++i;
    } else {
      std::fprintf(stderr, "kelt-vpcd: bad argument \"%s\"%s\n", argv[i],
                   has_value || arg.substr(0, 2) != "--" ? "" : " (it needs a value)");
      usage(stderr);
      return 2;
    }
  }
  return 0;
}

// Sleeps up to duration unless a signal asks to stop.
void nap(std::chrono::milliseconds duration) {
  const auto until = Clock::now() + duration;
  while (!g_stop && Clock::now() < until) std::this_thread::sleep_for(std::min(duration, 50ms));
}

// A TCP connection to vpcd on the loopback address.
class Connection {
 public:
  ~Connection() { close(); }
  bool open() const { return fd_ >= 0; }

  bool connect(int port) {
    close();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      close();
      return false;
    }
    const int yes = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);  // one APDU, one round trip
    acknowledge_at_once();
    return true;
  }

  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  enum class Wait { Message, Quiet, Closed };
  Wait wait(std::chrono::milliseconds timeout) {
    pollfd entry{fd_, POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(timeout.count()));
    if (ready == 0 || (ready < 0 && errno == EINTR)) return Wait::Quiet;
    if (ready < 0) return Wait::Closed;
    return (entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0 ? Wait::Message : Wait::Quiet;
  }

  // One whole message; false when the connection closed or stalled.
  bool receive(std::vector<uint8_t>& message) {
    uint8_t header[2];
    if (!read_exactly(header, sizeof header)) return false;
    message.resize(static_cast<size_t>(header[0] << 8 | header[1]));
    return message.empty() || read_exactly(message.data(), message.size());
  }

  bool send(std::span<const uint8_t> message) {
    if (message.size() > 0xFFFF) return false;
    std::vector<uint8_t> framed{static_cast<uint8_t>(message.size() >> 8), static_cast<uint8_t>(message.size())};
    framed.insert(framed.end(), message.begin(), message.end());
    size_t sent = 0;
    while (sent < framed.size()) {
      const ssize_t n = ::send(fd_, framed.data() + sent, framed.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }

 private:
  // vpcd sends a message's length and its bytes as two writes and waits
  // (Nagle) for the length to be acknowledged before it sends the bytes; the
  // kernel's delayed acknowledgement would add some 40 ms to every APDU.
  // Quick acknowledgement lasts until the kernel's next choice, so it is
  // asked for again after every read.
  void acknowledge_at_once() {
    const int yes = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_QUICKACK, &yes, sizeof yes);
  }

  bool read_exactly(uint8_t* into, size_t size) {
    size_t got = 0;
    const auto deadline = Clock::now() + kMessageTimeout;
    while (got < size) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      pollfd entry{fd_, POLLIN, 0};
      const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return false;
      const ssize_t n = ::recv(fd_, into + got, size - got, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
      acknowledge_at_once();
    }
    return true;
  }

  int fd_ = -1;
};

// The lab reader, its card's place and the firmware in front of it.
class Bridge {
 public:
  explicit Bridge(const Options& options) : options_(options), firmware_(options.place) {}

  // The card id at the place (0 for none), or a failure status.
  int card_now(uint64_t& id) {
    kelt::backend::lab_reader::CardAtPlace card;
    if (int status = kelt::backend::lab_reader::card_at_place(options_.reader, lab_slot(options_.place), card))
      return status;
    id = card.id;
    return KELT_OK;
  }

  // Opens the lab reader unless it is open.
  int open_reader() {
    if (reader_) return KELT_OK;
    return kelt::backend::lab_reader::open_reader_by_id(options_.reader, reader_);
  }

  // Opens the lab reader if needed and powers the card on.
  int power_on() {
    if (int status = open_reader()) return status;
    return run([this](kelt::backend::Reader& reader) { return firmware_.power_on(reader); });
  }

  void power_off() {
    run([this](kelt::backend::Reader& reader) {
      firmware_.power_off(reader);
      return int{KELT_OK};
    });
  }

  std::vector<uint8_t> apdu(std::span<const uint8_t> command) {
    std::vector<uint8_t> answer;
    const int status = run([&](kelt::backend::Reader& reader) {
      answer = firmware_.apdu(reader, command);
      return int{KELT_OK};
    });
    if (status != KELT_OK) answer = {0x6F, 0x00};
    return answer;
  }

  std::span<const uint8_t> atr() const { return firmware_.atr(); }

  // A reader that was unplugged or whose lab was reset is opened anew.
  void forget_reader() { reader_.reset(); }

 private:
  template <class Body>
  int run(Body body) {
    if (!reader_) return KELT_E_READER_NOT_ANSWERING;
    auto call = [](void* context, kelt::backend::Reader& reader) { return (*static_cast<Body*>(context))(reader); };
    const int status = reader_->transaction(call, &body);
    if (status == KELT_E_BAD_HANDLE || status == KELT_E_READER_NOT_ANSWERING) reader_.reset();
    return status;
  }

  const Options& options_;
  Firmware firmware_;
  std::unique_ptr<kelt::backend::Reader> reader_;
};

void log_line(const Options& options, const char* text) {
  if (options.verbose) std::fprintf(stderr, "kelt-vpcd: %s\n", text);
}

// Serves one connection until the card leaves (true) or vpcd closes it (false).
bool serve(const Options& options, Bridge& bridge, Connection& vpcd, uint64_t card_id) {
  std::vector<uint8_t> message;
  auto card_still_there = [&] {
    uint64_t now = 0;
    return bridge.card_now(now) == KELT_OK && now == card_id;
  };
  while (!g_stop) {
    const Connection::Wait waited = vpcd.wait(kPollInterval);
    if (waited == Connection::Wait::Closed) return false;
    if (waited == Connection::Wait::Quiet) {
      if (!card_still_there()) return true;
      continue;
    }
    if (!vpcd.receive(message)) return false;
    if (message.size() == 1) {
      switch (message[0]) {
        case kCtrlOff:
          bridge.power_off();
          break;
        case kCtrlOn:
        case kCtrlReset:
          if (bridge.power_on() != KELT_OK) log_line(options, "the card did not answer the power on");
          break;
        case kCtrlAtr:
          if (!card_still_there()) return true;
          if (!vpcd.send(bridge.atr())) return false;
          break;
        default:
          break;  // an unknown control: vpcd waits for no answer
      }
      continue;
    }
    // A card that left is never answered for (GET DATA would answer from
    // what the firmware remembers): vpcd passes an empty answer on as
    // success, so the pending APDU gets an error status word, and then the
    // card is shown gone.
    if (!card_still_there()) {
      vpcd.send(kCardGoneAnswer);
      return true;
    }
    const std::vector<uint8_t> answer = bridge.apdu(message);
    // A refusal may be the card leaving: then the card is gone, not refusing.
    if (kelt::pcsc::status_word(answer) != kelt::pcsc::kSwDone && !card_still_there()) {
      vpcd.send(kCardGoneAnswer);
      return true;
    }
    if (!vpcd.send(answer)) return false;
  }
  return true;
}

int run(const Options& options) {
  Bridge bridge(options);
  Connection vpcd;
  bool ever_connected = false;
  bool ever_powered = false;
  auto last_contact = Clock::now();  // vpcd last answered, or the program started
  const auto patience = std::chrono::seconds(options.wait_seconds);
  // A reader that is not in the lab (or is open elsewhere in this process) is a mistake to say at once.
  if (bridge.open_reader() != KELT_OK) {
    std::fprintf(stderr, "kelt-vpcd: %s\n", kelt::last_error());
    return 1;
  }
  while (!g_stop) {
    uint64_t card_id = 0;
    if (bridge.card_now(card_id) != KELT_OK) {
      std::fprintf(stderr, "kelt-vpcd: the lab cannot be read: %s\n", kelt::last_error());
      return 1;
    }
    if (card_id == 0) {
      last_contact = Clock::now();  // nothing to serve: vpcd is not needed now
      nap(kPollInterval);
      continue;
    }
    // The ATR must be known before vpcd asks for it, so the card is powered first.
    if (int status = bridge.power_on()) {
      // A reader that was never there is a mistake; one unplugged may come back.
      if (status == KELT_E_NO_READER && !ever_powered) {
        std::fprintf(stderr, "kelt-vpcd: %s\n", kelt::last_error());
        return 1;
      }
      nap(kPollInterval);
      continue;
    }
    ever_powered = true;
    if (!vpcd.connect(options.port)) {
      if (Clock::now() - last_contact > patience) {
        std::fprintf(stderr, "kelt-vpcd: vpcd does not answer on 127.0.0.1:%d%s\n", options.port,
                     ever_connected ? "; it went away" : "");
        // vpcd going away for good (pcscd stopped) ends the bridge cleanly.
        return ever_connected ? 0 : 1;
      }
      nap(kPollInterval);
      continue;
    }
    ever_connected = true;
    log_line(options, "card present");
    const bool card_left = serve(options, bridge, vpcd, card_id);
    vpcd.close();
    bridge.power_off();
    last_contact = Clock::now();
    log_line(options, card_left ? "card gone" : "vpcd closed the connection");
    // Away long enough for pcscd's slot polls (every 400 ms) to see the card
    // gone, so that another card put in shows as a new card with its own ATR.
    nap(card_left ? kAbsenceShown : kPollInterval);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (int status = parse_options(argc, argv, options)) return status == 1 ? 0 : status;
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  const int status = run(options);
  if (g_stop) log_line(options, "stopped");
  return status;
}
