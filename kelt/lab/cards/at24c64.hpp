// AT24C64 as both sides of the contact see it: an I2C EEPROM addressed as
// device A0 (its address pins are tied low on a card). The card model and the
// reader the API layer plays share it.
//
// Each command is one I2C transaction from START to STOP, as the bytes the
// reader puts on the bus (the chip acknowledges each; an empty answer):
//   A0                      acknowledge poll
//   A0 ADDR_HIGH ADDR_LOW   set the address counter (a "dummy write")
//   A0 ADDR_HIGH ADDR_LOW D...  page write: the bytes go to ADDR, ADDR+1, ...
//                           within ADDR's 32-byte page, wrapping to the
//                           page's start as the chip's counter does
// A read answers with data:
//   A1 COUNT                COUNT bytes from the address counter on; the
//                           counter runs on and wraps at the end of memory
// The chip ignores the three high bits of ADDR_HIGH. Any other device address
// gets no acknowledge (silence).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelt::at24c64 {

inline constexpr uint8_t kDeviceWrite = 0xA0;
inline constexpr uint8_t kDeviceRead = 0xA1;
inline constexpr size_t kMemorySize = 8192;  // bytes
inline constexpr size_t kPageSize = 32;      // bytes a single write reaches
inline constexpr size_t kAddressSize = 2;

}  // namespace kelt::at24c64
