// Mifare Classic and the lab: Pavo's flow call for call, the reader's key
// store, card memory that lasts and reaches other processes, the presets
// file, and keys kept out of the trace.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "classic_fixture.h"

namespace {

using kelt_test::access_bytes;
using kelt_test::Block;
using kelt_test::ClassicFixture;
using kelt_test::hex;
using kelt_test::Key;
using kelt_test::kKeyA;
using kelt_test::kKeyB;
using kelt_test::kPresetKey;
using kelt_test::LabFixture;
using kelt_test::write_file;

// Pavo's card-serial lookup, call for call.
std::string read_card_serial(int handle) {
  uint32_t a = 0;
  if (rk_card(handle, 1, &a) != KELT_OK) return "";
  char text[17];
  std::snprintf(text, sizeof text, "%08X", a);
  uint32_t b = 0;
  if (rk_anticoll2(handle, 0, &b) == KELT_OK) {
    rk_select2(handle, b);
    std::snprintf(text + 8, sizeof text - 8, "%08X", b);
    return text;
  }
  if (rk_card(handle, 1, &a) == KELT_OK) std::snprintf(text, sizeof text, "%08X", a);
  return text;
}

int run_child(const std::function<bool()>& body) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body() ? 0 : 1);
  int status = -1;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string dump(int reader) {
  std::vector<char> text(32768);
  if (kelt_lab_dump_card(reader, "field", text.data(), static_cast<int>(text.size())) != KELT_OK) return "(failed)";
  return text.data();
}

using ClassicLab = LabFixture;

TEST_F(ClassicLab, PavosFlowCallForCall) {
  const int h = rk_init(KELT_PORT_USB, 0);
  ASSERT_GT(h, 0);
  // Load key page: the preset in all 16 slots, key A of key set 1.
  for (unsigned char slot = 0; slot < 16; ++slot) ASSERT_EQ(rk_load_key(h, kKeyA, slot, kPresetKey.data()), KELT_OK);

  // Read and write page, sector 1 block 4 (FindCardAndAuthenticate, then the read).
  uint32_t tag = 0;
  ASSERT_EQ(rk_request(h, 1, &tag), KELT_OK);
  EXPECT_EQ(tag, 0x0004u);
  ASSERT_EQ(read_card_serial(h), KELT_LAB_DEFAULT_UID);
  ASSERT_EQ(rk_authentication(h, kKeyA, 1), KELT_OK);
  unsigned char buffer[32] = {};
  ASSERT_EQ(rk_read(h, 4, buffer), KELT_OK);
  EXPECT_EQ(hex(buffer, 32), hex(Block{}.data(), 16) + " " + hex(Block{}.data(), 16)) << "16 bytes, no more";
  const Block written = {'P', 'a', 'v', 'o', 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB};
  ASSERT_EQ(rk_write(h, 4, written.data()), KELT_OK) << "on the read's authentication";
  ASSERT_EQ(rk_read(h, 4, buffer), KELT_OK);
  EXPECT_EQ(hex(buffer, 16), hex(written.data(), 16));

  // Value page: every operation finds the card and authenticates again.
  auto find_and_authenticate = [&](unsigned char sector) {
    return read_card_serial(h) != "" && rk_authentication(h, kKeyA, sector) == KELT_OK;
  };
  ASSERT_TRUE(find_and_authenticate(1));
  ASSERT_EQ(rk_initval(h, 5, 100), KELT_OK);
  ASSERT_TRUE(find_and_authenticate(1));
  ASSERT_EQ(rk_increment(h, 5, 25), KELT_OK);
  ASSERT_EQ(rk_transfer(h, 5), KELT_OK);
  ASSERT_TRUE(find_and_authenticate(1));
  int32_t value = 0;
  ASSERT_EQ(rk_readval(h, 5, &value), KELT_OK);
  EXPECT_EQ(value, 125);

  // Update key page, sector 2: read the trailer, then write it with 08 77 8F
  // and a new key B, then halt (USB reader).
  ASSERT_EQ(rk_request(h, 1, &tag), KELT_OK);
  ASSERT_TRUE(find_and_authenticate(2));
  ASSERT_EQ(rk_read(h, 11, buffer), KELT_OK);
  EXPECT_EQ(hex(buffer, 16), "00 00 00 00 00 00 FF 07 80 69 " + hex(kPresetKey.data(), 6));
  const Key new_b = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};
  const unsigned char control[4] = {0x08, 0x77, 0x8F, 0x69};
  ASSERT_TRUE(find_and_authenticate(2));
  ASSERT_EQ(rk_changeb3(h, 2, kPresetKey.data(), control, 0, new_b.data()), KELT_OK);
  EXPECT_EQ(rk_halt(h), KELT_OK);

  // The card enforces them: key A reads but no longer writes, the new key B writes.
  ASSERT_TRUE(find_and_authenticate(2));
  EXPECT_EQ(rk_read(h, 8, buffer), KELT_OK);
  EXPECT_EQ(rk_write(h, 8, written.data()), KELT_E_ACCESS_DENIED);
  // The refusal sent the card back to IDLE, as a real card does.
  Block idle = {};
  EXPECT_EQ(rk_read(h, 11, idle.data()), KELT_E_NO_CARD);
  ASSERT_TRUE(find_and_authenticate(2));
  EXPECT_EQ(rk_read(h, 11, buffer), KELT_OK);
  EXPECT_EQ(hex(buffer, 16), "00 00 00 00 00 00 08 77 8F 69 00 00 00 00 00 00") << "key B is secret now";
  ASSERT_EQ(rk_load_key(h, kKeyB, 2, new_b.data()), KELT_OK);
  ASSERT_EQ(read_card_serial(h), KELT_LAB_DEFAULT_UID);
  ASSERT_EQ(rk_authentication(h, kKeyB, 2), KELT_OK);
  EXPECT_EQ(rk_write(h, 8, written.data()), KELT_OK);
}

TEST_F(ClassicLab, ASevenByteUidCardWorksAfterTheSecondCascadeLevel) {
  ASSERT_EQ(kelt_lab_remove_card(1, "field", nullptr), KELT_OK);
  ASSERT_EQ(kelt_lab_insert_card(1, "field", "mifare-s50", "04A1B2C3D4E5F6"), KELT_OK);
  const int h = rk_init(KELT_PORT_USB, 0);
  ASSERT_EQ(rk_load_key(h, kKeyA, 15, kPresetKey.data()), KELT_OK);
  ASSERT_EQ(read_card_serial(h), "8804A1B2C3D4E5F6");
  EXPECT_EQ(rk_authentication(h, kKeyA, 31), KELT_E_OUT_OF_RANGE) << "the SAK of level 2 says 1K";
  ASSERT_EQ(rk_authentication(h, kKeyA, 15), KELT_OK);
  unsigned char block[16] = {};
  EXPECT_EQ(rk_read(h, 63, block), KELT_OK);
}

TEST_F(ClassicLab, KeysStayInTheReader) {
  const int h = rk_init(KELT_PORT_USB, 0);
  ASSERT_GT(h, 0);
  uint32_t serial = 0;
  ASSERT_EQ(rk_card(h, 1, &serial), KELT_OK);
  EXPECT_EQ(rk_authentication(h, kKeyA, 1), KELT_E_AUTH_REFUSED) << "a new reader's slots hold zeros";

  // Another process loads the key; this one uses it.
  constexpr unsigned char kSet2A = 1;
  ASSERT_EQ(run_child([&] { return rk_load_key(h, kSet2A, 5, kPresetKey.data()) == KELT_OK; }), 0);
  ASSERT_EQ(rk_card(h, 1, &serial), KELT_OK);
  EXPECT_EQ(rk_authentication(h, kSet2A, 5), KELT_OK);
  EXPECT_NE(lab_file("keys-1.txt"), "");
  struct stat info {};
  ASSERT_EQ(::stat((folder() / "lab.db").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the database holds the keys in the clear";

  // They outlast the handle, but not the reader.
  ASSERT_EQ(rk_exit(h), KELT_OK);
  const int again = rk_init(KELT_PORT_USB, 0);
  ASSERT_EQ(rk_card(again, 1, &serial), KELT_OK);
  EXPECT_EQ(rk_authentication(again, kSet2A, 5), KELT_OK);
  ASSERT_EQ(kelt_lab_remove_reader(1), KELT_OK);
  EXPECT_EQ(lab_file("keys-1.txt"), "");
  ASSERT_EQ(rk_load_key(again, kSet2A, 5, kPresetKey.data()), KELT_E_READER_NOT_ANSWERING);
  ASSERT_EQ(kelt_lab_reset(), KELT_OK);
  const int fresh = rk_init(KELT_PORT_USB, 0);
  ASSERT_EQ(rk_card(fresh, 1, &serial), KELT_OK);
  EXPECT_EQ(rk_authentication(fresh, kSet2A, 5), KELT_E_AUTH_REFUSED) << "the reset lab's reader is new";
}

TEST_F(ClassicLab, ADamagedKeyStoreIsNamedAndLeftAlone) {
  const int h = rk_init(KELT_PORT_USB, 0);
  ASSERT_EQ(rk_load_key(h, kKeyA, 1, kPresetKey.data()), KELT_OK);
  const std::string damaged = "kelt-keys 1\nkey 1 A 16 3C8E51A9D274\nend\n";  // slot 16 does not exist
  kelt_test::put_lab_row(folder(), "keys-1.txt", damaged);
  uint32_t serial = 0;
  ASSERT_EQ(rk_card(h, 1, &serial), KELT_OK);
  EXPECT_EQ(rk_authentication(h, kKeyA, 1), KELT_E_LAB_DAMAGED);
  EXPECT_NE(std::string(kelt_lab_last_error())
                .find("the key store of reader 1 in " + (folder() / "lab.db").string() + ": line 2"),
            std::string::npos)
      << kelt_lab_last_error();
  EXPECT_EQ(rk_load_key(h, kKeyA, 2, kPresetKey.data()), KELT_E_LAB_DAMAGED);
  EXPECT_EQ(lab_file("keys-1.txt"), damaged);
}

using ClassicMemory = ClassicFixture;

TEST_F(ClassicMemory, WritesLastAndReachOtherProcesses) {
  ASSERT_EQ(authenticate(kKeyA, 1), KELT_OK);
  const Block first = {0xC0, 0xFF, 0xEE, 0x01};
  ASSERT_EQ(rk_write(handle(), 4, first.data()), KELT_OK);
  EXPECT_NE(lab_file("card-1.txt").find("0040 C0FFEE01000000000000000000000000\n"), std::string::npos);
  const auto shown = kelt_test::run_program(KELTLAB_PATH, {"dump", "1", "field"});
  EXPECT_NE(shown.out.find("0040: C0 FF EE 01 00"), std::string::npos) << shown.out << shown.err;

  // A second process writes block 5; this one, still authenticated, reads it.
  const Block second = {0x5E, 0xC0, 0x4D};
  ASSERT_EQ(run_child([&] {
              uint32_t serial = 0;
              return rk_card(handle(), 1, &serial) == KELT_OK && rk_authentication(handle(), kKeyA, 1) == KELT_OK &&
                     rk_write(handle(), 5, second.data()) == KELT_OK;
            }),
            0);
  EXPECT_EQ(read_ok(5), second);
  EXPECT_EQ(read_ok(4), first);
}

TEST_F(ClassicMemory, TheTraceNeverShowsAKey) {
  kelt_lab_trace_enable(1);
  const auto access = access_bytes({0b000, 0b000, 0b000, 0b001});
  Block trailer{};
  std::copy(kPresetKey.begin(), kPresetKey.end(), trailer.begin());
  std::copy(access.begin(), access.end(), trailer.begin() + 6);
  std::copy(kPresetKey.begin(), kPresetKey.end(), trailer.begin() + 10);
  ASSERT_EQ(rk_load_key(handle(), kKeyA, 3, kPresetKey.data()), KELT_OK);
  ASSERT_EQ(rk_authentication(handle(), kKeyA, 1), KELT_E_NO_CARD) << "not selected";
  ASSERT_EQ(authenticate(kKeyA, 1), KELT_OK);
  ASSERT_EQ(rk_changeb3(handle(), 1, kPresetKey.data(), access.data(), 0, kPresetKey.data()), KELT_OK);
  ASSERT_EQ(rk_write(handle(), 7, trailer.data()), KELT_OK);
  kelt_lab_trace_enable(0);
  std::vector<std::string> lines;
  for (int i = 0; i < kelt_lab_trace_count(); ++i) {
    char line[512];
    ASSERT_EQ(kelt_lab_trace_line(i, line, sizeof line), KELT_OK);
    lines.emplace_back(line);
  }
  const std::string h = std::to_string(handle());
  const std::vector<std::string> expected = {
      "rk_load_key(" + h + ", 0, 3, ******) = 0",
      "rk_authentication(" + h + ", 0, 1) = 1",
      "rk_card(" + h + ", 1, serial) = 0",
      "rk_authentication(" + h + ", 0, 1) = 0",
      "rk_changeb3(" + h + ", 1, ******, FF078069, 0, ******) = 0",
      "rk_write(" + h + ", 7, ******) = 0",  // a trailer holds keys
  };
  EXPECT_EQ(lines, expected);
}

TEST_F(ClassicMemory, PresetsComeFromTheLab) {
  EXPECT_EQ(lab_file("presets.txt"),
            "kelt-presets 1\nmifare-classic-key 3C8E51A9D274\ncos-external-key 8D3A6E1C9B47F025\nsle4442-code "
            "2E7B94\nsle4428-code 9C3D\n"
            "ultralight-c-key 7A3C19E2B5D84F06C1A97E2D3B5F8064\n"
            "at88rf020-password 3F6A1C9E0B7D2458\n"
            "mifare-plus-key 5E912CA738D46B0FE2479A13C8752DB6\n");
  kelt_test::put_lab_row(folder(), "presets.txt", "kelt-presets 1\nmifare-classic-key 0102030405A6\n");
  use_card("mifare-s70", "04112233445566");
  EXPECT_NE(dump(1).find("0FF0: 01 02 03 04 05 A6 FF 07 80 69 01 02 03 04 05 A6"), std::string::npos);
  ASSERT_EQ(kelt_lab_remove_card(1, "field", nullptr), KELT_OK);
  ASSERT_EQ(kelt_lab_insert_factory_card(1, "field", "mifare-s50", nullptr), KELT_OK);
  EXPECT_NE(dump(1).find("0030: FF FF FF FF FF FF FF 07 80 69 FF FF FF FF FF FF"), std::string::npos)
      << "factory cards keep factory keys";

  const std::string damaged = "kelt-presets 1\nmifare-classic-key 0102\n";
  kelt_test::put_lab_row(folder(), "presets.txt", damaged);
  ASSERT_EQ(kelt_lab_remove_card(1, "field", nullptr), KELT_OK);
  EXPECT_EQ(kelt_lab_insert_card(1, "field", "mifare-s50", nullptr), KELT_E_LAB_DAMAGED);
  EXPECT_NE(std::string(kelt_lab_last_error()).find("the presets in " + (folder() / "lab.db").string() + ": line 2"),
            std::string::npos)
      << kelt_lab_last_error();
  EXPECT_EQ(lab_file("presets.txt"), damaged);
}

}  // namespace
