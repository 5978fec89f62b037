/*
 * Checks the spread arithmetic. spread_range turns a page count, current page and requested pages
 * per view into the shown span, its neighbouring spreads and a grid. compute_spread_layout turns
 * that range, the page sizes, the viewport, the zoom mode and the rotation into a scale, a total
 * size and page rectangles. render_width picks a pixel width for rendering. Every test is a table
 * of rows, and SCOPED_TRACE names the row that fails. expect_layout always builds the range
 * through spread_range, so its clamping applies to the layout rows too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "app/spread_layout.h"

using namespace pagix::app;
using pagix::pdf::PageSize;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();

// first is the current page, clamped to the last page, rounded down to a multiple of the pages per
// view: 10 pages, current 5, 4 per view gives 5 / 4 = 1, so first 4, end 8, previous 0, next 8. A
// per_view of 3 or 0 becomes 1 page in a 1 x 1 grid, and zero pages give an empty span with no
// neighbours.
TEST(SpreadRange, BoundariesAreMultiplesOfThePagesPerView) {
  struct Case {
    uint32_t count, current, per_view;
    uint32_t first, end;
    std::optional<uint32_t> previous, next;
    uint32_t n, columns, rows;
  };
  // In the last row (kMax - 1) / 4 = 1073741823, and times 4 that is kMax - 3; adding 4 would wrap
  // to 0, so end stops at kMax.
  const std::vector<Case> cases = {
      {0, 0, 1, 0, 0, std::nullopt, std::nullopt, 1, 1, 1},
      {0, 5, 2, 0, 0, std::nullopt, std::nullopt, 2, 2, 1},
      {5, 4, 2, 4, 5, 2, std::nullopt, 2, 2, 1},
      {5, 4, 3, 4, 5, 3, std::nullopt, 1, 1, 1},
      {12, 0, 2, 0, 2, std::nullopt, 2, 2, 2, 1},
      {10, 5, 4, 4, 8, 0, 8, 4, 2, 2},
      {10, 9, 4, 8, 10, 4, std::nullopt, 4, 2, 2},
      {3, 7, 1, 2, 3, 1, std::nullopt, 1, 1, 1},
      {1, 0, 0, 0, 1, std::nullopt, std::nullopt, 1, 1, 1},
      // first + n saturates instead of wrapping past the largest index.
      {kMax, kMax - 1, 4, kMax - 3, kMax, kMax - 7, std::nullopt, 4, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " pages, current " << c.current << ", " << c.per_view << " per view");
    const SpreadRange range = spread_range(c.count, c.current, c.per_view);
    EXPECT_EQ(range.first, c.first);
    EXPECT_EQ(range.end, c.end);
    EXPECT_EQ(range.previous, c.previous);
    EXPECT_EQ(range.next, c.next);
    EXPECT_EQ(range.pages_per_view, c.n);
    EXPECT_EQ(range.columns, c.columns);
    EXPECT_EQ(range.rows, c.rows);
  }
}

// The page index lets a row check which page each rectangle belongs to, which matters when a page
// gets no rectangle.
struct Rect {
  uint32_t page;
  float x, y, width, height;
};

struct LayoutCase {
  const char* name;
  uint32_t count, current, per_view;
  std::vector<PageSize> sizes;
  float viewport_width, viewport_height;
  bool zoom_mode;
  float zoom;
  uint16_t rotation;
  float scale;
  float width, height;
  std::vector<Rect> rects;
};

// ASSERT_EQ returns from this helper when the counts differ, so the loop never indexes past either
// vector; EXPECT_FLOAT_EQ allows a few units in the last place.
void expect_layout(const LayoutCase& c) {
  SCOPED_TRACE(c.name);
  const SpreadLayout layout =
      compute_spread_layout(spread_range(c.count, c.current, c.per_view), c.sizes, c.viewport_width,
                            c.viewport_height, c.zoom_mode, c.zoom, c.rotation);
  EXPECT_FLOAT_EQ(layout.scale, c.scale);
  EXPECT_FLOAT_EQ(layout.width, c.width);
  EXPECT_FLOAT_EQ(layout.height, c.height);
  ASSERT_EQ(layout.rects.size(), c.rects.size());
  for (std::size_t i = 0; i < c.rects.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "rect " << i);
    EXPECT_EQ(layout.rects[i].page, c.rects[i].page);
    EXPECT_FLOAT_EQ(layout.rects[i].x, c.rects[i].x);
    EXPECT_FLOAT_EQ(layout.rects[i].y, c.rects[i].y);
    EXPECT_FLOAT_EQ(layout.rects[i].width, c.rects[i].width);
    EXPECT_FLOAT_EQ(layout.rects[i].height, c.rects[i].height);
  }
}

std::vector<PageSize> uniform(uint32_t count, float width, float height) {
  std::vector<PageSize> sizes;
  for (uint32_t p = 0; p < count; ++p) sizes.push_back({p, width, height});
  return sizes;
}

// The rows take 40 off each viewport side and put a 16 gap between cells: 1040 x 840 leaves 1000 x
// 800, so a 600 x 800 page fits at min(1000/600, 800/800) = 1. At 90 or 270 degrees (taken modulo
// 360) its 800 x 600 gives min(1.25, 1.33) = 1.25. Zoom mode clamps the zoom to 0.05..4, the
// fitted scale is not held to that range, and a non-finite zoom falls back to the fit.
TEST(SpreadLayout, FitZoomAndRotation) {
  // Cells take the size of the largest scaled page of the spread and centre smaller pages: page 1
  // (300 x 400) sits at x 616 + (600 - 300) / 2 = 766, y (800 - 400) / 2 = 200. A lone last page
  // still takes one of two columns, so the width is 2 x 600 + 16 = 1216.
  const std::vector<LayoutCase> cases = {
      {"one page fitted by its height", 1, 0, 1, uniform(1, 600, 800), 1040, 840, false, 1, 0, 1, 600, 800,
       {{0, 0, 0, 600, 800}}},
      {"rotation 90 swaps width and height", 1, 0, 1, uniform(1, 600, 800), 1040, 840, false, 1, 90, 1.25f, 1000,
       750, {{0, 0, 0, 1000, 750}}},
      {"rotation 270 swaps too", 1, 0, 1, uniform(1, 600, 800), 1040, 840, false, 1, 270, 1.25f, 1000, 750,
       {{0, 0, 0, 1000, 750}}},
      {"rotation 450 is rotation 90", 1, 0, 1, uniform(1, 600, 800), 1040, 840, false, 1, 450, 1.25f, 1000, 750,
       {{0, 0, 0, 1000, 750}}},
      {"rotation 180 changes nothing", 1, 0, 1, uniform(1, 600, 800), 1040, 840, false, 1, 180, 1, 600, 800,
       {{0, 0, 0, 600, 800}}},
      {"last spread of an odd count keeps two columns", 3, 2, 2, uniform(3, 600, 800), 1256, 840, false, 1, 0, 1,
       1216, 800, {{2, 0, 0, 600, 800}}},
      {"two pages side by side in zoom mode", 4, 1, 2, uniform(4, 100, 200), 10, 10, true, 2, 0, 2, 416, 400,
       {{0, 0, 0, 200, 400}, {1, 216, 0, 200, 400}}},
      {"four pages of different sizes are centred in equal cells", 4, 0, 4,
       {{0, 600, 800}, {1, 300, 400}, {2, 600, 800}, {3, 500, 800}}, 0, 0, true, 1, 0, 1, 1216, 1616,
       {{0, 0, 0, 600, 800}, {1, 766, 200, 300, 400}, {2, 0, 816, 600, 800}, {3, 666, 816, 500, 800}}},
      {"four pages fitted: the grid's gaps come off the viewport first", 8, 5, 4, uniform(8, 100, 100), 256, 456,
       false, 1, 90, 1, 216, 216,
       {{4, 0, 0, 100, 100}, {5, 116, 0, 100, 100}, {6, 0, 116, 100, 100}, {7, 116, 116, 100, 100}}},
      {"sizes in any order; the first usable entry of a page wins", 1, 0, 1,
       {{5, 100, 100}, {0, kNaN, 10}, {0, 300, 400}, {0, 900, 900}}, 0, 0, true, 1, 0, 1, 300, 400,
       {{0, 0, 0, 300, 400}}},
      {"zoom 10 is clamped to 4", 1, 0, 1, uniform(1, 100, 50), 0, 0, true, 10, 0, 4, 400, 200,
       {{0, 0, 0, 400, 200}}},
      {"zoom 0.01 is clamped to 0.05", 1, 0, 1, uniform(1, 100, 50), 0, 0, true, 0.01f, 0, 0.05f, 5, 2.5f,
       {{0, 0, 0, 5, 2.5f}}},
      {"an infinite zoom falls back to the fit", 1, 0, 1, uniform(1, 100, 50), 240, 240, true, kInf, 0, 2, 200, 100,
       {{0, 0, 0, 200, 100}}},
      {"a zoom that is not a number falls back to the fit", 1, 0, 1, uniform(1, 100, 50), 240, 240, true, kNaN, 0,
       2, 200, 100, {{0, 0, 0, 200, 100}}},
      {"a small page fitted into a large viewport exceeds the zoom range", 1, 0, 1, uniform(1, 10, 10), 1040, 1040,
       false, 1, 0, 100, 1000, 1000, {{0, 0, 0, 1000, 1000}}},
      {"a huge page fitted falls below the zoom range", 1, 0, 1, uniform(1, 1'000'000, 1'000'000), 1040, 1040, false,
       1, 0, 0.001f, 1000, 1000, {{0, 0, 0, 1000, 1000}}},
      {"the fitted scale is capped at the largest float", 1, 0, 1, uniform(1, 1e-38f, 1e-38f), 1040, 1040, false, 1,
       0, std::numeric_limits<float>::max(), static_cast<float>(double{1e-38f} * std::numeric_limits<float>::max()),
       static_cast<float>(double{1e-38f} * std::numeric_limits<float>::max()),
       {{0, 0, 0, static_cast<float>(double{1e-38f} * std::numeric_limits<float>::max()),
         static_cast<float>(double{1e-38f} * std::numeric_limits<float>::max())}}},
      {"no sizes: empty layout, scale 1 in fit mode", 3, 0, 2, {}, 800, 600, false, 3, 0, 1, 0, 0, {}},
      {"no sizes in zoom mode: the clamped zoom", 3, 0, 2, {}, 800, 600, true, 10, 0, 4, 0, 0, {}},
      {"no pages at all", 0, 0, 1, uniform(1, 100, 100), 800, 600, false, 1, 0, 1, 0, 0, {}},
  };
  // In the float-max row 1000 / 1e-38 exceeds the float range, hence the cap; its expected size is
  // multiplied in double and then narrowed to float.
  for (const LayoutCase& c : cases) expect_layout(c);
}

// Zero, negative and non-finite viewport sides, and a side smaller than the 40 margin, count as 1
// pixel of room. With two columns each gets 1 / 2, so the scale is min(0.5 / 200, 1 / 100) =
// 0.0025 and the width is 0.5 + 16 + 0.5 = 17.
TEST(SpreadLayout, DegenerateViewportsFitIntoOnePixel) {
  for (const auto& [width, height] : std::vector<std::pair<float, float>>{
           {0, 0}, {-50, -50}, {kInf, kInf}, {kNaN, kNaN}, {-kInf, 30}}) {
    // One column: 1 / (W x 1) = 1/200 against 1 / (H x 1) = 1/100.
    expect_layout({"single page", 1, 0, 1, uniform(1, 200, 100), width, height, false, 1, 0, 0.005f, 1, 0.5f,
                   {{0, 0, 0, 1, 0.5f}}});
    // Two columns: the gap leaves less than one pixel, so the usable width stays 1.
    expect_layout({"two pages", 2, 0, 2, uniform(2, 200, 100), width, height, false, 1, 0, 0.0025f, 17, 0.25f,
                   {{0, 0, 0, 0.5f, 0.25f}, {1, 16.5f, 0, 0.5f, 0.25f}}});
  }
}

// A side that is zero, negative, above 1,000,000 or not finite makes the size unusable. That page
// keeps its grid cell but gets no rectangle, so page 3 still sits in the second column at x 616.
// The last two checks show the bound is inclusive.
TEST(SpreadLayout, UnusableSizesLeaveTheirCellEmpty) {
  for (const auto& [width, height] : std::vector<std::pair<float, float>>{
           {0, 800}, {600, -1}, {1'000'001, 800}, {kInf, 800}, {600, kNaN}, {-kInf, -kInf}}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    EXPECT_FALSE(usable_page_size(width, height));
    std::vector<PageSize> sizes = uniform(4, 600, 800);
    sizes[1] = {1, width, height};
    expect_layout({"page 2 unusable", 4, 0, 4, sizes, 0, 0, true, 1, 0, 1, 1216, 1616,
                   {{0, 0, 0, 600, 800}, {2, 0, 816, 600, 800}, {3, 616, 816, 600, 800}}});
  }
  EXPECT_TRUE(usable_page_size(1'000'000, 1'000'000));
  EXPECT_TRUE(usable_page_size(1e-30f, 1));
}

// As the rows show, the width is the page width times the scale clamped to 1..3, rounded half away
// from zero. It is then limited by a pixel budget shared by one to four rectangles and kept within
// 32..4096. A NaN scale counts as 1, and an unusable aspect counts as square.
TEST(RenderWidth, SharesTheBudgetAndClampsTheScale) {
  struct Case {
    float w, h;
    double scale;
    std::size_t rects;
    uint32_t expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {1000, 1414, 1.5, 1, 1500},
      {1000, 1414, 1.5, 4, 1188},  // per-page budget 2,000,000
      {1000, 1414, 1.5, 9, 1188},  // never more than four shares
      {1000, 1414, 1.5, 0, 1500},  // no rectangles count as one
      {5000, 5000, 3, 1, 2827},    // widthA 2828, widthB 2827
      {10, 10, 1, 1, 32},
      {4000, 100, 1, 1, 4000},
      {100000, 100, 1, 1, 4096},
      {100, 10000, 1, 1, 100},
      {500, 707, 0.5, 1, 500},     // below 1 counts as 1
      {500, 707, 5, 1, 1500},      // above 3 counts as 3
      {500, 707, nan, 1, 500},
      {100.5f, 100.5f, 1, 1, 101}, // halves round away from zero
      {kNaN, 100, 1, 1, 32},
      {1000, 0, 1, 1, 1000},       // no usable aspect: taken as square
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " at " << c.scale << ", " << c.rects << " rects");
    EXPECT_EQ(render_width(c.w, c.h, c.scale, c.rects), c.expected);
  }
}

}  // namespace
