/*
 * Checks the text helpers behind the window: the status line for the current spread, the search
 * counter, query trimming, turning a hit rectangle into the shown rotation, picking characters
 * under a drag, and joining picked characters into copied text. Each helper takes plain values and
 * returns a string, a box or an index list, so every row states exact inputs and outputs.
 * select_chars returns indices into a CharBox list, and selection_text turns such indices back
 * into text.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/view_texts.h"

using namespace pagix::app;
using pagix::pdf::CharBox;
using pagix::pdf::UnitRect;

namespace {

// The span is the one spread_range gives, printed one-based with an en dash only when it holds
// more than one page, so 5 pages at 2 per view show just 5. A current page past the end clamps to
// the last page, and busy swaps the idle text for a rendering text.
TEST(StatusLine, PositionPagesPerViewAndState) {
  struct Case {
    uint32_t count, current, per_view;
    bool busy;
    const char* line;
  };
  const std::vector<Case> cases = {
      {12, 4, 1, false, "5 / 12 페이지 · 1장 보기 · 내 PC에서 열람 중"},
      {12, 4, 2, true, "5–6 / 12 페이지 · 2장 보기 · 렌더링 중"},
      {12, 5, 2, false, "5–6 / 12 페이지 · 2장 보기 · 내 PC에서 열람 중"},
      {10, 9, 4, false, "9–10 / 10 페이지 · 4장 보기 · 내 PC에서 열람 중"},
      {5, 4, 2, false, "5 / 5 페이지 · 2장 보기 · 내 PC에서 열람 중"},
      {3, 7, 1, false, "3 / 3 페이지 · 1장 보기 · 내 PC에서 열람 중"},
      // A stored value other than 1, 2 or 4 lays out one page but is written as stored.
      {12, 4, 3, false, "5 / 12 페이지 · 3장 보기 · 내 PC에서 열람 중"},
      {12345, 12000, 4, false, "12001–12004 / 12345 페이지 · 4장 보기 · 내 PC에서 열람 중"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(status_line(c.count, c.current, c.per_view, c.busy), c.line);
  }
}

// An empty query gives no text whatever the counts. selected is zero-based and printed one-based,
// so 6 of 7 reads 7 / 7. With no selection the counter reads 1, and a running search adds a suffix
// or, with no hits yet, replaces the counter.
TEST(SearchStatus, CounterAndRunningState) {
  struct Case {
    const char* query;
    std::size_t hits;
    std::optional<std::size_t> selected;
    bool done;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"", 0, std::nullopt, false, ""},
      {"", 7, 2, true, ""},
      {"pdf", 0, std::nullopt, false, "검색 중…"},
      {"pdf", 0, std::nullopt, true, "결과 없음"},
      {"pdf", 7, 2, false, "3 / 7 · 검색 중"},
      {"pdf", 7, std::nullopt, true, "1 / 7"},
      {"pdf", 7, 6, true, "7 / 7"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(search_status_text(c.query, c.hits, c.selected, c.done), c.text);
  }
}

// Trimming works on UTF-8 and removes only whole, well-formed White_Space sequences at each end;
// stray, truncated or overlong bytes count as text, so no multibyte character is split.
TEST(TrimQuery, RemovesUnicodeWhiteSpaceAtBothEnds) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"  검색어  ", "검색어"},
      {"\t\n\v\f\r a b \r\n", "a b"},
      {"\u3000\u00a0전각 공백\u2003\u205f", "전각 공백"},
      {"\u0085\u1680\u2028\u2029\u202fx\u200a", "x"},
      {"   ", ""},
      {"", ""},
      {"\u200bx ", "\u200bx"},  // zero width space is not white space
      {" \xff ", "\xff"},        // a stray byte is kept, never cut into
      {"\xe3\x80", "\xe3\x80"},  // a truncated sequence too
      {" \xe0\x80\xa0x\xe0\x80\xa0 ", "\xe0\x80\xa0x\xe0\x80\xa0"},  // an overlong space is no space
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trim_query(c.in), c.out) << "input: " << c.in;
  }
}

// hit holds left, top, right and bottom in page units, and the result is x, y, width and height on
// the turned page. At 90 degrees x = 1 - bottom = 0.75, y = left = 0.1, and the sides swap. At 180
// degrees x = 1 - right = 0.7 and y = 1 - bottom = 0.75. Rotations go modulo 360, and 45 acts as
// 0.
TEST(RotateHitRect, TurnsIntoTheShownOrientation) {
  struct Case {
    uint16_t rotation;
    UnitBox box;
  };
  const UnitRect hit{0.1f, 0.2f, 0.3f, 0.25f};
  const std::vector<Case> cases = {
      {0, {0.1f, 0.2f, 0.2f, 0.05f}},   {90, {0.75f, 0.1f, 0.05f, 0.2f}}, {180, {0.7f, 0.75f, 0.2f, 0.05f}},
      {270, {0.2f, 0.7f, 0.05f, 0.2f}}, {450, {0.75f, 0.1f, 0.05f, 0.2f}}, {540, {0.7f, 0.75f, 0.2f, 0.05f}},
      {45, {0.1f, 0.2f, 0.2f, 0.05f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rotation " << c.rotation);
    const UnitBox box = rotate_hit_rect(hit, c.rotation);
    EXPECT_NEAR(box.x, c.box.x, 1e-6);
    EXPECT_NEAR(box.y, c.box.y, 1e-6);
    EXPECT_NEAR(box.width, c.box.width, 1e-6);
    EXPECT_NEAR(box.height, c.box.height, 1e-6);
  }
}

// One line of three characters, one character on a line below, and one lying past the
// right edge of the page.
const std::vector<CharBox> kChars = {
    {"가", 0.1f, 0.1f, 0.2f, 0.2f}, {"나", 0.2f, 0.1f, 0.3f, 0.2f},   {"다", 0.3f, 0.1f, 0.4f, 0.2f},
    {"A", 0.1f, 0.5f, 0.2f, 0.6f},  {"B", 1.05f, 0.1f, 1.2f, 0.2f},
};

// The rectangle spans the start point and the current point, and only the current point is clamped
// to 0..1. A character is picked when the rectangle reaches strictly into its box. From (0.25,
// 0.15) to (0.15, 0.55) the rectangle covers x 0.15..0.25 and y 0.15..0.55, cutting characters 0,
// 1 and 3 but not 2, which starts at x 0.3.
TEST(SelectChars, StrictOverlapWithTheClampedPoint) {
  struct Case {
    const char* name;
    float start_x, start_y, x, y;
    std::vector<uint64_t> selected;
  };
  const std::vector<Case> cases = {
      {"a point strictly inside selects its character", 0.15f, 0.15f, 0.15f, 0.15f, {0}},
      {"a point on the edge between two boxes selects nothing", 0.2f, 0.15f, 0.2f, 0.15f, {}},
      {"a point on a top edge selects nothing", 0.15f, 0.1f, 0.15f, 0.1f, {}},
      {"a drag along the line", 0.15f, 0.15f, 0.35f, 0.15f, {0, 1, 2}},
      {"a backward drag selects the same, in ascending order", 0.35f, 0.15f, 0.15f, 0.15f, {0, 1, 2}},
      {"a drag over both lines", 0.25f, 0.15f, 0.15f, 0.55f, {0, 1, 3}},
      {"a point off the page counts as its nearest edge", 0.15f, 0.55f, -5.0f, 9.0f, {3}},
      {"the clamped point does not reach past the right edge", 0.95f, 0.15f, 5.0f, 0.15f, {}},
      {"the start point is kept as given", 1.1f, 0.15f, 1.1f, 0.15f, {4}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(select_chars(kChars, c.start_x, c.start_y, c.x, c.y), c.selected) << c.name;
  }
}

// The boxes are zero because selection_text reads only each character's text and the indices.
TEST(SelectionText, LineFeedAtEveryGap) {
  std::vector<CharBox> chars;
  for (char c = 'a'; c <= 'l'; ++c) chars.push_back({std::string(1, c), 0, 0, 0, 0});
  struct Case {
    std::vector<uint64_t> selected;
    const char* text;
  };
  const std::vector<Case> cases = {
      {{}, ""},
      {{3, 4, 5, 9, 10}, "def\njk"},
      {{0}, "a"},
      {{1, 3}, "b\nd"},
      {{2, 99, 3}, "cd"},     // an index beyond the list is skipped and is no gap
      {{99, 5}, "f"},         // the first text added never gets a line feed
      {{5, 50, 7}, "f\nh"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(selection_text(chars, c.selected), c.text);
  }
}

// Skipped characters decide what a gap becomes: white space alone gives one space, anything else a
// line feed. \x02 is the end-of-line hyphen mark (indices 6, 23 and 27). It is written as a hyphen
// and, unless the selection ends there, followed by one line feed that absorbs a CR, LF, CR LF or
// space after it. Other C0 controls, DEL and C1 controls are dropped when selected. A selected tab
// becomes a space.
TEST(SelectionText, ReadsAsThePageShows) {
  // The engine's characters of "a b c-d", a line break, "e f", then control characters, then
  // end-of-line hyphens before the engine's line break and before a space.
  const char* const texts[] = {"a", " ",  "b", "\u00A0", "\t", "c",  "\x02", "d",      "\r",      "\n", "e",
                               " ", "f",  "\x01", "g",  "\t", "h",    "\r",   "i",      "\x7F",    "\u0085", "j",
                               "k", "\x02", "\r", "\n", "l", "\x02", " ", "m"};
  std::vector<CharBox> chars;
  for (const char* t : texts) chars.push_back({t, 0, 0, 0, 0});
  struct Case {
    const char* name;
    std::vector<uint64_t> selected;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"a skipped space is one space", {0, 2}, "a b"},
      {"a selected space is kept", {0, 1, 2}, "a b"},
      {"skipped no-break space and tab are one space", {2, 5}, "b c"},
      {"a gap holding text is a line feed", {0, 5}, "a\nc"},
      {"the end-of-line hyphen mark is a hyphen that ends the line", {5, 6, 7}, "c-\nd"},
      {"a skipped hyphen mark is a line feed", {5, 7}, "c\nd"},
      {"a selection that stops at the hyphen mark ends with it", {5, 6}, "c-"},
      {"a hyphen mark before a gap holding text is one line feed", {6, 10}, "-\ne"},
      {"a hyphen mark before the engine's selected CR LF is one line feed", {22, 23, 24, 25, 26}, "k-\nl"},
      {"a hyphen mark before the engine's skipped CR LF is one line feed", {22, 23, 26}, "k-\nl"},
      {"a hyphen mark before the engine's selected LF alone is one line feed", {23, 25, 26}, "-\nl"},
      {"a hyphen mark before a selected space is one line feed", {27, 28, 29}, "-\nm"},
      {"a hyphen mark before a skipped space is one line feed", {27, 29}, "-\nm"},
      {"a skipped CR LF is a line feed", {7, 10}, "d\ne"},
      {"a selected CR LF is one line feed", {7, 8, 9, 10}, "d\ne"},
      {"a selected CR before a skipped LF is one line feed", {7, 8, 10}, "d\ne"},
      {"a skipped CR before a selected LF is one line feed", {7, 9, 10}, "d\ne"},
      {"a skipped control character is a line feed", {12, 14}, "f\ng"},
      {"a selected control character is left out", {12, 13, 14}, "fg"},
      {"a selected tab is a space", {14, 15, 16}, "g h"},
      {"a CR alone is a line feed", {16, 17, 18}, "h\ni"},
      {"DEL and C1 controls are left out", {18, 19, 20, 21}, "ij"},
      {"a selected no-break space is kept", {3}, "\u00A0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(selection_text(chars, c.selected), c.text) << c.name;
  }
}

}  // namespace
