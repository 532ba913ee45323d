// The card operating system's functions: each call is the terminal's APDUs
// (cos_terminal.hpp) to the contactless CPU card in the field, carried in
// ISO 14443-4 blocks. A call made while no card is activated activates it
// first, as RKCosReset does.
#include "call.hpp"
#include "cos_terminal.hpp"
#include "cpu_contactless.hpp"

using namespace kelt::api;
using trace::Bytes;
using trace::Out;
using trace::Secret;

namespace term = kelt::cos_terminal;

namespace {

term::Link link_of(ReaderCall& call) {
  return [&call](std::span<const uint8_t> command, std::vector<uint8_t>& answer) {
    const int status = exchange_contactless_apdu(call, command, answer);
    if (status != KELT_E_CARD_NOT_RESET) return status;
    std::vector<uint8_t> ats;
    if (const int activated = activate_contactless_cpu(call, ats)) return activated;
    return exchange_contactless_apdu(call, command, answer);
  };
}

// Key bytes as the calls pass them; a null pointer is no key at all.
std::span<const uint8_t> key_of(const unsigned char* key, unsigned char length) {
  return key == nullptr ? std::span<const uint8_t>{} : std::span<const uint8_t>(key, length);
}

// Runs an operation of the terminal on the reader's card.
template <class Operation, class... TraceArgs>
int cos_call(const char* function, int handle, Operation&& operation, const TraceArgs&... trace_args) {
  return reader_call(
      function, handle,
      [&](ReaderCall& call) {
        const term::Link link = link_of(call);
        return operation(link);
      },
      trace_args...);
}

}  // namespace

extern "C" {

KELT_API int RKCosReset(int handle, unsigned char* atr, int* atr_len) {
  return reader_call(
      "RKCosReset", handle,
      [&](ReaderCall& call) {
        if (atr == nullptr || atr_len == nullptr) return int{KELT_E_BAD_ARGUMENT};
        std::vector<uint8_t> ats;
        if (const int status = activate_contactless_cpu(call, ats)) return status;
        std::copy(ats.begin(), ats.end(), atr);
        *atr_len = static_cast<int>(ats.size());
        return int{KELT_OK};
      },
      Out{"atr"}, Out{"atr_len"});
}

KELT_API int RKCosSelecteApp(int handle) {
  return cos_call("RKCosSelecteApp", handle, [](const term::Link& link) { return term::select_main_app(link); });
}

KELT_API int RKCosSelectDirectory(int handle, unsigned short fid) {
  return cos_call(
      "RKCosSelectDirectory", handle, [&](const term::Link& link) { return term::select_directory(link, fid); }, fid);
}

KELT_API int RKCosVerifyKey(int handle, const unsigned char* key, unsigned char key_len, unsigned char key_type) {
  return cos_call(
      "RKCosVerifyKey", handle,
      [&](const term::Link& link) {
        if (key == nullptr) return int{KELT_E_BAD_ARGUMENT};
        return term::verify_key(link, key_of(key, key_len), key_type);
      },
      Secret{}, key_len, key_type);
}

KELT_API int RKCosDeleteFileSys(int handle) {
  return cos_call("RKCosDeleteFileSys", handle, [](const term::Link& link) { return term::delete_file_system(link); });
}

KELT_API int RKCosCreateDirectory(int handle, unsigned short fid, unsigned short space, unsigned char create_right,
                                  unsigned char reserved) {
  return cos_call(
      "RKCosCreateDirectory", handle,
      [&](const term::Link& link) {
        if (reserved != 0) return int{KELT_E_BAD_ARGUMENT};
        return term::create_directory(link, fid, space, create_right);
      },
      fid, space, create_right, reserved);
}

KELT_API int RKCosCreateADF(int handle, unsigned short fid, unsigned char create_right, unsigned char reserved,
                            const char* name, unsigned char name_len) {
  return cos_call(
      "RKCosCreateADF", handle,
      [&](const term::Link& link) {
        if (reserved != 0 || name == nullptr) return int{KELT_E_BAD_ARGUMENT};
        return term::create_adf(link, fid, create_right, std::span(reinterpret_cast<const uint8_t*>(name), name_len));
      },
      fid, create_right, reserved, Bytes{name, name == nullptr ? 0u : name_len}, name_len);
}

KELT_API int RKCosCreateMainApp(int handle) {
  return cos_call("RKCosCreateMainApp", handle, [](const term::Link& link) { return term::create_main_app(link); });
}

KELT_API int RKCosCreateKeyFile(int handle, unsigned char reserved, unsigned short fid, unsigned short size,
                                unsigned char reserved2) {
  return cos_call(
      "RKCosCreateKeyFile", handle,
      [&](const term::Link& link) {
        if (reserved != 0 || reserved2 != 0) return int{KELT_E_BAD_ARGUMENT};
        return term::create_key_file(link, fid, size);
      },
      reserved, fid, size, reserved2);
}

KELT_API int RKCosAddKey(int handle, unsigned char key_type, const unsigned char* key, unsigned char key_len) {
  return cos_call(
      "RKCosAddKey", handle,
      [&](const term::Link& link) {
        if (key == nullptr) return int{KELT_E_BAD_ARGUMENT};
        return term::add_key(link, key_type, key_of(key, key_len));
      },
      key_type, Secret{}, key_len);
}

KELT_API int RKCosUpdateKey(int handle, const unsigned char* external_key, unsigned char external_len,
                            const unsigned char* new_key, unsigned char new_len, unsigned char key_type) {
  return cos_call(
      "RKCosUpdateKey", handle,
      [&](const term::Link& link) {
        if (external_key == nullptr || new_key == nullptr) return int{KELT_E_BAD_ARGUMENT};
        return term::update_key(link, key_of(external_key, external_len), key_of(new_key, new_len), key_type);
      },
      Secret{}, external_len, Secret{}, new_len, key_type);
}

KELT_API int RKCosUpdatePin(int handle, const unsigned char* old_pin, unsigned char old_len,
                            const unsigned char* new_pin, unsigned char new_len) {
  return cos_call(
      "RKCosUpdatePin", handle,
      [&](const term::Link& link) {
        if (old_pin == nullptr || new_pin == nullptr) return int{KELT_E_BAD_ARGUMENT};
        return term::update_pin(link, key_of(old_pin, old_len), key_of(new_pin, new_len));
      },
      Secret{}, old_len, Secret{}, new_len);
}

KELT_API int RKCosCreateBinaryFile(int handle, unsigned char reserved, unsigned short fid, unsigned short length,
                                   unsigned char enc_type, unsigned char read_right, unsigned char write_right,
                                   unsigned char reserved2) {
  return cos_call(
      "RKCosCreateBinaryFile", handle,
      [&](const term::Link& link) {
        if (reserved != 0 || reserved2 != 0) return int{KELT_E_BAD_ARGUMENT};
        return term::create_binary_file(link, fid, length, enc_type, read_right, write_right);
      },
      reserved, fid, length, enc_type, read_right, write_right, reserved2);
}

KELT_API int RKCosCreateRecordFile(int handle, unsigned char reserved, unsigned char file_type, unsigned short fid,
                                   unsigned char record_count, unsigned char record_len, unsigned char enc_type,
                                   unsigned char read_right, unsigned char write_right, unsigned char reserved2) {
  return cos_call(
      "RKCosCreateRecordFile", handle,
      [&](const term::Link& link) {
        if (reserved != 0 || reserved2 != 0) return int{KELT_E_BAD_ARGUMENT};
        return term::create_record_file(link, file_type, fid, record_count, record_len, enc_type, read_right,
                                        write_right);
      },
      reserved, file_type, fid, record_count, record_len, enc_type, read_right, write_right, reserved2);
}

KELT_API int RKCosReadBinaryFile(int handle, unsigned short fid, unsigned short offset, unsigned char* data,
                                 unsigned short length, unsigned char enc_type, const unsigned char* key,
                                 unsigned char key_len) {
  return cos_call(
      "RKCosReadBinaryFile", handle,
      [&](const term::Link& link) {
        if (data == nullptr) return int{KELT_E_BAD_ARGUMENT};
        return term::read_binary(link, fid, offset, std::span(data, length), enc_type, key_of(key, key_len));
      },
      fid, offset, Out{"data"}, length, enc_type, Secret{}, key_len);
}

KELT_API int RKCosReadRecord(int handle, unsigned char file_type, unsigned short fid, unsigned char record,
                             unsigned char* data, unsigned short length) {
  return cos_call(
      "RKCosReadRecord", handle,
      [&](const term::Link& link) {
        if (data == nullptr) return int{KELT_E_BAD_ARGUMENT};
        return term::read_record(link, file_type, fid, record, std::span(data, length));
      },
      file_type, fid, record, Out{"data"}, length);
}

KELT_API int RKCosUpdateBinaryFile(int handle, unsigned short fid, unsigned short offset, const unsigned char* data,
                                   unsigned short length, unsigned char enc_type, const unsigned char* key,
                                   unsigned char key_len) {
  return cos_call(
      "RKCosUpdateBinaryFile", handle,
      [&](const term::Link& link) {
        if (data == nullptr) return int{KELT_E_BAD_ARGUMENT};
        return term::update_binary(link, fid, offset, std::span(data, length), enc_type, key_of(key, key_len));
      },
      fid, offset, Bytes{data, data == nullptr ? 0u : length}, length, enc_type, Secret{}, key_len);
}

KELT_API int RKCosUpdateRecord(int handle, unsigned char record_type, unsigned short fid, unsigned char record,
                               const unsigned char* data, unsigned short length, unsigned char enc_type,
                               const unsigned char* key, unsigned char key_len) {
  return cos_call(
      "RKCosUpdateRecord", handle,
      [&](const term::Link& link) {
        if (data == nullptr) return int{KELT_E_BAD_ARGUMENT};
        return term::update_record(link, record_type, fid, record, std::span(data, length), enc_type,
                                   key_of(key, key_len));
      },
      record_type, fid, record, Bytes{data, data == nullptr ? 0u : length}, length, enc_type, Secret{}, key_len);
}

KELT_API int RKCosAppendRecord(int handle, unsigned short fid, const unsigned char* data, unsigned short length,
                               unsigned char enc_type, const unsigned char* key, unsigned char key_len) {
  return cos_call(
      "RKCosAppendRecord", handle,
      [&](const term::Link& link) {
        if (data == nullptr) return int{KELT_E_BAD_ARGUMENT};
        return term::append_record(link, fid, std::span(data, length), enc_type, key_of(key, key_len));
      },
      fid, Bytes{data, data == nullptr ? 0u : length}, length, enc_type, Secret{}, key_len);
}

KELT_API int RKCosCredit(int handle, unsigned char reserved, int32_t amount, const unsigned char* transaction,
                         const unsigned char* key, unsigned char key_len) {
  return cos_call(
      "RKCosCredit", handle,
      [&](const term::Link& link) {
        if (reserved != 0 || transaction == nullptr || key == nullptr) return int{KELT_E_BAD_ARGUMENT};
        return term::credit(link, amount,
                            std::span<const uint8_t, term::kTransactionSize>(transaction, term::kTransactionSize),
                            key_of(key, key_len), term::now_bcd());
      },
      reserved, amount, Bytes{transaction, transaction == nullptr ? 0u : term::kTransactionSize}, Secret{}, key_len);
}

KELT_API int RKCosPurchase(int handle, unsigned char reserved, int32_t amount, const unsigned char* transaction,
                           const unsigned char* key, unsigned char key_len) {
  return cos_call(
      "RKCosPurchase", handle,
      [&](const term::Link& link) {
        if (reserved != 0 || transaction == nullptr || key == nullptr) return int{KELT_E_BAD_ARGUMENT};
        return term::purchase(link, amount,
                              std::span<const uint8_t, term::kTransactionSize>(transaction, term::kTransactionSize),
                              key_of(key, key_len), term::now_bcd());
      },
      reserved, amount, Bytes{transaction, transaction == nullptr ? 0u : term::kTransactionSize}, Secret{}, key_len);
}

KELT_API int RKCosGetBalance(int handle, int32_t* balance) {
  return cos_call(
      "RKCosGetBalance", handle,
      [&](const term::Link& link) {
        if (balance == nullptr) return int{KELT_E_BAD_ARGUMENT};
        return term::get_balance(link, *balance);
      },
      Out{"balance"});
}

}  // extern "C"
