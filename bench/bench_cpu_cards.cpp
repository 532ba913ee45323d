// CPU cards through the library on the default lab's serial reader: SELECT,
// GET CHALLENGE and a READ BINARY of 128 bytes in each form (Type A and
// Type B in the field, contact in the contact slot), and a whole purse
// purchase (INITIALIZE FOR PURCHASE, DEBIT FOR PURCHASE with the terminal's
// session key and MAC1). Runs on a private lab folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../kelt/lab/cards/cos/des.hpp"
#include "../kelt/lab/hex.hpp"
#include "kelt_lab.h"

namespace {

constexpr unsigned char kContactSlot = 12;
constexpr char kPresetKey[] = "8D3A6E1C9B47F025";
constexpr char kPurchaseKey[] = "11223344556677888877665544332211";

std::vector<uint8_t> bytes(std::string text) {
  std::erase(text, ' ');
  return kelt::parse_hex(text).value_or(std::vector<uint8_t>{});
}

enum class Form { TypeA, TypeB, Contact };

// A bench that cannot set its card up measures nothing: it says why and stops.
[[noreturn]] __attribute__((noinline)) void fail(const std::string& why) {
  std::fprintf(stderr, "kelt_cpu_cards_bench: %s\n", why.c_str());
  std::abort();
}

// The default lab, one open handle on its COM1 reader, and the card of the
// form being measured reset and given a 128-byte file and a purse.
class BenchLab {
 public:
  BenchLab() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelt-cpu-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    ::setenv("KELT_LAB", folder_.c_str(), 1);
    if (kelt_lab_reset() != KELT_OK) std::abort();
    handle_ = rk_init(0, 115200);
    if (handle_ <= 0) std::abort();
  }
  ~BenchLab() {
    rk_exit(handle_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  BenchLab(const BenchLab&) = delete;
  BenchLab& operator=(const BenchLab&) = delete;

  // The answer to one command; aborts on a failed call.
  std::vector<uint8_t> send(std::span<const uint8_t> command) {
    std::array<unsigned char, 256> answer{};
    unsigned char length = 0;
    const int status = form_ == Form::Contact ? rk_cpuapdu(handle_, static_cast<unsigned short>(command.size()),
                                                           command.data(), &length, answer.data())
                                              : rk_apdu_mifarepro(handle_, static_cast<unsigned char>(command.size()),
                                                                  command.data(), &length, answer.data());
    if (status != KELT_OK) fail("a command failed with status " + std::to_string(status));
    return {answer.begin(), answer.begin() + length};
  }
  std::vector<uint8_t> send(const std::string& command) { return send(bytes(command)); }
  void expect_ok(const std::string& command) {
    const auto answer = send(command);
    if (answer.size() < 2 || answer[answer.size() - 2] != 0x90 || answer.back() != 0x00)
      fail(command + " answered " + kelt::to_hex(answer));
  }

  void use(Form form) {
    form_ = form;
    std::array<unsigned char, 256> info{};
    unsigned char length = 0;
    int status = KELT_OK;
    switch (form) {
      case Form::TypeA:
        status = rk_config_card(handle_, 'A') != 0 ? -1 : rk_reset_mifarepro(handle_, &length, info.data());
        break;
      case Form::TypeB:
        status = rk_config_card(handle_, 'B') != 0 ? -1 : rk_request_b(handle_, 0, 0, 0, info.data());
        if (status == KELT_OK) status = rk_attrib(handle_, info.data() + 1, 0);
        break;
      case Form::Contact:
        status = rk_setcpu(handle_, kContactSlot);
        if (status == KELT_OK) status = rk_setcpupara(handle_, kContactSlot, 1, 92);  // T=1: whole answers
        if (status == KELT_OK) status = rk_cpureset(handle_, &length, info.data());
        break;
    }
    if (status != KELT_OK) fail("the CPU card did not reset: status " + std::to_string(status));
    if (prepared_[static_cast<size_t>(form)]) return;
    prepared_[static_cast<size_t>(form)] = true;
    authenticate();
    expect_ok("80E0001507280080F0F0FFFF");                              // binary 0015, 128 bytes
    expect_ok("80D4010115 3E F0F0 0100 " + std::string(kPurchaseKey));  // purchase key 01
    expect_ok("80D4010115 3F F0F0 0100 " + std::string(kPurchaseKey));  // load key 01
    expect_ok("80E0000207 2F FFFF F0F0 FFFF");                          // the purse
    load(0x7FFFFFFF);
  }

  // One purchase of 1: INITIALIZE, then DEBIT with MAC1 under the session key.
  void purchase() {
    const auto init = send("805001020B 01 00000001 001122334455 0F");
    if (init.size() != 17) fail("INITIALIZE FOR PURCHASE answered " + kelt::to_hex(init));
    const auto key = session_key(std::span(init).subspan(11, 4), std::span(init).subspan(4, 2), {0x00, 0x01});
    const std::string date_time = "20120229135100";
    const auto mac = mac4(key, bytes("00000001"
                                     "06"
                                     "001122334455" +
                                     date_time));
    expect_ok("805401000F 00000001 " + date_time + mac + "08");
  }

 private:
  void authenticate() {
    const auto challenge = send("0084000004");
    kelt::des::Block block{};
    std::copy_n(challenge.begin(), 4, block.begin());
    expect_ok("0082000008" + kelt::to_hex(kelt::des::encrypt(bytes(kPresetKey), block)));
  }

  void load(uint32_t amount) {
    const std::string value =
        kelt::to_hex(std::array<uint8_t, 4>{static_cast<uint8_t>(amount >> 24), static_cast<uint8_t>(amount >> 16),
                                            static_cast<uint8_t>(amount >> 8), static_cast<uint8_t>(amount)});
    const auto init = send("805000020B 01 " + value + " 001122334455 10");
    if (init.size() != 18) fail("INITIALIZE FOR LOAD answered " + kelt::to_hex(init));
    const auto key = session_key(std::span(init).subspan(8, 4), std::span(init).subspan(4, 2), {0x80, 0x00});
    const std::string date_time = "20111221214822";
    expect_ok("805200000B " + date_time +
              mac4(key, bytes(value +
                              "02"
                              "001122334455" +
                              date_time)) +
              "04");
  }

  static std::vector<uint8_t> session_key(std::span<const uint8_t> random, std::span<const uint8_t> counter,
                                          std::array<uint8_t, 2> tail) {
    kelt::des::Block input{};
    std::copy(random.begin(), random.end(), input.begin());
    std::copy(counter.begin(), counter.end(), input.begin() + 4);
    input[6] = tail[0];
    input[7] = tail[1];
    const auto key = kelt::des::encrypt(bytes(kPurchaseKey), input);
    return {key.begin(), key.end()};
  }
  static std::string mac4(std::span<const uint8_t> key, std::span<const uint8_t> data) {
    const auto mac = kelt::des::mac(key, kelt::des::Block{}, data);
    return kelt::to_hex(std::span(mac).first(4));
  }

  std::filesystem::path folder_;
  int handle_ = 0;
  Form form_ = Form::TypeA;
  std::array<bool, 3> prepared_{};
};

BenchLab& bench_lab() {
  static BenchLab lab;
  return lab;
}

void BM_SelectChallengeRead128(benchmark::State& state) {
  BenchLab& lab = bench_lab();
  lab.use(static_cast<Form>(state.range(0)));
  const auto select = bytes("00A40000023F00");
  const auto challenge = bytes("0084000004");
  const auto read = bytes("00B0950080");
  for (auto _ : state) {
    benchmark::DoNotOptimize(lab.send(select));
    benchmark::DoNotOptimize(lab.send(challenge));
    if (lab.send(read).size() != 130) fail("READ BINARY gave no 128 bytes");
  }
}
BENCHMARK(BM_SelectChallengeRead128)->ArgName("form")->Arg(0)->Arg(1)->Arg(2);  // Type A, Type B, contact

void BM_PursePurchase(benchmark::State& state) {
  BenchLab& lab = bench_lab();
  lab.use(Form::TypeA);
  for (auto _ : state) lab.purchase();
}
BENCHMARK(BM_PursePurchase);

}  // namespace

BENCHMARK_MAIN();
