// The Classic command set for cards that answer as a Classic card part of
// their life: a Mifare Plus at security level 1 is a Classic card of its
// size (2K: 128 blocks, SAK 08; 4K: 256 blocks, SAK 18).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "../card.hpp"

namespace kelt::lab {

enum class ClassicSize : uint8_t { Plus2k, Plus4k };

// The "main" area of such a card: block 0 with UID, SAK and ATQA, every
// sector trailer with key as key A and key B and the transport access bytes,
// and (with_text) the lab's text in block 1.
MemoryArea classic_main_area(ClassicSize size, std::span<const uint8_t> uid, std::span<const uint8_t, 6> key,
                             bool with_text);
// A Classic card over an image of one area "main" as classic_main_area makes
// it; nullptr with why set when it does not fit.
std::unique_ptr<Card> make_classic_card(ClassicSize size, CardImage image, std::string& why);

}  // namespace kelt::lab
