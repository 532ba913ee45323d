// ISO 14443 Type B activation through the library.
#include "kelt.h"
#include "lab_fixture.h"

namespace {

using kelt_test::LabFixture;

class TypeB : public LabFixture {
 protected:
  void SetUp() override {
    LabFixture::SetUp();
    handle_ = rk_init(KELT_PORT_USB, 0);
    ASSERT_GT(handle_, 0);
  }
  int handle_ = 0;
};

TEST_F(TypeB, ArgumentsAreCheckedAndOutputsKeptOnFailure) {
  ASSERT_EQ(rk_config_card(handle_, 'B'), KELT_OK);
  unsigned char answer[14];
  std::fill(std::begin(answer), std::end(answer), 0xEE);
  EXPECT_EQ(rk_request_b(handle_, 2, 0, 0, answer), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(rk_request_b(handle_, 0, 0, 5, answer), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(rk_request_b(handle_, 0, 0, 0, nullptr), KELT_E_BAD_ARGUMENT);
  const unsigned char pupi[4] = {1, 2, 3, 4};
  EXPECT_EQ(rk_attrib(handle_, pupi, 15), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(rk_attrib(handle_, nullptr, 0), KELT_E_BAD_ARGUMENT);
  for (unsigned char b : answer) EXPECT_EQ(b, 0xEE);
}

TEST_F(TypeB, NothingAnswersWithoutATypeBCard) {
  ASSERT_EQ(kelt_lab_remove_card(1, "field", nullptr), KELT_OK);
  ASSERT_EQ(rk_config_card(handle_, 'B'), KELT_OK);
  unsigned char answer[14] = {};
  const unsigned char pupi[4] = {1, 2, 3, 4};
  EXPECT_EQ(rk_request_b(handle_, 0, 0, 0, answer), KELT_E_NO_CARD);
  EXPECT_EQ(rk_attrib(handle_, pupi, 0), KELT_E_NO_CARD);
}

}  // namespace
