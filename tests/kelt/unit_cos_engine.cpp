// The card operating system engine on its own: APDU in, answer out. The
// crypto vectors and the purse's worked examples are the published ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "../../kelt/lab/cards/cos/cos.hpp"
#include "../../kelt/lab/cards/cos/des.hpp"
#include "../../kelt/lab/hex.hpp"

namespace {

namespace cos = kelt::cos;
namespace des = kelt::des;

std::vector<uint8_t> bytes(std::string text) {
  std::erase(text, ' ');
  auto parsed = kelt::parse_hex(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(std::vector<uint8_t>{});
}
std::string hex(std::span<const uint8_t> data) { return kelt::to_hex(data); }

const std::string kPresetKey = "8D3A6E1C9B47F025";

// A saved tree as text, to compare two of them.
std::string format_tree(const std::vector<kelt::lab::CardFile>& files) {
  std::string text;
  for (const auto& file : files) {
    text += file.path;
    for (const auto& [name, value] : file.attributes) text += " " + name + "=" + value;
    for (const auto& record : file.records) text += " record:" + kelt::to_hex(record);
    text += " data:" + kelt::to_hex(file.data) + "\n";
  }
  return text;
}

// A blank card as the lab hands it out, with a random source the test sets.
class Cos : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    os_ = cos::Os::load(cos::Os::blank(bytes(kPresetKey)), why);
    ASSERT_TRUE(os_) << why;
    os_->use_random([this] {
      if (randoms_.empty()) return uint8_t{0x5A};
      const uint8_t b = randoms_.front();
      randoms_.pop_front();
      return b;
    });
  }

  // The whole answer as hex text, data and status word.
  std::string run(const std::string& command) {
    const auto c = bytes(command);
    std::array<uint8_t, cos::kMaxResponse> response{};
    const size_t n = os_->process(c, response);
    return hex(std::span(response).first(n));
  }
  std::string sw(const std::string& command) {
    const std::string answer = run(command);
    return answer.substr(answer.size() - 4);
  }
  void next_random(const std::string& text) {
    for (uint8_t b : bytes(text)) randoms_.push_back(b);
  }
  // GET CHALLENGE of 4 bytes and the answer to it with key.
  std::string cryptogram(const std::string& key) {
    const std::string answer = run("0084000004");
    EXPECT_EQ(answer.substr(8), "9000");
    des::Block block{};
    const auto challenge = bytes(answer.substr(0, 8));
    std::copy(challenge.begin(), challenge.end(), block.begin());
    return hex(des::encrypt(bytes(key), block));
  }
  std::string authenticate(const std::string& key, const std::string& id = "00") {
    return sw("008200" + id + "08" + cryptogram(key));
  }
  // MF authenticated, then DF 1001 named "KELT.APP" (creating always,
  // erasing in state 2) with its key file holding an external key 00
  // (state 2) and a PIN 01 (123456, state 1), 3 tries each.
  void make_application(const std::string& df_type = "38") {
    ASSERT_EQ(authenticate(kPresetKey), "9000");
    ASSERT_EQ(sw("80E01001 10" + df_type + "0800 F0F2 95 FFFF 4B454C542E415050"), "9000");
    ASSERT_EQ(sw("80E00000 07 3F 0100 95 F0 FFFF"), "9000");
    ASSERT_EQ(sw("80D40100 15 39 F0 F0 02 33 " + kAppKey), "9000");
    ASSERT_EQ(sw("80D40101 08 3A F0 F0 01 33 123456"), "9000");
  }

  static inline const std::string kAppKey = "1B9E4C7A3D6F2085E9C1A47B5D3F8260";
  std::unique_ptr<cos::Os> os_;
  std::deque<uint8_t> randoms_;
};

TEST(Des, MatchesThePublishedVectors) {
  struct Vector {
    const char *key, *data, *cipher;
  };
  for (const auto& v : {Vector{"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
                        Vector{"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
                        Vector{"9B397EBF81B1181E282F4BB8ADBADC6B", "21E81B7ADE88A259", "5C577D4D9B20C0F8"}}) {
    des::Block block{};
    const auto data = bytes(v.data);
    std::copy(data.begin(), data.end(), block.begin());
    const des::Block cipher = des::encrypt(bytes(v.key), block);
    EXPECT_EQ(hex(cipher), v.cipher) << v.key;
    EXPECT_EQ(hex(des::decrypt(bytes(v.key), cipher)), v.data);
  }
}

TEST(Des, RetailMacMatchesTheIsoVector) {
  const auto mac = des::mac(bytes("7962D9ECE03D1ACD4C76089DCE131543"), des::Block{},
                            bytes("72C29C2371CC9BDB65B779B8E8D37B29ECC154AA56A8799FAE2F498F76ED92F2"));
  EXPECT_EQ(hex(mac), "5F1448EEA8AD90A7");
}

TEST_F(Cos, MalformedCommandsAnswerWrongLength) {
  // Short, Lc against the length both ways, Lc 0, SELECT without its identifier.
  for (const char* command :
       {"00A4", "00A400000200", "00A40000033F00", "00A40000023F000000", "00A40000003F00", "00A40000"})
    EXPECT_EQ(sw(command), "6700") << command;
  // Longer than any short APDU: refused before anything is read.
  EXPECT_EQ(sw("00D60000FF" + std::string(2 * 257, 'A')), "6700");
  std::vector<uint8_t> exact(cos::kMaxCommand + 1, 0x00);
  std::array<uint8_t, cos::kMaxResponse> response{};
  ASSERT_EQ(os_->process(exact, response), 2u);
  EXPECT_EQ(hex(std::span(response).first(2)), "6700");
}

TEST_F(Cos, StatusWordsOfEachInstruction) {
  struct Row {
    const char* command;
    const char* status;
  };
  const Row rows[] = {
      {"00A40000023F00", "9000"},        // SELECT MF
      {"00A40000021234", "6A82"},        // no such file
      {"00A4040005A000000001", "6A82"},  // no such name
      {"00A40100023F00", "6A86"},
      {"00820000080000000000000000", "6984"},  // no challenge
      {"0084000004", "9000"},
      {"0084000005", "6700"},
      {"0084000104", "6A86"},
      {"0082000108"
       "0000000000000000",
       "6A88"},                                    // no such key
      {"0020000103123456", "6A88"},                // no PIN in the MF
      {"80E0 2001 07 28 0010 F0F0 FFFF", "6982"},  // MF creation needs the external key
      {"800E000000", "6982"},
      {"80D4010015390F0F0133"
       "00112233445566778899AABBCCDDEEFF",
       "6982"},  // replacing needs its change right
      {"00B0810000", "6A82"},
      {"00B2010C00", "6A82"},
      {"00C0000004", "6985"},  // nothing held
      {"805C000204", "6A82"},  // no purse
      {"8050000200", "6700"},
      {"00FF000000", "6D00"},
      {"A0A40000023F00", "6E00"},
      {"80A40000023F00", "6E00"},  // a known INS with the wrong class
  };
  for (const Row& row : rows) EXPECT_EQ(sw(row.command), row.status) << row.command;
}

TEST_F(Cos, ExternalAuthenticationNeedsAFreshChallenge) {
  const std::string good = cryptogram(kPresetKey);
  EXPECT_EQ(sw("0082000008" + good), "9000");
  // The same cryptogram again: the challenge is used up.
  EXPECT_EQ(sw("0082000008" + good), "6984");
  // Selecting a DF forgets a challenge too.
  ASSERT_EQ(run("0084000004").size(), 12u);
  ASSERT_EQ(sw("00A40000023F00"), "9000");
  EXPECT_EQ(sw("0082000008" + good), "6984");
  // An 8-byte challenge is encrypted as it stands.
  next_random("0102030405060708");
  EXPECT_EQ(run("0084000008"), "01020304050607089000");
  des::Block block = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(sw("0082000008" + hex(des::encrypt(bytes(kPresetKey), block))), "9000");
}

TEST_F(Cos, WrongKeysCountDownAndBlockForGood) {
  // The preset key allows 3 tries.
  EXPECT_EQ(authenticate("0000000000000000"), "63C2");
  EXPECT_EQ(authenticate(kPresetKey), "9000");  // success restores the tries
  EXPECT_EQ(authenticate("0000000000000000"), "63C2");
  EXPECT_EQ(authenticate("0000000000000000"), "63C1");
  EXPECT_EQ(authenticate("0000000000000000"), "63C0");
  EXPECT_EQ(authenticate(kPresetKey), "6983");
  // The counter lasts: it is part of the saved file system.
  std::string why;
  auto again = cos::Os::load(os_->save(), why);
  ASSERT_TRUE(again) << why;
  std::array<uint8_t, cos::kMaxResponse> response{};
  const auto command = bytes("0082000008 0000000000000000");
  ASSERT_EQ(again->process(command, response), 2u);
  EXPECT_EQ(hex(std::span(response).first(2)), "6983");
}

TEST_F(Cos, PinTriesChangeAndBlocking) {
  make_application();
  EXPECT_EQ(sw("0020000103123457"), "63C2");
  EXPECT_EQ(sw("0020000103123456"), "9000");
  EXPECT_EQ(sw("805E0101 07 123456 FF 654321"), "9000");
  EXPECT_EQ(sw("0020000103123456"), "63C2");
  EXPECT_EQ(sw("0020000103654321"), "9000");
  EXPECT_EQ(sw("805E0101 07 111111 FF 222222"), "63C2");
  EXPECT_EQ(sw("805E0101 05 654321 FF"), "6700");  // no new PIN
  for (const char* expected : {"63C1", "63C0", "6983"}) EXPECT_EQ(sw("0020000103000000"), expected);
  EXPECT_EQ(sw("0020000103654321"), "6983");
  EXPECT_EQ(sw("805E0101 07 654321 FF 111111"), "6983");
}

TEST_F(Cos, AccessBytesAreMetBetweenTheirNibbles) {
  make_application();
  // Files readable in states 1-F (after the PIN), writable only in state 2
  // (after the external key), never, and always.
  ASSERT_EQ(sw("80E00011 07 28 0010 F1 22 FFFF"), "9000");
  ASSERT_EQ(sw("80E00012 07 28 0010 EF EF FFFF"), "9000");
  ASSERT_EQ(sw("80E00013 07 28 0010 F0 F0 FFFF"), "9000");
  ASSERT_EQ(sw("00A40000021001"), "9000");  // state 0 again
  EXPECT_EQ(sw("00B0910004"), "6982");
  EXPECT_EQ(run("00B0930004"), "000000009000");
  EXPECT_EQ(sw("00D6930002ABCD"), "9000");
  ASSERT_EQ(sw("0020000103123456"), "9000");  // state 1
  EXPECT_EQ(run("00B0910004"), "000000009000");
  EXPECT_EQ(sw("00D6910002ABCD"), "6982");
  ASSERT_EQ(authenticate(kAppKey), "9000");  // state 2
  EXPECT_EQ(sw("00D6910002ABCD"), "9000");
  EXPECT_EQ(run("00B0910004"), "ABCD00009000");
  EXPECT_EQ(sw("00B0920001"), "6982");  // EF: never
  EXPECT_EQ(sw("00D6920001AA"), "6982");
}

TEST_F(Cos, FileSystemLifecycle) {
  make_application();
  ASSERT_EQ(authenticate(kAppKey), "9000");
  // Binary: offsets by SFI and in the current file, end of file.
  ASSERT_EQ(sw("80E00015 07 28 0008 F0F0 FFFF"), "9000");
  EXPECT_EQ(sw("00D6950006 112233445566"), "9000");
  EXPECT_EQ(run("00B0000204"), "334455669000");  // the created file is current
  EXPECT_EQ(run("00B0950604"), "00006282");
  EXPECT_EQ(sw("00B0950804"), "6B00");
  EXPECT_EQ(sw("00D6950604 11223344"), "6700");
  EXPECT_EQ(sw("80E00015 07 28 0008 F0F0 FFFF"), "6A89");
  // Records: fixed, variable, cyclic (record 1 the newest).
  ASSERT_EQ(sw("80E00016 07 2A 0204 F0F0 FFFF"), "9000");
  EXPECT_EQ(run("00B201B404"), "000000009000");
  EXPECT_EQ(sw("00DC02B404 AABBCCDD"), "9000");
  EXPECT_EQ(sw("00DC02B403 AABBCC"), "6700");
  EXPECT_EQ(sw("00DC03B404 AABBCCDD"), "6A83");
  EXPECT_EQ(sw("00E200B004 AABBCCDD"), "6981");
  EXPECT_EQ(run("00B202B400"), "AABBCCDD9000");
  ASSERT_EQ(sw("80E00017 07 2C 0208 F0F0 FFFF"), "9000");
  EXPECT_EQ(sw("00B201BC00"), "6A83");
  EXPECT_EQ(sw("00E200B802 0102"), "9000");
  EXPECT_EQ(sw("00E200B803 010203"), "9000");
  EXPECT_EQ(sw("00E200B801 01"), "6A84");
  EXPECT_EQ(run("00B202BC00"), "0102039000");
  EXPECT_EQ(sw("00DC01BC09 010203040506070809"), "6700");
  ASSERT_EQ(sw("80E00018 07 2E 0302 F0F0 FFFF"), "9000");
  for (const char* rec : {"0001", "0002", "0003", "0004"}) EXPECT_EQ(sw(std::string("00E200C002") + rec), "9000");
  EXPECT_EQ(run("00B201C400"), "00049000");
  EXPECT_EQ(run("00B203C400"), "00029000");
  EXPECT_EQ(sw("00B204C400"), "6A83");
  EXPECT_EQ(sw("00B201AC00"), "6981");  // binary file read as records
  // Space: the DF holds 0x0800 bytes, the key file 0x100 of them.
  EXPECT_EQ(sw("80E00019 07 28 0800 F0F0 FFFF"), "6A84");
  EXPECT_EQ(sw("80E00019 07 28 06DA F0F0 FFFF"), "9000");
  EXPECT_EQ(sw("80E0001A 07 28 0001 F0F0 FFFF"), "6A84");
  // A DF name is unique across the card.
  ASSERT_EQ(sw("00A40000023F00"), "9000");
  ASSERT_EQ(authenticate(kPresetKey), "9000");
  EXPECT_EQ(sw("80E01002 10 38 0100 F0F0 95 FFFF 4B454C542E415050"), "6A8A");
  EXPECT_EQ(sw("80E01002 0B 38 0100 F0F0 95 FFFF 4B454C"), "6700");  // name of 3 bytes
  // Selection by name, then the DF's contents erased with its erase right.
  ASSERT_EQ(sw("00A40000023F00"), "9000");
  EXPECT_EQ(sw("00A4040008 4B454C542E415050"), "9000");
  EXPECT_EQ(sw("800E000000"), "6982");
  ASSERT_EQ(authenticate(kAppKey), "9000");
  EXPECT_EQ(sw("800E000000"), "9000");
  EXPECT_EQ(sw("00B0950004"), "6A82");
  EXPECT_EQ(sw("0020000103123456"), "6A88");
}

TEST_F(Cos, FileSystemSurvivesSaveAndLoad) {
  make_application();
  ASSERT_EQ(authenticate(kAppKey), "9000");
  ASSERT_EQ(sw("80E00018 07 2E 0302 F0F0 FFFF"), "9000");
  ASSERT_EQ(sw("00E200C002 0102"), "9000");
  EXPECT_TRUE(os_->take_changed());
  EXPECT_FALSE(os_->take_changed());
  const auto saved = os_->save();
  std::string why;
  auto again = cos::Os::load(saved, why);
  ASSERT_TRUE(again) << why;
  EXPECT_EQ(format_tree(again->save()), format_tree(saved));
  // The tree reads as the lab's files show it.
  const auto file = [&](const std::string& path) -> const kelt::lab::CardFile& {
    const auto found = std::find_if(saved.begin(), saved.end(), [&](const auto& f) { return f.path == path; });
    EXPECT_NE(found, saved.end()) << path;
    return *found;
  };
  EXPECT_EQ(*file("3F00/1001").attribute("name"), "4B454C542E415050");
  EXPECT_EQ(*file("3F00/1001/0018").attribute("type"), "cyclic");
  EXPECT_EQ(file("3F00/1001/0018").records, (std::vector<std::vector<uint8_t>>{{0x01, 0x02}}));
  // Damaged trees are refused, not trusted.
  using Damage = std::function<void(std::vector<kelt::lab::CardFile>&)>;
  const std::pair<const char*, Damage> damages[] = {
      {"no files", [](auto& files) { files.clear(); }},
      {"an orphan", [](auto& files) { files.back().path = "3F00/7777/0018"; }},
      {"a second MF", [](auto& files) { files.back() = files.front(); }},
      {"an unknown type", [](auto& files) { files.back().attributes[0].second = "tape"; }},
      {"a missing right", [](auto& files) { files.back().attributes.pop_back(); }},
      {"a stray attribute", [](auto& files) { files.back().attributes.emplace_back("colour", "red"); }},
      {"a record too long", [](auto& files) { files.back().records[0].push_back(0); }},
      {"a key of no type", [](auto& files) { files[1].records[0][0] = 0x99; }},
  };
  for (const auto& [what, damage] : damages) {
    auto damaged = saved;
    damage(damaged);
    EXPECT_FALSE(cos::Os::load(damaged, why)) << what;
  }
}

TEST_F(Cos, SecureMessagingMacsAndEnciphers) {
  make_application();
  ASSERT_EQ(authenticate(kAppKey), "9000");
  const std::string line_key = "7962D9ECE03D1ACD4C76089DCE131543";
  ASSERT_EQ(sw("80D40100 15 36 F0 F0 FF FF " + line_key), "9000");
  ASSERT_EQ(sw("80E00005 07 A8 0010 F0F0 FFFF"), "9000");  // MAC
  ASSERT_EQ(sw("80E00006 07 E8 0010 F0F0 FFFF"), "9000");  // MAC and enciphered
  EXPECT_EQ(sw("00D6850002 1122"), "6982");                // plain access refused
  const auto mac_of = [&](const std::string& header_and_data, const std::string& challenge) {
    des::Block iv{};
    const auto c = bytes(challenge);
    std::copy(c.begin(), c.end(), iv.begin());
    const des::Block mac = des::mac(bytes(line_key), iv, bytes(header_and_data));
    return hex(std::span(mac).first(4));
  };
  next_random("A1B2C3D4");
  ASSERT_EQ(run("0084000004"), "A1B2C3D49000");
  EXPECT_EQ(sw("04D6850006 1122 " + mac_of("04D68500061122", "A1B2C3D4")), "9000");
  // The challenge served that command; a wrong MAC is refused.
  EXPECT_EQ(sw("04D6850006 1122 " + mac_of("04D68500061122", "A1B2C3D4")), "6984");
  next_random("00000001");
  run("0084000004");
  EXPECT_EQ(sw("04D6850006 1122 00000000"), "6988");
  // A protected read answers its data with a MAC under the same IV.
  next_random("00000002");
  run("0084000004");
  EXPECT_EQ(run("04B0850004" + mac_of("04B0850004", "00000002") + "02"), "1122" + mac_of("1122", "00000002") + "9000");
  // Enciphered: E(Ld data 80..), then the MAC over the ciphertext.
  const std::string cipher = hex(des::encrypt_ecb(bytes(line_key), bytes("03AABBCC80000000")));
  next_random("00000003");
  run("0084000004");
  const std::string write = "04D686000C" + cipher;
  EXPECT_EQ(sw(write + mac_of(write, "00000003")), "9000");
  next_random("00000004");
  run("0084000004");
  const std::string read = run("04B0860004" + mac_of("04B0860004", "00000004") + "03");
  EXPECT_EQ(read, cipher + mac_of(cipher, "00000004") + "9000");
}

TEST_F(Cos, PurseFollowsTheWorkedLoadAndPurchase) {
  make_application();
  ASSERT_EQ(authenticate(kAppKey), "9000");
  const std::string key = "11223344556677888877665544332211";
  ASSERT_EQ(sw("80D40101 15 3F F0 F0 01 00 " + key), "9000");  // load key 01
  ASSERT_EQ(sw("80D40101 15 3E F0 F0 01 00 " + key), "9000");  // purchase key 01
  ASSERT_EQ(sw("80E00002 07 2F FFFF F1 F1 FFFF"), "9000");     // purse: balance and use after the PIN
  ASSERT_EQ(sw("00A40000021001"), "9000");
  EXPECT_EQ(sw("805C000204"), "6982");
  ASSERT_EQ(sw("0020000103123456"), "9000");
  EXPECT_EQ(run("805C000204"), "000000009000");
  // Load 0x1000 at terminal 001122334455 (the worked example is a deposit load, type 01).
  next_random("11223344");
  EXPECT_EQ(run("805000010B 01 00001000 001122334455 10"),
            "00000000"
            "0000"
            "01"
            "00"
            "11223344"
            "2988AE5A"
            "9000");
  EXPECT_EQ(sw("805200000B 20111221 214822 00000000"), "9302");
  EXPECT_EQ(run("805C000204"), "000000009000");  // nothing changed
  next_random("11223344");
  ASSERT_EQ(sw("805000010B 01 00001000 001122334455 10"), "9000");
  EXPECT_EQ(sw("805200000B 20111221 214822 3A845BF0"), "9000");
  EXPECT_EQ(run("805C000204"), "000010009000");
  EXPECT_EQ(sw("805200000B 20111221 214822 3A845BF0"), "6985");  // used up
  // Purchase 0x1000 with terminal serial 00000001.
  EXPECT_EQ(sw("805001020B 01 00001001 001122334455 0F"), "9401");
  next_random("11223344");
  EXPECT_EQ(run("805001020B 01 00001000 001122334455 0F"),
            "00001000"
            "0000"
            "000000"
            "01"
            "00"
            "11223344"
            "9000");
  const std::string debit = run("805401000F 00000001 20120229 135100 F15CAB75 08");
  ASSERT_EQ(debit.size(), 20u) << debit;
  EXPECT_EQ(debit.substr(8), "56988A139000");
  EXPECT_EQ(run("805C000204"), "000000009000");
  // INITIALIZE then anything else: the transaction is gone.
  next_random("11223344");
  ASSERT_EQ(sw("805000020B 01 00000010 001122334455 10"), "9000");
  ASSERT_EQ(sw("805C000204"), "9000");
  EXPECT_EQ(sw("805200000B 20111221 214822 3A845BF0"), "6985");
  EXPECT_EQ(sw("805000020B 07 00000010 001122334455 10"), "9403");  // no key 07
}

TEST_F(Cos, GetResponseServesHeldData) {
  const auto held = bytes("0102030405");
  os_->hold_response(held);
  EXPECT_EQ(sw("00C0000006"), "6C05");
  EXPECT_EQ(run("00C0000002"), "01026103");
  EXPECT_EQ(run("00C0000003"), "0304059000");
  EXPECT_EQ(sw("00C0000001"), "6985");
  os_->hold_response(held);
  EXPECT_EQ(sw("00A40000023F00"), "9000");  // any other command drops it
  EXPECT_EQ(sw("00C0000005"), "6985");
}

}  // namespace
