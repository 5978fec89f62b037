#pragma once
// A page's text layer as character boxes in unit coordinates of a render frame.

#include <cstdint>
#include <optional>
#include <vector>

#include "pdf/messages.h"
#include "pdf/pdfium_api.h"

namespace pagix::pdf {

inline constexpr int PAGE_CHAR_LIMIT = 100000;

// A rectangle in page points, y growing upward.
struct PageRectF {
  float left = 0;
  float bottom = 0;
  float right = 0;
  float top = 0;
};

// Maps a page-space rectangle through the frame (W x H pixels, q quarter turns) that the
// page was or would be drawn in; nothing when a corner cannot be mapped.
std::optional<UnitRect> char_box_to_unit_rect(pdfium::FPDF_PAGE page, const PageRectF& box, uint32_t width,
                                              uint32_t height, int quarter_turns);

// The page's characters in engine order, at most PAGE_CHAR_LIMIT indices examined.
std::vector<CharBox> extract_page_chars(pdfium::FPDF_PAGE page, uint32_t width, uint32_t height,
                                        int quarter_turns);

}  // namespace pagix::pdf
