#include "card.hpp"

#include <array>

namespace kelt::lab {
namespace {
constexpr std::array<std::string_view, kSlotCount> kSlotNames = {"field", "contact", "sam1", "sam2", "sam3"};
}

std::string_view slot_name(Slot slot) { return kSlotNames[static_cast<size_t>(slot)]; }

bool parse_slot(std::string_view name, Slot& slot) {
  for (size_t i = 0; i < kSlotNames.size(); ++i) {
    if (kSlotNames[i] == name) {
      slot = static_cast<Slot>(i);
      return true;
    }
  }
  return false;
}

MemoryArea* CardImage::area(std::string_view name) {
  for (auto& a : areas) {
    if (a.name == name) return &a;
  }
  return nullptr;
}

const MemoryArea* CardImage::area(std::string_view name) const { return const_cast<CardImage*>(this)->area(name); }

Answer Card::transceive(Frame, std::span<uint8_t, kMaxAnswer>) { return silence(); }

size_t Card::power_on(std::span<uint8_t, kMaxAnswer>) { return 0; }

Answer Card::exchange(std::span<const uint8_t>, std::span<uint8_t, kMaxAnswer>) { return silence(); }

const std::string* CardFile::attribute(std::string_view name) const {
  for (const auto& [key, value] : attributes) {
    if (key == name) return &value;
  }
  return nullptr;
}

CardFile* CardImage::file(std::string_view path) {
  for (auto& f : files) {
    if (f.path == path) return &f;
  }
  return nullptr;
}

const CardFile* CardImage::file(std::string_view path) const { return const_cast<CardImage*>(this)->file(path); }

}  // namespace kelt::lab
