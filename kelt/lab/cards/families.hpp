// The family table: every card family the lab knows, one row each, in the
// order keltlab lists them. A row names the CardFamily that the family's
// model file defines (in namespace kelt::lab); the registry, lab files,
// keltlab's listing and help, and the library's family tests all follow
// this table, so a new family is its model file plus its row here.
#pragma once

#include "../card.hpp"

#define KELT_LAB_CARD_FAMILIES(row)                                                                          \
  row(kMifareS50) row(kMifareS70) row(kMifareUltralight) row(kMifareUltralightC) row(kSle4442) row(kSle4428) \
      row(kAt24c64) row(kIcodeSli) row(kEm4100) row(kAt88rf020) row(kCpu) row(kCpuB) row(kMifarePlus2k)      \
          row(kMifarePlus4k)

namespace kelt::lab {

#define KELT_LAB_DECLARE_FAMILY(family) extern const CardFamily family;
KELT_LAB_CARD_FAMILIES(KELT_LAB_DECLARE_FAMILY)
#undef KELT_LAB_DECLARE_FAMILY

}  // namespace kelt::lab
