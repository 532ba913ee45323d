// ISO 15693 as both sides of the air interface see it: request flags, command
// codes, error codes and the ICODE SLI's memory. The card model and the reader
// the API layer plays share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kelt::iso15693 {

inline constexpr size_t kUidSize = 8;  // least significant byte first on air
inline constexpr size_t kCrcSize = 2;

// Request flags (byte 0 of every request).
inline constexpr uint8_t kFlagHighRate = 0x02;
inline constexpr uint8_t kFlagInventory = 0x04;
// ... with the inventory flag:
inline constexpr uint8_t kFlagAfi = 0x10;
inline constexpr uint8_t kFlagOneSlot = 0x20;
// ... without it:
inline constexpr uint8_t kFlagSelect = 0x10;
inline constexpr uint8_t kFlagAddress = 0x20;
inline constexpr uint8_t kFlagOption = 0x40;

// Response flags: 01 means an error code follows.
inline constexpr uint8_t kResponseOk = 0x00;
inline constexpr uint8_t kResponseError = 0x01;

// Commands.
inline constexpr uint8_t kInventory = 0x01;
inline constexpr uint8_t kStayQuiet = 0x02;
inline constexpr uint8_t kReadSingleBlock = 0x20;
inline constexpr uint8_t kWriteSingleBlock = 0x21;
inline constexpr uint8_t kLockBlock = 0x22;
inline constexpr uint8_t kReadMultipleBlocks = 0x23;
inline constexpr uint8_t kSelect = 0x25;
inline constexpr uint8_t kResetToReady = 0x26;
inline constexpr uint8_t kWriteAfi = 0x27;
inline constexpr uint8_t kLockAfi = 0x28;
inline constexpr uint8_t kWriteDsfid = 0x29;
inline constexpr uint8_t kLockDsfid = 0x2A;
inline constexpr uint8_t kGetSystemInformation = 0x2B;
inline constexpr uint8_t kGetBlockSecurityStatus = 0x2C;

// Error codes (after response flags 01).
inline constexpr uint8_t kErrorNotSupported = 0x01;
inline constexpr uint8_t kErrorNotRecognised = 0x02;
inline constexpr uint8_t kErrorOptionNotSupported = 0x03;
inline constexpr uint8_t kErrorUnknown = 0x0F;
inline constexpr uint8_t kErrorNoSuchBlock = 0x10;
inline constexpr uint8_t kErrorAlreadyLocked = 0x11;
inline constexpr uint8_t kErrorLocked = 0x12;
inline constexpr uint8_t kErrorProgramming = 0x13;
inline constexpr uint8_t kErrorLockFailed = 0x14;

// System information: info flags of the fields that follow the UID.
inline constexpr uint8_t kInfoDsfid = 0x01;
inline constexpr uint8_t kInfoAfi = 0x02;
inline constexpr uint8_t kInfoMemorySize = 0x04;
inline constexpr uint8_t kInfoIcReference = 0x08;
// flags, info flags, UID, DSFID, AFI, blocks - 1, block size - 1, IC reference.
inline constexpr size_t kSystemInformationSize = 2 + kUidSize + 5;  // 15 bytes
inline constexpr size_t kInventoryAnswerSize = 2 + kUidSize;        // flags, DSFID, UID

// Block security status: bit 0 set for a locked block.
inline constexpr uint8_t kBlockLocked = 0x01;

// ICODE SLI memory: 28 user blocks of 4 bytes.
inline constexpr size_t kSliBlocks = 28;
inline constexpr size_t kSliBlockSize = 4;

// The ISO 15693 CRC is that of ISO/IEC 13239, the same as CRC_B: 0x8408
// reflected, register 0xFFFF, final complement, low byte first.
uint16_t crc(std::span<const uint8_t> data);
void put_crc(std::span<uint8_t> frame_with_room);
bool crc_ok(std::span<const uint8_t> frame_with_crc);

}  // namespace kelt::iso15693
