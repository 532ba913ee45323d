#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "../../kelt/lab/iso14443a.hpp"

namespace {

namespace a = kelt::iso14443a;

TEST(CrcA, MatchesTheStandardVectors) {
  struct Vector {
    std::vector<uint8_t> data;
    uint8_t low;
    uint8_t high;
  };
  for (const auto& v : {Vector{{0x00, 0x00}, 0xA0, 0x1E}, Vector{{0x12, 0x34}, 0x26, 0xCF},
                        Vector{{0x93, 0x70, 0x88, 0x04, 0x12, 0x19, 0x87}, 0x16, 0xF9}}) {
    std::vector<uint8_t> frame = v.data;
    frame.resize(frame.size() + 2);
    a::put_crc_a(frame);
    EXPECT_EQ(frame[frame.size() - 2], v.low);  // low byte first
    EXPECT_EQ(frame[frame.size() - 1], v.high);
    EXPECT_TRUE(a::crc_a_ok(frame));
    frame[0] ^= 0x01;
    EXPECT_FALSE(a::crc_a_ok(frame));
  }
}

TEST(Uid, TheCascadeTagNeverStartsAUid) {
  const std::array<uint8_t, 4> cascade = {0x88, 1, 2, 3};
  const std::array<uint8_t, 5> odd_size = {1, 2, 3, 4, 5};
  const std::array<uint8_t, 7> double_size = {0x04, 1, 2, 3, 4, 5, 6};
  EXPECT_FALSE(a::uid_acceptable(cascade));
  EXPECT_FALSE(a::uid_acceptable(odd_size));
  EXPECT_TRUE(a::uid_acceptable(double_size));
  std::mt19937_64 random(7);
  for (int i = 0; i < 200; ++i) {
    EXPECT_TRUE(a::uid_acceptable(a::random_uid(random, 4)));
    EXPECT_EQ(a::random_uid(random, 7)[0], 0x04);
  }
}

}  // namespace
