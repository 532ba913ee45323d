#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "kelt.h"

namespace {

struct StatusEntry {
  const char* name;
  int number;
  const char* message;
};

constexpr StatusEntry kStatuses[] = {
#define KELT_TEST_STATUS_(name, number, message) {#name, number, message},
    KELT_STATUS_LIST(KELT_TEST_STATUS_)
#undef KELT_TEST_STATUS_
};

TEST(Status, EveryCodeHasItsOwnNumberAndAMessage) {
  std::set<int> numbers;
  for (const auto& status : kStatuses) {
    EXPECT_TRUE(numbers.insert(status.number).second) << status.name << " repeats " << status.number;
    // Callers keep some results in 16 signed bits.
    EXPECT_GE(status.number, 0) << status.name;
    EXPECT_LT(status.number, 32768) << status.name;
    EXPECT_GT(std::strlen(status.message), 0u) << status.name;
    EXPECT_STREQ(kelt_strerror(status.number), status.message) << status.name;
  }
  EXPECT_EQ(kStatuses[0].number, KELT_OK);
  EXPECT_EQ(KELT_OK, 0);
}

TEST(Status, UnknownNumbersHaveAMessageToo) {
  EXPECT_STREQ(kelt_strerror(-1), "unknown status");
  EXPECT_STREQ(kelt_strerror(9999), "unknown status");
}

}  // namespace
