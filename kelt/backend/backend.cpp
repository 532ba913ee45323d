#include <atomic>

#include "lab/lab_reader.hpp"
#include "reader.hpp"

namespace kelt::backend {
namespace {
std::atomic<Backend*> installed{nullptr};
}

Backend& current_backend() {
  Backend* backend = installed.load();
  return backend != nullptr ? *backend : lab_reader::LabBackend::instance();
}

void install_backend(Backend* backend) { installed = backend; }

}  // namespace kelt::backend
