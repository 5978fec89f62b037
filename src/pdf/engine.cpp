#include "pdf/engine.h"

#include <dlfcn.h>

#include <atomic>

namespace pagix::pdf {
namespace {

// Static storage that is never destroyed: the detached worker may still be inside the
// engine when the process ends.
pdfium::Api& installed_api() {
  static auto* api = new pdfium::Api();
  return *api;
}

std::atomic<bool> g_bound{false};
std::mutex& bind_mutex() {
  static auto* m = new std::mutex();
  return *m;
}

std::string dl_error_text(const char* fallback) {
  const char* text = dlerror();
  return text != nullptr ? std::string(text) : std::string(fallback);
}

}  // namespace

std::mutex& engine_mutex() {
  static auto* m = new std::mutex();
  return *m;
}

bool engine_bound() { return g_bound.load(std::memory_order_acquire); }

const pdfium::Api& engine_api() { return installed_api(); }

std::optional<std::string> bind_engine_library(const std::string& path) {
  std::lock_guard<std::mutex> guard(bind_mutex());
  if (engine_bound()) return std::nullopt;

  dlerror();
  // DEEPBIND: the engine carries its own FreeType; without it its calls would bind to the
  // system FreeType that Qt has already loaded. AddressSanitizer refuses DEEPBIND, so the
  // sanitizer build (a development tool only) takes that risk.
#if defined(PAGIX_SANITIZE)
  constexpr int deep_bind = 0;
#else
  constexpr int deep_bind = RTLD_DEEPBIND;
#endif
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | deep_bind);
  if (handle == nullptr) return dl_error_text("dlopen failed");

  pdfium::Api api;
#define PAGIX_PDFIUM_RESOLVE(name, ret, params)                                  \
  {                                                                              \
    dlerror();                                                                   \
    void* symbol = dlsym(handle, #name);                                         \
    if (symbol == nullptr) {                                                     \
      std::string error = dl_error_text("undefined symbol: " #name);            \
      dlclose(handle);                                                           \
      return error;                                                              \
    }                                                                            \
    api.name = reinterpret_cast<decltype(api.name)>(symbol);                      \
  }
  PAGIX_PDFIUM_EXPORTS(PAGIX_PDFIUM_RESOLVE)
#undef PAGIX_PDFIUM_RESOLVE

  installed_api() = api;
  {
    std::lock_guard<std::mutex> engine_guard(engine_mutex());
    installed_api().FPDF_InitLibrary();
  }
  g_bound.store(true, std::memory_order_release);
  return std::nullopt;
}

}  // namespace pagix::pdf
