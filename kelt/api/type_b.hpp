// The reader's ISO 14443 B front end, shared by the functions of the Type B
// card families.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "call.hpp"

namespace kelt::api {

// Sends a frame (CRC_B included) to the Type B card in the field; silence
// when the reader is set to another protocol or no such card is there.
lab::Answer send_type_b(ReaderCall& call, std::span<const uint8_t> frame, std::span<uint8_t, lab::kMaxAnswer> answer);

// Sends payload with its CRC_B (payload: at most kMaxAnswer - 2 bytes) and
// checks the CRC_B of the answer. On KELT_OK answer holds the answer's
// length bytes without the CRC_B; KELT_E_NO_CARD when nothing answered,
// KELT_E_TRANSMISSION for an answer without a valid CRC_B.
int exchange_type_b(ReaderCall& call, std::span<const uint8_t> payload, std::span<uint8_t, lab::kMaxAnswer> answer,
                    size_t& length);

}  // namespace kelt::api
