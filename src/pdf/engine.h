#pragma once
// The engine binding: one library bound once per process, initialised once, and every
// call serialised by one process-wide lock. This is the only way into PDFium.

#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "pdf/pdfium_api.h"

namespace pagix::pdf {

#ifdef _WIN32
inline constexpr const char* ENGINE_LIBRARY_FILE = "pdfium.dll";
#else
inline constexpr const char* ENGINE_LIBRARY_FILE = "libpdfium.so";
#endif

// Loads and binds the library file at `path`. On success the bindings are installed for
// the whole process (FPDF_InitLibrary runs once) and nullopt is returned; on failure the
// library is released and the loader's diagnostic text is returned. Once bound, later
// calls succeed at once without loading anything.
std::optional<std::string> bind_engine_library(const std::string& path);

bool engine_bound();

// The installed bindings; only valid once engine_bound() is true.
const pdfium::Api& engine_api();
std::mutex& engine_mutex();

// Calls one engine export while holding the engine lock:
//   engine_call<&pdfium::Api::FPDF_GetPageCount>(doc)
template <auto Member, class... Args>
auto engine_call(Args&&... args) {
  std::lock_guard<std::mutex> guard(engine_mutex());
  return (engine_api().*Member)(std::forward<Args>(args)...);
}

}  // namespace pagix::pdf
