#pragma once
// Texts and small rules of the controller that need no state: status line, search counter,
// query trimming, highlight rotation, text selection and the copied text.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pdf/messages.h"

namespace pagix::app {

// "5–6 / 12 페이지 · 2장 보기 · 렌더링 중"; `pages_per_view` is written as stored.
std::string status_line(uint32_t page_count, uint32_t current_page, uint32_t pages_per_view, bool busy);

// "", "검색 중…", "결과 없음", "3 / 7 · 검색 중", "1 / 7".
std::string search_status_text(const std::string& query, std::size_t hit_count, std::optional<std::size_t> current_hit,
                               bool search_done);

// Removes leading and trailing Unicode White_Space characters from UTF-8 text.
std::string trim_query(const std::string& text);

// A rectangle in unit coordinates of the displayed (rotated) page.
struct UnitBox {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

// Turns a hit rectangle of the unrotated page into the shown orientation (rotation mod 360;
// anything but 90, 180, 270 counts as 0).
UnitBox rotate_hit_rect(const pdf::UnitRect& rect, uint16_t rotation);

// Indices, ascending, of the character boxes that overlap (strictly) the rectangle spanned by
// `start` (as given) and `point` (clamped to 0..1).
std::vector<uint64_t> select_chars(const std::vector<pdf::CharBox>& chars, float start_x, float start_y, float x,
                                   float y);

// The text a copy of the selected characters gives, read as the page shows it. Indices beyond
// the list are skipped. Between two indices that are not neighbours: one space when every
// character between them is a space (U+0020, U+00A0, tab), else one line feed. The engine's
// end-of-line hyphen (U+0002) is "-" and ends the line: the next text starts after one line
// feed, whatever break, gap or spaces lie between. A tab is a space, CR, LF and a CR LF pair
// are one line feed, and other control characters are left out.
std::string selection_text(const std::vector<pdf::CharBox>& chars, const std::vector<uint64_t>& selected);

}  // namespace pagix::app
