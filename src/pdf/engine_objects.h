#pragma once
// Owning handles for engine objects. Each releases its object through the engine lock
// when it goes out of scope, so every early return releases in reverse order of
// acquisition simply by the order of declaration.

#include <utility>

#include "pdf/engine.h"

namespace pagix::pdf {

template <class Handle, auto Release>
class EngineHandle {
 public:
  EngineHandle() = default;
  explicit EngineHandle(Handle handle) : handle_(handle) {}
  EngineHandle(const EngineHandle&) = delete;
  EngineHandle& operator=(const EngineHandle&) = delete;
  EngineHandle(EngineHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  EngineHandle& operator=(EngineHandle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  ~EngineHandle() { reset(); }

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  void reset() {
    if (handle_ != nullptr) engine_call<Release>(std::exchange(handle_, nullptr));
  }

 private:
  Handle handle_ = nullptr;
};

using PageHandle = EngineHandle<pdfium::FPDF_PAGE, &pdfium::Api::FPDF_ClosePage>;
using BitmapHandle = EngineHandle<pdfium::FPDF_BITMAP, &pdfium::Api::FPDFBitmap_Destroy>;
using TextPageHandle = EngineHandle<pdfium::FPDF_TEXTPAGE, &pdfium::Api::FPDFText_ClosePage>;
using SearchHandle = EngineHandle<pdfium::FPDF_SCHHANDLE, &pdfium::Api::FPDFText_FindClose>;
using DocumentHandle = EngineHandle<pdfium::FPDF_DOCUMENT, &pdfium::Api::FPDF_CloseDocument>;
using AvailHandle = EngineHandle<pdfium::FPDF_AVAIL, &pdfium::Api::FPDFAvail_Destroy>;
using FormHandle = EngineHandle<pdfium::FPDF_FORMHANDLE, &pdfium::Api::FPDFDOC_ExitFormFillEnvironment>;

}  // namespace pagix::pdf
