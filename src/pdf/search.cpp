/*
 * Checks search queries and finds the matches of a query on one page through the engine's text
 * search. search_page loads the page, its text layer and a search handle, then takes matches until
 * the budget is met or the engine finds no more. It maps each match's rectangles, at most
 * SEARCH_HIT_RECTS_MAX of them, into a frame whose longer side is SEARCH_FRAME_SIDE.
 */
#include "pdf/search.h"

#include <algorithm>
#include <cmath>

#include "pdf/text_codec.h"
#include "pdf/text_layer.h"

namespace pagix::pdf {
namespace {

bool positive_finite(float value) { return std::isfinite(value) && value > 0.0f; }

// Clamped to the range 1 to 8192, so even a very thin page keeps a side of at least one pixel.
uint32_t frame_side(double length) {
  const double rounded = std::round(length);
  return static_cast<uint32_t>(std::clamp(rounded, 1.0, SEARCH_FRAME_SIDE));
}

// The zero-based index is widened before the 1 is added, so the largest index does not wrap to 0.
std::string page_number(uint32_t page) { return std::to_string(static_cast<uint64_t>(page) + 1); }

}  // namespace

QueryCheck check_query(const std::string& query) {
  const std::u32string decoded = decode_utf8_lossy(query);
  // all_of is true on an empty string, so an empty query counts as Blank. Blankness is checked
  // before length.
  if (std::all_of(decoded.begin(), decoded.end(), is_unicode_white_space)) return QueryCheck::Blank;
  // The limit counts decoded code points, not UTF-8 bytes.
  if (decoded.size() > SEARCH_QUERY_MAX_CHARS) return QueryCheck::TooLong;
  return QueryCheck::Searchable;
}

SearchFrame search_frame(float page_width, float page_height) {
  const double w = page_width;
  const double h = page_height;
  // Example: a 612 x 792 page gives s = 8192 / 792, about 10.34, so the frame is 6330 x 8192.
  const double s = SEARCH_FRAME_SIDE / std::max(w, h);
  return SearchFrame{frame_side(w * s), frame_side(h * s)};
}

std::variant<std::vector<SearchHit>, std::string> search_page(OpenDocument& document, uint32_t page_index,
                                                              const std::u16string& query, uint64_t budget) {
  // Declared in acquisition order, so they are released search, text layer, page.
  PageHandle page = document.load_page(static_cast<int>(page_index));
  if (!page) return page_number(page_index) + "페이지 검색 실패: PDFium이 페이지를 불러오지 못했습니다";
  TextPageHandle text(engine_call<&pdfium::Api::FPDFText_LoadPage>(page.get()));
  if (!text) {
    return page_number(page_index) + "페이지 텍스트를 읽을 수 없습니다: PDFium이 텍스트 레이어를 불러오지 못했습니다";
  }
  SearchHandle find(engine_call<&pdfium::Api::FPDFText_FindStart>(
      text.get(), reinterpret_cast<pdfium::FPDF_WIDESTRING>(query.c_str()), 0ul, 0));
  if (!find) return std::string("PDF 검색 실패: PDFium이 검색을 시작하지 못했습니다");
  const float w = engine_call<&pdfium::Api::FPDF_GetPageWidthF>(page.get());
  const float h = engine_call<&pdfium::Api::FPDF_GetPageHeightF>(page.get());
  if (!positive_finite(w) || !positive_finite(h)) return std::string(MSG_SEARCH_PAGE_SIZE);
  const SearchFrame frame = search_frame(w, h);

  std::vector<SearchHit> hits;
  // The budget is checked before FindNext, so a budget of 0 returns no hits without searching.
  while (hits.size() < budget && engine_call<&pdfium::Api::FPDFText_FindNext>(find.get())) {
    const int first = engine_call<&pdfium::Api::FPDFText_GetSchResultIndex>(find.get());
    const int length = engine_call<&pdfium::Api::FPDFText_GetSchCount>(find.get());
    SearchHit hit;
    hit.page = page_index;
    const int rect_count = engine_call<&pdfium::Api::FPDFText_CountRects>(text.get(), first, length);
    for (int i = 0; i < rect_count && i < SEARCH_HIT_RECTS_MAX; ++i) {
      double left = 0, top = 0, right = 0, bottom = 0;
      if (!engine_call<&pdfium::Api::FPDFText_GetRect>(text.get(), i, &left, &top, &right, &bottom)) break;
      // The corners are ordered so that each box runs from its smaller to its larger coordinates,
      // whatever order the engine gave them in.
      const PageRectF box{static_cast<float>(std::min(left, right)), static_cast<float>(std::min(top, bottom)),
                          static_cast<float>(std::max(left, right)), static_cast<float>(std::max(top, bottom))};
      // A rectangle that cannot be mapped is dropped. The hit is still kept and counted, even when
      // it ends up with no rectangles.
      if (const auto unit = char_box_to_unit_rect(page.get(), box, frame.width, frame.height, 0)) {
        hit.rects.push_back(*unit);
      }
    }
    hits.push_back(std::move(hit));
  }
  return hits;
}

}  // namespace pagix::pdf
