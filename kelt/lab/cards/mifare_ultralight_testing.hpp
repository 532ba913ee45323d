// An Ultralight C model whose random numbers come from the caller, so that a
// test can replay the datasheet's worked authentication. The lab's cards use
// the operating system's generator.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "../card.hpp"

namespace kelt::lab {

// Fills the bytes; false when no random numbers could be had.
using RandomBytes = std::function<bool(std::span<uint8_t>)>;

// nullptr with why set when the image does not fit the family.
std::unique_ptr<Card> make_ultralight_c_with(CardImage image, RandomBytes random, std::string& why);

}  // namespace kelt::lab
