// The lab's reader behind the interface: who may open it, when it is gone,
// and the transparent frames that families without operations of their own
// use.
#include <array>
#include <memory>

#include "../../kelt/backend/lab/lab_reader.hpp"
#include "lab_fixture.h"

namespace {

using kelt::backend::Protocol;
using kelt::backend::Reader;
using kelt::backend::lab_reader::LabBackend;

template <class Function>
int in_transaction(Reader& reader, Function function) {
  return reader.transaction([](void* context, Reader& r) { return (*static_cast<Function*>(context))(r); }, &function);
}

class LabReader : public kelt_test::LabFixture {
 protected:
  std::unique_ptr<Reader> open_usb() {
    std::unique_ptr<Reader> reader;
    EXPECT_EQ(LabBackend::instance().open(KELT_PORT_USB, 0, reader), KELT_OK) << kelt_lab_last_error();
    return reader;
  }
};

TEST_F(LabReader, TransparentFramesReachOnlyTheCardOfTheChosenProtocol) {
  const auto reader = open_usb();
  ASSERT_TRUE(reader);
  const uint8_t reqa = 0x26;
  std::array<uint8_t, 8> answer{};
  size_t length = 0;
  uint8_t last_bits = 0;
  auto send_reqa = [&](Reader& r) {
    return r.transceive(Protocol::Iso14443A, {&reqa, 1}, 7, answer, length, last_bits);
  };
  ASSERT_EQ(in_transaction(*reader, send_reqa), KELT_OK);
  EXPECT_EQ(length, 2u);
  EXPECT_EQ(answer[0], 0x04) << "the default S50's ATQA";
  EXPECT_EQ(last_bits, 8);

  ASSERT_EQ(in_transaction(*reader, [](Reader& r) { return r.set_protocol(Protocol::Iso14443B); }), KELT_OK);
  EXPECT_EQ(in_transaction(*reader, send_reqa), KELT_E_NO_CARD) << "the front end speaks Type B now";

  std::array<uint8_t, 1> small{};
  ASSERT_EQ(in_transaction(*reader, [](Reader& r) { return r.set_protocol(Protocol::Iso14443A); }), KELT_OK);
  auto send_reqa_to_small_buffer = [&](Reader& r) {
    return r.transceive(Protocol::Iso14443A, {&reqa, 1}, 7, small, length, last_bits);
  };
  EXPECT_EQ(in_transaction(*reader, send_reqa_to_small_buffer), KELT_E_BUFFER_TOO_SMALL);
}

TEST_F(LabReader, AReaderOpensOnceAndIsGoneAfterAResetOrAnUnplug) {
  auto first = open_usb();
  ASSERT_TRUE(first);
  std::unique_ptr<Reader> second;
  EXPECT_EQ(LabBackend::instance().open(KELT_PORT_USB, 0, second), KELT_E_NO_READER) << "open already";
  first.reset();
  first = open_usb();
  ASSERT_TRUE(first);

  int bodies = 0;
  auto body = [&](Reader&) {
    ++bodies;
    return int{KELT_OK};
  };
  ASSERT_EQ(kelt_lab_set_plugged(1, 0), KELT_OK);
  EXPECT_EQ(in_transaction(*first, body), KELT_E_READER_NOT_ANSWERING);
  ASSERT_EQ(kelt_lab_set_plugged(1, 1), KELT_OK);
  EXPECT_EQ(in_transaction(*first, body), KELT_E_READER_NOT_ANSWERING) << "plugged in again, it is another connection";
  EXPECT_EQ(bodies, 0);

  // After a reset the readers opened before are gone, so the reader opens anew.
  ASSERT_EQ(kelt_lab_reset(), KELT_OK);
  EXPECT_EQ(in_transaction(*first, body), KELT_E_BAD_HANDLE);
  const auto again = open_usb();
  ASSERT_TRUE(again);
  EXPECT_EQ(in_transaction(*again, body), KELT_OK);
  EXPECT_EQ(bodies, 1);
}

}  // namespace
