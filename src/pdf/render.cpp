/*
 * Renders one page of the open document into an RGBA pixel buffer whose height follows the page's
 * aspect ratio at the requested width, and checks the requested width and rotation. render_page
 * only wraps draw_page, so a failed allocation becomes a failure message. draw_page loads the
 * page, gets the image size from compute_render_size, has the engine draw the page and then its
 * form fields straight into the image's own vector, and checks that the engine used that buffer
 * before it optionally extracts the page's characters. Every failure comes back as a message
 * string in the variant, not as an exception.
 */
#include "pdf/render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "pdf/pixel_buffer.h"
#include "pdf/text_layer.h"

namespace pagix::pdf {
namespace {

bool positive_finite(float value) { return std::isfinite(value) && value > 0.0f; }

constexpr int RENDER_FLAGS = pdfium::FPDF_ANNOT | pdfium::FPDF_REVERSE_BYTE_ORDER;

std::variant<RenderedPage, std::string> draw_page(OpenDocument& document, int32_t page_index, uint32_t width,
                                                  uint16_t rotation, bool with_text);

}  // namespace

std::variant<RenderSize, std::string> compute_render_size(float w, float h, uint32_t width, uint16_t rotation) {
  if (width < RENDER_WIDTH_MIN || width > RENDER_WIDTH_MAX) return std::string(MSG_BAD_SIZE_OR_ROTATION);
  if (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270) {
    return std::string(MSG_BAD_SIZE_OR_ROTATION);
  }
  if (!positive_finite(w) || !positive_finite(h)) return std::string(MSG_BAD_SIZE_OR_ROTATION);
  // A quarter turn swaps the page's sides, so the height follows the aspect of the page as it is
  // shown.
  if (rotation == 90 || rotation == 270) std::swap(w, h);
  // std::round takes halves away from zero.
  double height = std::round(static_cast<double>(h) * static_cast<double>(width) / static_cast<double>(w));
  height = std::max(height, 1.0);
  // The negated test also rejects an infinite height, which a tiny w can produce. At width 4096, a
  // height of 3906 (15,998,976 pixels) passes and 3907 (16,003,072) is refused.
  if (!(height <= 2147483647.0) || static_cast<double>(width) * height > PAGE_PIXEL_LIMIT) {
    return std::string(MSG_MEMORY_LIMIT);
  }
  return RenderSize{width, static_cast<uint32_t>(height)};
}

// Example: a request of 1000 renders at 256, and one of 10 renders at 32.
uint32_t thumbnail_width(uint32_t requested) { return std::clamp(requested, RENDER_WIDTH_MIN, THUMBNAIL_WIDTH_MAX); }

std::variant<RenderedPage, std::string> render_page(OpenDocument& document, int32_t page_index,
                                                    uint32_t width, uint16_t rotation, bool with_text) {
  // A page that cannot get memory for its pixels fails alone; page and bitmap are closed on the
  // way out and the worker goes on serving.
  try {
    return draw_page(document, page_index, width, rotation, with_text);
  } catch (const std::bad_alloc&) {
    return std::string(MSG_RENDER_FAILED) + "페이지 이미지에 쓸 메모리를 얻지 못했습니다";
  }
}

namespace {

std::variant<RenderedPage, std::string> draw_page(OpenDocument& document, int32_t page_index, uint32_t width,
                                                  uint16_t rotation, bool with_text) {
  // A negative index and one past the page count are told apart by their messages.
  if (page_index < 0) return std::string(MSG_PAGE_OUT_OF_RANGE);
  if (page_index >= document.page_count()) return std::string(MSG_PAGE_UNREADABLE);
  pdfium::FPDF_FORMHANDLE form = nullptr;
  PageHandle page = document.load_page(page_index, &form);
  if (!page) return std::string(MSG_PAGE_UNREADABLE);

  const float w = engine_call<&pdfium::Api::FPDF_GetPageWidthF>(page.get());
  const float h = engine_call<&pdfium::Api::FPDF_GetPageHeightF>(page.get());
  auto size = compute_render_size(w, h, width, rotation);
  if (auto* message = std::get_if<std::string>(&size)) return std::move(*message);
  const auto [W, H] = std::get<RenderSize>(size);
  // compute_render_size has already accepted only 0, 90, 180 or 270, so q is the engine's rotation
  // in quarter turns, 0 to 3.
  const int q = rotation / 90;
  const int iw = static_cast<int>(W);
  const int ih = static_cast<int>(H);

  // The engine draws straight into the buffer the image keeps: no second full-size copy.
  keep_freed_pixel_memory();
  RenderedPage out;
  // W * H is at most 16,000,000, so this is at most 64,000,000 bytes; 1000 x 1294 needs 5,176,000.
  // A resize that cannot get the memory throws bad_alloc, which render_page catches.
  const uint64_t expected = static_cast<uint64_t>(W) * 4u * static_cast<uint64_t>(H);
  out.pixels.resize(expected);
  BitmapHandle bitmap(engine_call<&pdfium::Api::FPDFBitmap_CreateEx>(iw, ih, pdfium::FPDFBitmap_BGRA,
                                                                     out.pixels.data(), iw * 4));
  if (!bitmap) {
    return std::string(MSG_RENDER_FAILED) + "PDFium이 " + std::to_string(W) + "x" + std::to_string(H) +
           " 비트맵을 만들지 못했습니다";
  }
  // The buffer may hold an older page: a page that is not filled white first is not shown.
  if (!engine_call<&pdfium::Api::FPDFBitmap_FillRect>(bitmap.get(), 0, 0, iw, ih, 0xFFFFFFFFul)) {
    return std::string(MSG_RENDER_FAILED) + "PDFium이 페이지 바탕을 칠하지 못했습니다";
  }
  engine_call<&pdfium::Api::FPDF_RenderPageBitmap>(bitmap.get(), page.get(), 0, 0, iw, ih, q, RENDER_FLAGS);
  // Form fields are painted over the page content, with the same size, rotation and flags, and
  // only when load_page handed back a form handle.
  if (form != nullptr) {
    engine_call<&pdfium::Api::FPDF_FFLDraw>(form, bitmap.get(), page.get(), 0, 0, iw, ih, q,
                                            RENDER_FLAGS);
  }

  // Reverse byte order made the engine write R, G, B, A, the order the image is kept in.
  const void* buffer = engine_call<&pdfium::Api::FPDFBitmap_GetBuffer>(bitmap.get());
  const int stride = engine_call<&pdfium::Api::FPDFBitmap_GetStride>(bitmap.get());
  const int rows = engine_call<&pdfium::Api::FPDFBitmap_GetHeight>(bitmap.get());
  // The pixels count as the image only if the engine wrote into out.pixels with no padding, one
  // row of W * 4 bytes for each of H rows.
  if (buffer != out.pixels.data() || stride < 0 || rows < 0 ||
      static_cast<uint64_t>(stride) * static_cast<uint64_t>(rows) != expected) {
    return std::string(MSG_BAD_BUFFER);
  }
  out.width = W;
  out.height = H;
  if (with_text) out.chars = extract_page_chars(page.get(), W, H, q);
  return out;
}

}  // namespace

}  // namespace pagix::pdf
