#include "contact_memory.hpp"

namespace kelt::lab::contact_memory {

bool serial_acceptable(std::span<const uint8_t> serial) { return serial.size() == kSerialSize; }

std::vector<uint8_t> random_serial(std::mt19937_64& random, size_t size) {
  std::vector<uint8_t> serial(size);
  for (auto& b : serial) b = static_cast<uint8_t>(random());
  return serial;
}

}  // namespace kelt::lab::contact_memory
