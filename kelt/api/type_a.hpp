// The reader's ISO 14443 A front end, shared by the functions of the Type A
// card families.
#pragma once

#include <cstdint>
#include <span>

#include "call.hpp"

namespace kelt::api {

// Sends a frame to the Type A card in the field; silence when the reader is
// set to another protocol or no such card is there.
lab::Answer send_type_a(ReaderCall& call, std::span<const uint8_t> frame, uint8_t last_bits,
                        std::span<uint8_t, lab::kMaxAnswer> answer);

// Wakes (WUPA, so a halted card too) and selects the Type A card in the field
// through its cascade levels, as rk_card and rk_select2 do; sak receives the
// final SAK.
int activate_type_a(ReaderCall& call, uint8_t& sak);

}  // namespace kelt::api
