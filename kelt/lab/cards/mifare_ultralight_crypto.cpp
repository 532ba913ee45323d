#include "mifare_ultralight_crypto.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>

namespace kelt::mifare_ultralight {
namespace {
constexpr size_t kLongestMessage = 2 * kDesBlock;  // RndA | RndB'
}

bool des3_cbc(std::span<const uint8_t, kKeySize> key, DesBlock& iv, std::span<uint8_t> data, bool encrypt) {
  if (data.empty() || data.size() % kDesBlock != 0 || data.size() > kLongestMessage) return false;
  const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                EVP_CIPHER_CTX_free);
  if (!context) return false;
  if (EVP_CipherInit_ex(context.get(), EVP_des_ede_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
    return false;
  EVP_CIPHER_CTX_set_padding(context.get(), 0);
  std::array<uint8_t, kLongestMessage + kDesBlock> out{};
  int written = 0;
  int final_written = 0;
  const bool ok =
      EVP_CipherUpdate(context.get(), out.data(), &written, data.data(), static_cast<int>(data.size())) == 1 &&
      EVP_CipherFinal_ex(context.get(), out.data() + written, &final_written) == 1 &&
      static_cast<size_t>(written + final_written) == data.size();
  if (!ok) return false;
  // The next IV is the last ciphertext block: the output when encrypting, the input when decrypting.
  const uint8_t* last_cipher = (encrypt ? out.data() : data.data()) + data.size() - kDesBlock;
  std::copy_n(last_cipher, kDesBlock, iv.begin());
  std::copy_n(out.begin(), data.size(), data.begin());
  return true;
}

bool random_bytes(std::span<uint8_t> bytes) { return RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) == 1; }

}  // namespace kelt::mifare_ultralight
