/*
 * Builds a page's text layer: each character the engine's text page reports becomes a CharBox
 * holding its UTF-8 text and, where a box can be read, that box as fractions of a render frame. A
 * box is read loose first and tight second, then sorted so left ≤ right and bottom ≤ top. Its
 * corners are mapped through the engine's page-to-device transform and clamped to 0..1. Surrogate
 * pairs are joined into one character whose box covers both halves.
 */
#include "pdf/text_layer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pdf/engine_objects.h"
#include "pdf/text_codec.h"

namespace pagix::pdf {
namespace {

bool is_high_surrogate(unsigned int c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(unsigned int c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Sorting the edges makes left ≤ right and bottom ≤ top whatever order the engine gives them in.
PageRectF ordered(float left, float right, float bottom, float top) {
  return PageRectF{std::min(left, right), std::min(bottom, top), std::max(left, right), std::max(bottom, top)};
}

// The loose box, or the tight box when the loose one cannot be read.
std::optional<PageRectF> read_char_box(pdfium::FPDF_TEXTPAGE text, int index) {
  pdfium::FS_RECTF loose{};
  if (engine_call<&pdfium::Api::FPDFText_GetLooseCharBox>(text, index, &loose)) {
    return ordered(loose.left, loose.right, loose.bottom, loose.top);
  }
  double left = 0, right = 0, bottom = 0, top = 0;
  if (engine_call<&pdfium::Api::FPDFText_GetCharBox>(text, index, &left, &right, &bottom, &top)) {
    return ordered(static_cast<float>(left), static_cast<float>(right), static_cast<float>(bottom),
                   static_cast<float>(top));
  }
  return std::nullopt;
}

std::optional<PageRectF> united(const std::optional<PageRectF>& a, const std::optional<PageRectF>& b) {
  // A missing half leaves the other's box, and both missing gives nothing.
  if (!a) return b;
  if (!b) return a;
  return PageRectF{std::min(a->left, b->left), std::min(a->bottom, b->bottom), std::max(a->right, b->right),
                   std::max(a->top, b->top)};
}

CharBox make_char_box(pdfium::FPDF_PAGE page, char32_t code_point, const std::optional<PageRectF>& box,
                      uint32_t width, uint32_t height, int q) {
  CharBox out;
  out.text = encode_utf8(code_point);
  // Without a box, or when the box cannot be mapped, the character keeps CharBox's default
  // coordinates but is still listed with its text.
  if (box) {
    if (const auto unit = char_box_to_unit_rect(page, *box, width, height, q)) {
      out.left = unit->left;
      out.top = unit->top;
      out.right = unit->right;
      out.bottom = unit->bottom;
    }
  }
  return out;
}

}  // namespace

std::optional<UnitRect> char_box_to_unit_rect(pdfium::FPDF_PAGE page, const PageRectF& box, uint32_t width,
                                              uint32_t height, int q) {
  // A zero-sized frame would divide by zero below.
  if (width == 0 || height == 0) return std::nullopt;
  // All four corners are mapped because a quarter turn changes which corner ends up leftmost or
  // topmost.
  const float corners[4][2] = {
      {box.left, box.top}, {box.right, box.top}, {box.left, box.bottom}, {box.right, box.bottom}};
  float min_x = std::numeric_limits<float>::infinity();
  float min_y = std::numeric_limits<float>::infinity();
  float max_x = -std::numeric_limits<float>::infinity();
  float max_y = -std::numeric_limits<float>::infinity();
  for (const auto& corner : corners) {
    int dx = 0;
    int dy = 0;
    if (!engine_call<&pdfium::Api::FPDF_PageToDevice>(page, 0, 0, static_cast<int>(width), static_cast<int>(height),
                                                      q, static_cast<double>(corner[0]),
                                                      static_cast<double>(corner[1]), &dx, &dy)) {
      return std::nullopt;
    }
    // Device pixels become fractions of the frame: on an 800-pixel-wide frame, dx 200 gives 0.25.
    const float x = static_cast<float>(dx) / static_cast<float>(width);
    const float y = static_cast<float>(dy) / static_cast<float>(height);
    // fmin/fmax pass over a NaN operand.
    min_x = std::fmin(min_x, x);
    min_y = std::fmin(min_y, y);
    max_x = std::fmax(max_x, x);
    max_y = std::fmax(max_y, y);
  }
  // A bound still at its infinite starting value means no corner gave a number, so the box is
  // dropped.
  if (!std::isfinite(min_x) || !std::isfinite(min_y) || !std::isfinite(max_x) || !std::isfinite(max_y)) {
    return std::nullopt;
  }
  // Device y grows downward, so the smallest y is the top edge. Parts outside the frame are cut at
  // its edges, so 1.03 becomes 1.
  const auto unit = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
  return UnitRect{unit(min_x), unit(min_y), unit(max_x), unit(max_y)};
}

std::vector<CharBox> extract_page_chars(pdfium::FPDF_PAGE page, uint32_t width, uint32_t height, int q) {
  std::vector<CharBox> chars;
  TextPageHandle text(engine_call<&pdfium::Api::FPDFText_LoadPage>(page));
  if (!text) return chars;
  const int count = engine_call<&pdfium::Api::FPDFText_CountChars>(text.get());
  // A negative count on failure, or a count of zero, gives an empty list.
  const int limit = std::min(count, PAGE_CHAR_LIMIT);
  if (limit <= 0) return chars;
  chars.reserve(static_cast<size_t>(limit));
  int i = 0;
  while (i < limit) {
    const unsigned int c = engine_call<&pdfium::Api::FPDFText_GetUnicode>(text.get(), i);
    // A character beyond the BMP may come as two surrogate indices: one box for both.
    if (is_high_surrogate(c) && i + 1 < limit) {
      const unsigned int low = engine_call<&pdfium::Api::FPDFText_GetUnicode>(text.get(), i + 1);
      if (is_low_surrogate(low)) {
        const char32_t code_point = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        const auto box = united(read_char_box(text.get(), i), read_char_box(text.get(), i + 1));
        chars.push_back(make_char_box(page, code_point, box, width, height, q));
        i += 2;
        continue;
      }
    }
    // Zero, values past U+10FFFF and any lone surrogate are skipped with no entry. This includes a
    // high surrogate whose partner is invalid or past the limit.
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      ++i;
      continue;
    }
    chars.push_back(make_char_box(page, static_cast<char32_t>(c), read_char_box(text.get(), i), width, height, q));
    ++i;
  }
  return chars;
}

}  // namespace pagix::pdf
