#include "block_cipher.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <memory>

namespace kelt::block_cipher {
namespace {

constexpr size_t kKeySize = 16;
constexpr size_t kLargestBlock = 16;
constexpr size_t kMostBlocks = 2;

const EVP_CIPHER* evp_cipher(Cipher cipher) { return cipher == Cipher::Aes128 ? EVP_aes_128_cbc() : EVP_des_ede_cbc(); }

}  // namespace

bool cbc(Cipher cipher, std::span<const uint8_t> key, std::span<uint8_t> iv, std::span<uint8_t> data, bool encrypt) {
  const EVP_CIPHER* algorithm = evp_cipher(cipher);
  const auto block = static_cast<size_t>(EVP_CIPHER_get_block_size(algorithm));
  if (key.size() != kKeySize || iv.size() != block || data.empty() || data.size() % block != 0 ||
      data.size() > kMostBlocks * block)
    return false;
  const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                EVP_CIPHER_CTX_free);
  if (!context) return false;
  if (EVP_CipherInit_ex(context.get(), algorithm, nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1) return false;
  EVP_CIPHER_CTX_set_padding(context.get(), 0);
  std::array<uint8_t, (kMostBlocks + 1) * kLargestBlock> out{};
  int written = 0;
  int final_written = 0;
  const bool ok =
      EVP_CipherUpdate(context.get(), out.data(), &written, data.data(), static_cast<int>(data.size())) == 1 &&
      EVP_CipherFinal_ex(context.get(), out.data() + written, &final_written) == 1 &&
      static_cast<size_t>(written + final_written) == data.size();
  if (!ok) return false;
  // The last ciphertext block: the output when enciphering, the input when deciphering.
  const uint8_t* last_cipher = (encrypt ? out.data() : data.data()) + data.size() - block;
  std::copy_n(last_cipher, block, iv.begin());
  std::copy_n(out.begin(), data.size(), data.begin());
  return true;
}

bool random_bytes(std::span<uint8_t> bytes) { return RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) == 1; }

}  // namespace kelt::block_cipher
