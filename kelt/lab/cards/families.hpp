// The card families of the lab; card_registry.cpp lists them in one table.
#pragma once

#include "../card.hpp"

namespace kelt::lab {

extern const CardFamily kMifareS50;
extern const CardFamily kMifareS70;
extern const CardFamily kIcodeSli;
extern const CardFamily kEm4100;
extern const CardFamily kAt88rf020;

}  // namespace kelt::lab
