// The registry of card families: name -> family, one row per family. A new
// family adds its row here and its file under cards/.
#include <array>

#include "card.hpp"
#include "cards/families.hpp"

namespace kelt::lab {
namespace {
const std::array<const CardFamily*, 4> kFamilies = {&kMifareS50, &kMifareS70, &kCpu, &kCpuB};
}

const CardFamily* find_family(std::string_view name) {
  for (const CardFamily* family : kFamilies) {
    if (family->name == name) return family;
  }
  return nullptr;
}

std::span<const CardFamily* const> all_families() { return kFamilies; }

}  // namespace kelt::lab
