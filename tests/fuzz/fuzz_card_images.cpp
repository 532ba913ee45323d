// Card image files (bin, mfd, eml, json, dump) as users bring them from other
// tools. The first byte picks the format and the family hint. An image that
// is read must write back and read again as the same memory and UID.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lab/card.hpp"
#include "lab/card_images.hpp"

using namespace kelt::lab;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 64 * 1024) return 0;
  constexpr images::Format kFormats[] = {images::Format::Binary, images::Format::Mfd, images::Format::Eml,
                                         images::Format::Json, images::Format::MctDump};
  const images::Format format = kFormats[data[0] % 5];
  const auto families = all_families();
  const std::string_view hint = (data[0] / 5) % 2 == 0 || families.empty()
                                    ? std::string_view()
                                    : families[(data[0] / 10) % families.size()]->name;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string why;
  const auto read = images::read_image(text, format, {hint, (data[0] & 0x80) ? 0x00 : -1}, why);
  if (!read) {
    if (why.empty()) std::abort();  // refused without saying why
    return 0;
  }
  if (read->memory.size() != read->profile->memory_size) std::abort();
  CardImage card;
  card.family = std::string(read->profile->family);
  card.uid = read->uid;
  card.areas.push_back({"main", read->memory});
  const auto written =
      images::write_image(card, format == images::Format::MctDump ? format : images::Format::Json, why);
  if (!written) std::abort();  // what was read can be written
  const auto again = images::read_image(*written, format == images::Format::MctDump ? format : images::Format::Json,
                                        {read->profile->family, -1}, why);
  if (!again || again->memory != read->memory) std::abort();
  if (!read->uid.empty() && again->uid != read->uid) std::abort();
  return 0;
}
