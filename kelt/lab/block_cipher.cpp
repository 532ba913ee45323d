#include "block_cipher.hpp"

#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#ifndef KELT_CRYPTO_SONAME
#error "KELT_CRYPTO_SONAME names the OpenSSL crypto library the build was made against"
#endif

namespace kelt::block_cipher {
namespace {

constexpr size_t kKeySize = 16;
constexpr size_t kLargestBlock = 16;
constexpr size_t kMostBlocks = 2;
constexpr size_t kDesBlock = 8;

// The OpenSSL functions the library calls, found in the library the build
// was compiled against (by its soname, through the system's loader path).
struct CryptoApi {
  decltype(&::EVP_CIPHER_CTX_new) cipher_ctx_new;
  decltype(&::EVP_CIPHER_CTX_free) cipher_ctx_free;
  decltype(&::EVP_CIPHER_CTX_set_padding) cipher_ctx_set_padding;
  decltype(&::EVP_CIPHER_get_block_size) cipher_block_size;
  decltype(&::EVP_CipherInit_ex) cipher_init;
  decltype(&::EVP_CipherUpdate) cipher_update;
  decltype(&::EVP_CipherFinal_ex) cipher_final;
  decltype(&::EVP_aes_128_cbc) aes_128_cbc;
  decltype(&::EVP_des_ede_cbc) des_ede_cbc;
  decltype(&::EVP_des_ede3_ecb) des_ede3_ecb;
  decltype(&::RAND_bytes) rand_bytes;
};

template <class Function>
bool find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

// What the first use found: the table, or why there is none.
struct Loaded {
  CryptoApi table{};
  std::string failure;
};

Loaded load() {
  Loaded loaded;
  CryptoApi& table = loaded.table;
  void* library = ::dlopen(KELT_CRYPTO_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = ::dlerror();
    loaded.failure = why ? why : KELT_CRYPTO_SONAME " could not be loaded";
  } else if (!find(library, "EVP_CIPHER_CTX_new", table.cipher_ctx_new) ||
             !find(library, "EVP_CIPHER_CTX_free", table.cipher_ctx_free) ||
             !find(library, "EVP_CIPHER_CTX_set_padding", table.cipher_ctx_set_padding) ||
             !find(library, "EVP_CIPHER_get_block_size", table.cipher_block_size) ||
             !find(library, "EVP_CipherInit_ex", table.cipher_init) ||
             !find(library, "EVP_CipherUpdate", table.cipher_update) ||
             !find(library, "EVP_CipherFinal_ex", table.cipher_final) ||
             !find(library, "EVP_aes_128_cbc", table.aes_128_cbc) ||
             !find(library, "EVP_des_ede_cbc", table.des_ede_cbc) ||
             !find(library, "EVP_des_ede3_ecb", table.des_ede3_ecb) ||
             !find(library, "RAND_bytes", table.rand_bytes)) {
    loaded.failure = KELT_CRYPTO_SONAME " lacks a function the library calls";
  }
  return loaded;
}

// Loaded once per process, by the first thread that needs it; a library
// that could not be loaded is not tried again (the reason stays readable).
const Loaded& loaded() {
  static const Loaded once = load();
  return once;
}

const CryptoApi* crypto() { return loaded().failure.empty() ? &loaded().table : nullptr; }

struct ContextDeleter {
  const CryptoApi* api;
  void operator()(EVP_CIPHER_CTX* context) const { api->cipher_ctx_free(context); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter>;

}  // namespace

bool cbc(Cipher cipher, std::span<const uint8_t> key, std::span<uint8_t> iv, std::span<uint8_t> data, bool encrypt) {
  const CryptoApi* api = crypto();
  if (api == nullptr) return false;
  const EVP_CIPHER* algorithm = cipher == Cipher::Aes128 ? api->aes_128_cbc() : api->des_ede_cbc();
  const auto block = static_cast<size_t>(api->cipher_block_size(algorithm));
  if (key.size() != kKeySize || iv.size() != block || data.empty() || data.size() % block != 0 ||
      data.size() > kMostBlocks * block)
    return false;
  const Context context(api->cipher_ctx_new(), ContextDeleter{api});
  if (!context) return false;
  if (api->cipher_init(context.get(), algorithm, nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1) return false;
  api->cipher_ctx_set_padding(context.get(), 0);
  std::array<uint8_t, (kMostBlocks + 1) * kLargestBlock> out{};
  int written = 0;
  int final_written = 0;
  const bool ok =
      api->cipher_update(context.get(), out.data(), &written, data.data(), static_cast<int>(data.size())) == 1 &&
      api->cipher_final(context.get(), out.data() + written, &final_written) == 1 &&
      static_cast<size_t>(written + final_written) == data.size();
  if (!ok) return false;
  // The last ciphertext block: the output when enciphering, the input when deciphering.
  const uint8_t* last_cipher = (encrypt ? out.data() : data.data()) + data.size() - block;
  std::copy_n(last_cipher, block, iv.begin());
  std::copy_n(out.begin(), data.size(), data.begin());
  return true;
}

// Single DES as three-key triple DES with the key thrice (K1 = K2 = K3
// reduces EDE to one DES), which OpenSSL's default provider offers where
// plain DES is only in the legacy one.
bool des_ecb(std::span<const uint8_t, 8> key, std::span<const uint8_t, 8> in, bool encrypt, std::span<uint8_t, 8> out) {
  const CryptoApi* api = crypto();
  if (api == nullptr) return false;
  std::array<uint8_t, 3 * kDesBlock> triple{};
  for (size_t i = 0; i < 3; ++i)
    std::copy(key.begin(), key.end(), triple.begin() + static_cast<std::ptrdiff_t>(i * kDesBlock));
  std::array<uint8_t, 2 * kDesBlock> result{};
  const Context context(api->cipher_ctx_new(), ContextDeleter{api});
  int written = 0;
  const bool done =
      context &&
      api->cipher_init(context.get(), api->des_ede3_ecb(), nullptr, triple.data(), nullptr, encrypt ? 1 : 0) == 1 &&
      api->cipher_ctx_set_padding(context.get(), 0) == 1 &&
      api->cipher_update(context.get(), result.data(), &written, in.data(), static_cast<int>(in.size())) == 1 &&
      written == static_cast<int>(kDesBlock);
  wipe(triple);
  if (done) std::copy_n(result.begin(), kDesBlock, out.begin());
  wipe(result);
  return done;
}

bool random_bytes(std::span<uint8_t> bytes) {
  const CryptoApi* api = crypto();
  return api != nullptr && api->rand_bytes(bytes.data(), static_cast<int>(bytes.size())) == 1;
}

void wipe(std::span<uint8_t> bytes) { ::explicit_bzero(bytes.data(), bytes.size()); }

std::string crypto_load_failure() { return loaded().failure; }

}  // namespace kelt::block_cipher
