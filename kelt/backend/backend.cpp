#include <atomic>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../lab/last_error.hpp"
#include "lab/lab_reader.hpp"
#include "reader.hpp"
#ifdef KELT_WITH_PCSC
#include "pcsc/pcsc_reader.hpp"
#endif

namespace kelt::backend {
namespace {

std::atomic<Backend*> installed{nullptr};

// KELT_BACKEND names a backend this build does not have: no reader opens,
// and kelt_lab_last_error says why.
class MissingBackend final : public Backend {
 public:
  static MissingBackend& instance() {
    static MissingBackend backend;
    return backend;
  }
  int open(int, int, std::unique_ptr<Reader>&) override {
    const char* name = std::getenv("KELT_BACKEND");
    return fail(KELT_E_NO_READER, "KELT_BACKEND=" + std::string(name != nullptr ? name : "") +
                                      " names no backend of this library (it has: " + backend_names() + ")");
  }
  static std::string backend_names() {
#ifdef KELT_WITH_PCSC
    return "lab, pcsc";
#else
    return "lab";
#endif
  }
};

}  // namespace

std::string_view chosen_backend_name() {
  const char* name = std::getenv("KELT_BACKEND");
  if (name == nullptr || *name == '\0') return "lab";
  return name;
}

Backend& current_backend() {
  if (Backend* backend = installed.load()) return *backend;
  const std::string_view name = chosen_backend_name();
  if (name == "lab") return lab_reader::LabBackend::instance();
#ifdef KELT_WITH_PCSC
  if (name == "pcsc") return pcsc_reader::PcscBackend::instance();
#endif
  return MissingBackend::instance();
}

void install_backend(Backend* backend) { installed = backend; }

}  // namespace kelt::backend
