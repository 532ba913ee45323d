// The reader models Pavo accepts, by the beginning of the version text a
// reader reports. Add a model's prefix to its list.
#pragma once

#include <array>
#include <string_view>

namespace pavo {

inline constexpr std::array<std::string_view, 1> kUsbReaderModels = { "KR-U" };
inline constexpr std::array<std::string_view, 1> kSerialReaderModels = { "KR-S" };

bool isUsbReaderModel(std::string_view version);
bool isSerialReaderModel(std::string_view version);

} // namespace pavo
