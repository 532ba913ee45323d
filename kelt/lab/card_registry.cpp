// The registry of card families, built from the family table
// (cards/families.hpp).
#include <array>

#include "card.hpp"
#include "cards/families.hpp"

namespace kelt::lab {
namespace {

#define KELT_LAB_FAMILY_POINTER(family) &family,
constexpr const CardFamily* kFamilies[] = {KELT_LAB_CARD_FAMILIES(KELT_LAB_FAMILY_POINTER)};
#undef KELT_LAB_FAMILY_POINTER

}  // namespace

const CardFamily* find_family(std::string_view name) {
  for (const CardFamily* family : kFamilies) {
    if (family->name == name) return family;
  }
  return nullptr;
}

std::span<const CardFamily* const> all_families() { return kFamilies; }

bool fits(const CardFamily& family, Slot slot) {
  switch (slot) {
    case Slot::Field:
      return family.contactless;
    case Slot::Contact:
      return !family.contactless || family.fits_contact_slots;
    case Slot::Sam1:
    case Slot::Sam2:
    case Slot::Sam3:
      return (!family.contactless || family.fits_contact_slots) && family.fits_sam_slots;
  }
  return false;
}

std::string fitting_slots(const CardFamily& family) {
  std::string text;
  for (size_t s = 0; s < kSlotCount; ++s) {
    const auto slot = static_cast<Slot>(s);
    if (!fits(family, slot)) continue;
    if (!text.empty()) text += ' ';
    text += slot_name(slot);
  }
  return text;
}

}  // namespace kelt::lab
