// The card families of the lab; card_registry.cpp lists them in one table.
#pragma once

#include "../card.hpp"

namespace kelt::lab {

extern const CardFamily kMifareS50;
extern const CardFamily kMifareS70;
extern const CardFamily kCpu;
extern const CardFamily kCpuB;

}  // namespace kelt::lab
