// The card families of the lab; card_registry.cpp lists them in one table.
#pragma once

#include "../card.hpp"

namespace kelt::lab {

extern const CardFamily kMifareS50;
extern const CardFamily kMifareS70;
extern const CardFamily kSle4442;
extern const CardFamily kSle4428;
extern const CardFamily kAt24c64;

}  // namespace kelt::lab
