// Opening and closing readers, versions, unplugged readers.
#include <array>
#include <set>
#include <string>

#include "kelt.h"
#include "lab_fixture.h"

namespace {

using kelt_test::LabFixture;

std::string version_of(int handle) {
  std::array<char, KELT_VERSION_SIZE> buffer{};
  if (rk_getver(handle, buffer.data()) != KELT_OK) return "(failed)";
  return buffer.data();
}

using Readers = LabFixture;

TEST_F(Readers, UsbOpensEachPluggedReaderOnceInLabOrder) {
  int second = 0;
  ASSERT_EQ(kelt_lab_add_usb_reader("KR-U200 V1.00", &second), KELT_OK);
  const int h1 = rk_init(KELT_PORT_USB, 0);
  const int h2 = rk_init(KELT_PORT_USB, 0);
  ASSERT_GT(h1, 0);
  ASSERT_GT(h2, 0);
  EXPECT_NE(h1, h2);
  EXPECT_EQ(version_of(h1), KELT_LAB_DEFAULT_USB_VERSION);
  EXPECT_EQ(version_of(h2), "KR-U200 V1.00");
  EXPECT_EQ(rk_init(KELT_PORT_USB, 0), -1) << "every USB reader is open already";

  EXPECT_EQ(rk_exit(h1), KELT_OK);
  EXPECT_EQ(rk_exit(h1), KELT_E_BAD_HANDLE);
  EXPECT_EQ(version_of(h1), "(failed)");
  const int h3 = rk_init(KELT_PORT_USB, 0);
  EXPECT_GT(h3, 0);
  EXPECT_NE(h3, h1) << "a closed handle is never handed out again";
  EXPECT_EQ(version_of(h3), KELT_LAB_DEFAULT_USB_VERSION);
}

TEST_F(Readers, HandlesAreNever32) {
  for (int i = 0; i < 40; ++i) ASSERT_EQ(kelt_lab_add_usb_reader(nullptr, nullptr), KELT_OK);
  std::set<int> handles;
  for (int h; (h = rk_init(KELT_PORT_USB, 0)) != -1;) {
    EXPECT_GT(h, 0);
    EXPECT_NE(h, KELT_HANDLE_NEVER);
    EXPECT_TRUE(handles.insert(h).second);
  }
  EXPECT_EQ(handles.size(), 41u);
}

TEST_F(Readers, SerialOpensOnlyAtItsPortAndExactRate) {
  ASSERT_EQ(kelt_lab_add_serial_reader(2, 9600, "KR-S200 V2.05", nullptr), KELT_OK);
  struct Case {
    int port;
    int baud;
    bool opens;
  };
  const Case cases[] = {{2, 115200, false}, {2, 19200, false}, {3, 9600, false},
                        {6, 9600, false},   {-1, 9600, false}, {KELT_PORT_USB, 9600, false},
                        {2, 9600, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.port) + " at " + std::to_string(c.baud));
    const int handle = rk_init(c.port, c.baud);
    if (!c.opens) {
      EXPECT_EQ(handle, -1);
      continue;
    }
    ASSERT_GT(handle, 0);
    EXPECT_EQ(version_of(handle), "KR-S200 V2.05");
    EXPECT_EQ(rk_init(c.port, c.baud), -1) << "a serial port opens once";
  }
}

TEST_F(Readers, AnUnpluggedReaderStopsAnsweringUntilOpenedAgain) {
  const int handle = rk_init(KELT_PORT_USB, 0);
  ASSERT_GT(handle, 0);
  ASSERT_EQ(rk_beep(handle, 10), KELT_OK);
  ASSERT_EQ(kelt_lab_set_plugged(1, 0), KELT_OK);
  uint32_t tag = 0;
  EXPECT_EQ(rk_beep(handle, 10), KELT_E_READER_NOT_ANSWERING);
  EXPECT_EQ(rk_request(handle, 1, &tag), KELT_E_READER_NOT_ANSWERING);
  EXPECT_EQ(rk_config_card(handle, 'A'), KELT_E_READER_NOT_ANSWERING);
  EXPECT_EQ(rk_init(KELT_PORT_USB, 0), -1) << "nothing is plugged in";

  ASSERT_EQ(kelt_lab_set_plugged(1, 1), KELT_OK);
  EXPECT_EQ(rk_beep(handle, 10), KELT_E_READER_NOT_ANSWERING) << "the old connection is gone";
  const int again = rk_init(KELT_PORT_USB, 0);
  ASSERT_GT(again, 0);
  EXPECT_EQ(rk_beep(again, 10), KELT_OK);
  EXPECT_EQ(rk_exit(handle), KELT_OK) << "an unplugged reader's handle is closed";
  EXPECT_EQ(rk_exit(handle), KELT_E_BAD_HANDLE);
  EXPECT_EQ(rk_exit(again), KELT_OK);
}

TEST_F(Readers, RemovedReaderStopsAnswering) {
  const int handle = rk_init(KELT_PORT_USB, 0);
  ASSERT_GT(handle, 0);
  ASSERT_EQ(kelt_lab_remove_reader(1), KELT_OK);
  EXPECT_EQ(rk_beep(handle, 1), KELT_E_READER_NOT_ANSWERING);
  EXPECT_EQ(kelt_lab_remove_reader(1), KELT_E_LAB_NO_SUCH_READER);
}

TEST_F(Readers, VersionsFillAtMost255Bytes) {
  const std::string longest(254, 'V');
  int id = 0;
  ASSERT_EQ(kelt_lab_remove_reader(1), KELT_OK);
  ASSERT_EQ(kelt_lab_add_usb_reader(longest.c_str(), &id), KELT_OK);
  const int handle = rk_init(KELT_PORT_USB, 0);
  ASSERT_GT(handle, 0);
  std::array<char, 300> buffer;
  buffer.fill('#');
  ASSERT_EQ(rk_getver(handle, buffer.data()), KELT_OK);
  EXPECT_EQ(std::string(buffer.data()), longest);
  EXPECT_EQ(buffer[255], '#') << "wrote past 255 bytes";
  EXPECT_EQ(rk_getver(handle, nullptr), KELT_E_BAD_ARGUMENT);
}

TEST_F(Readers, TheLabRefusesVersionsThatCallersCannotHold) {
  const std::string too_long(255, 'V');
  for (const char* version : {too_long.c_str(), "", "KR-U100\nV3"}) {
    EXPECT_EQ(kelt_lab_add_usb_reader(version, nullptr), KELT_E_BAD_ARGUMENT);
  }
  EXPECT_EQ(kelt_lab_add_serial_reader(6, 9600, nullptr, nullptr), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(kelt_lab_add_serial_reader(0, 9601, nullptr, nullptr), KELT_E_BAD_ARGUMENT);
  ASSERT_EQ(kelt_lab_add_serial_reader(1, 9600, nullptr, nullptr), KELT_OK);
  EXPECT_EQ(kelt_lab_add_serial_reader(1, 115200, nullptr, nullptr), KELT_E_LAB_PORT_TAKEN);
}

TEST_F(Readers, UnknownHandlesAreRefused) {
  uint32_t tag = 0x1234;
  EXPECT_EQ(rk_request(0, 0, &tag), KELT_E_BAD_HANDLE);
  EXPECT_EQ(rk_beep(77, 1), KELT_E_BAD_HANDLE);
  EXPECT_EQ(rk_exit(-1), KELT_E_BAD_HANDLE);
  EXPECT_EQ(tag, 0x1234u);
}

}  // namespace
