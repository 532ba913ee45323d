// The contactless CPU card path that other library functions share: the
// card operating system's functions (cos.cpp) ride on it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "call.hpp"

namespace kelt::api {

// Wakes and selects the Type A card in the field and opens its ISO 14443-4
// session with RATS; ats receives the ATS.
int activate_contactless_cpu(ReaderCall& call, std::vector<uint8_t>& ats);

// One APDU in ISO 14443-4 blocks to the activated card; answer receives its
// answer with the status word. KELT_E_CARD_NOT_RESET before an activation
// (or after a request or a field reset ended it).
int exchange_contactless_apdu(ReaderCall& call, std::span<const uint8_t> command, std::vector<uint8_t>& answer);

}  // namespace kelt::api
