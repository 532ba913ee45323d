#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>

#include "mifare_plus.hpp"

namespace kelt::mifare_plus {
namespace {
constexpr size_t kLongestMessage = 2 * kRandomSize;  // RndA | RndB rotated
}

bool aes_cbc(std::span<const uint8_t, kAesKeySize> key, std::span<uint8_t> data, bool encrypt) {
  if (data.empty() || data.size() % kBlockSize != 0 || data.size() > kLongestMessage) return false;
  const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                EVP_CIPHER_CTX_free);
  if (!context) return false;
  const std::array<uint8_t, kBlockSize> iv{};
  if (EVP_CipherInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
    return false;
  EVP_CIPHER_CTX_set_padding(context.get(), 0);
  std::array<uint8_t, kLongestMessage + kBlockSize> out{};
  int written = 0;
  int final_written = 0;
  const bool ok =
      EVP_CipherUpdate(context.get(), out.data(), &written, data.data(), static_cast<int>(data.size())) == 1 &&
      EVP_CipherFinal_ex(context.get(), out.data() + written, &final_written) == 1 &&
      static_cast<size_t>(written + final_written) == data.size();
  if (!ok) return false;
  std::copy_n(out.begin(), data.size(), data.begin());
  return true;
}

bool random_bytes(std::span<uint8_t> bytes) { return RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) == 1; }

}  // namespace kelt::mifare_plus
