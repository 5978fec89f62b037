#include "app/view_texts.h"

#include <algorithm>

#include "app/spread_layout.h"
#include "pdf/text_codec.h"

namespace pagix::app {

std::string status_line(uint32_t page_count, uint32_t current_page, uint32_t pages_per_view, bool busy) {
  const SpreadRange spread = spread_range(page_count, current_page, pages_per_view);
  std::string label;
  if (uint64_t{spread.end} == uint64_t{spread.first} + 1) {
    label = std::to_string(spread.end);
  } else {
    label = std::to_string(uint64_t{spread.first} + 1) + "\u2013" + std::to_string(spread.end);
  }
  return label + " / " + std::to_string(page_count) + " 페이지 \u00b7 " + std::to_string(pages_per_view) +
         "장 보기 \u00b7 " + (busy ? "렌더링 중" : "내 PC에서 열람 중");
}

std::string search_status_text(const std::string& query, std::size_t hit_count, std::optional<std::size_t> current_hit,
                               bool search_done) {
  if (query.empty()) return {};
  if (hit_count == 0) return search_done ? "결과 없음" : "검색 중\u2026";
  const uint64_t shown = current_hit ? uint64_t{*current_hit} + 1 : 1;
  std::string text = std::to_string(shown) + " / " + std::to_string(hit_count);
  if (!search_done) text += " \u00b7 검색 중";
  return text;
}

std::string trim_query(const std::string& text) {
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t length = 1;
    // An invalid sequence decodes as U+FFFD, which is not white space: it is kept whole.
    const char32_t c = pdf::decode_utf8_at(text, pos, length);
    if (!pdf::is_unicode_white_space(c)) {
      begin = std::min(begin, pos);
      end = pos + length;
    }
    pos += length;
  }
  return begin < end ? text.substr(begin, end - begin) : std::string();
}

UnitBox rotate_hit_rect(const pdf::UnitRect& rect, uint16_t rotation) {
  const float l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
  float left = l, top = t, right = r, bottom = b;
  switch (rotation % 360) {
    case 90:
      left = 1 - b, top = l, right = 1 - t, bottom = r;
      break;
    case 180:
      left = 1 - r, top = 1 - b, right = 1 - l, bottom = 1 - t;
      break;
    case 270:
      left = t, top = 1 - r, right = b, bottom = 1 - l;
      break;
    default:
      break;
  }
  return {left, top, right - left, bottom - top};
}

std::vector<uint64_t> select_chars(const std::vector<pdf::CharBox>& chars, float start_x, float start_y, float x,
                                   float y) {
  const float px = std::clamp(x, 0.0f, 1.0f);
  const float py = std::clamp(y, 0.0f, 1.0f);
  const float lo_x = std::min(start_x, px), hi_x = std::max(start_x, px);
  const float lo_y = std::min(start_y, py), hi_y = std::max(start_y, py);
  std::vector<uint64_t> selected;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const pdf::CharBox& box = chars[i];
    if (hi_x > box.left && lo_x < box.right && lo_y < box.bottom && hi_y > box.top) selected.push_back(i);
  }
  return selected;
}

namespace {

// The one code point a character box holds (U+FFFD for an empty or broken text).
char32_t code_point_of(const pdf::CharBox& box) {
  if (box.text.empty()) return U'\uFFFD';
  std::size_t length = 0;
  return pdf::decode_utf8_at(box.text, 0, length);
}

bool is_space(char32_t c) { return c == U' ' || c == U'\u00A0' || c == U'\t'; }

// The engine ends a line with CR and LF at one place; the pair is one line break.
bool starts_cr_lf(const std::vector<pdf::CharBox>& chars, std::size_t i) {
  return i + 1 < chars.size() && code_point_of(chars[i]) == U'\r' && code_point_of(chars[i + 1]) == U'\n';
}

// What the selected character `i` puts into the copied text. The engine marks a hyphen that
// ends a line with U+0002 (the reader saw "-"); the line break after it is the caller's. No
// control character but the line feed may reach a paste.
std::string copied_text_of(const std::vector<pdf::CharBox>& chars, std::size_t i) {
  const char32_t c = code_point_of(chars[i]);
  if (c == U'\u0002') return "-";
  if (c == U'\t') return " ";
  if (c == U'\n') return "\n";
  if (c == U'\r') return starts_cr_lf(chars, i) ? "" : "\n";  // the LF, selected or skipped, gives it
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return "";
  return chars[i].text;
}

// What stands for the characters [from, to) that a selection skips before the selected `to`.
// The spaces the engine puts between words have no area, so a drag mostly passes them by:
// such a gap reads as one space. Anything else skipped (a line break, unselected text) starts
// a new line.
std::string gap_text(const std::vector<pdf::CharBox>& chars, std::size_t from, std::size_t to) {
  if (to > from && starts_cr_lf(chars, to - 1)) --to;  // the selected LF stands for its CR too
  if (to == from) return "";
  const auto first = chars.begin() + static_cast<std::ptrdiff_t>(from);
  const auto last = chars.begin() + static_cast<std::ptrdiff_t>(to);
  const bool only_spaces =
      std::all_of(first, last, [](const pdf::CharBox& box) { return is_space(code_point_of(box)); });
  return only_spaces ? " " : "\n";
}

}  // namespace

std::string selection_text(const std::vector<pdf::CharBox>& chars, const std::vector<uint64_t>& selected) {
  std::string text;
  std::optional<uint64_t> previous;
  // The engine puts no line break after its end-of-line hyphen, yet the printed line ends
  // there. That break is written only once more text follows, so a selection that stops at
  // the hyphen ends with it, and it stands for whatever break or gap comes next: the
  // engine's own line break, or the spaces at the start of the next line, give no second one.
  bool line_end_owed = false;
  for (const uint64_t index : selected) {
    if (index >= chars.size()) continue;
    std::string gap = previous && index > *previous + 1 ? gap_text(chars, *previous + 1, index) : "";
    std::string own = copied_text_of(chars, index);
    previous = index;
    if (line_end_owed) {
      if (own.empty() || is_space(code_point_of(chars[index]))) continue;
      gap = "\n";
      if (own == "\n") own.clear();
      line_end_owed = false;
    }
    text += gap;
    text += own;
    if (code_point_of(chars[index]) == U'\u0002') line_end_owed = true;
  }
  return text;
}

}  // namespace pagix::app
