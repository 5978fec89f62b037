/*
 * Places the pages of one spread and picks how wide each is rendered. spread_range turns a page
 * count, current page and view mode into the aligned run of pages shown and its neighbours.
 * compute_spread_layout takes that range with the pages' point sizes and lays them out at one
 * scale in a 1x1, 2x1 or 2x2 grid of equal cells. render_width then bounds each page's pixel width
 * by its screen size and by a pixel budget the spread's pages share. grid_for and
 * normalized_pages_per_view keep all three agreeing on the grid.
 */
#include "app/spread_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pagix::app {

uint32_t normalized_pages_per_view(uint32_t pages_per_view) {
  return pages_per_view == 2 || pages_per_view == 4 ? pages_per_view : 1;
}

namespace {

struct Grid {
  uint32_t columns;
  uint32_t rows;
};

Grid grid_for(uint32_t pages_per_view) {
  switch (normalized_pages_per_view(pages_per_view)) {
    case 4: return {2, 2};
    case 2: return {2, 1};
    default: return {1, 1};
  }
}

struct PickedPage {
  uint32_t page;
  double width;   // displayed, in points
  double height;
};

}  // namespace

// The spread starts at the multiple of n at or below the current page, which is first clamped to
// the last page: 12 pages, page 5, n 2 gives first 4, end 6, previous 2, next 6.
SpreadRange spread_range(uint32_t page_count, uint32_t current_page, uint32_t pages_per_view) {
  SpreadRange range;
  const uint32_t n = normalized_pages_per_view(pages_per_view);
  const Grid grid = grid_for(n);
  range.pages_per_view = n;
  range.columns = grid.columns;
  range.rows = grid.rows;
  // With no pages, first and end are both 0 and neither neighbour is set.
  const uint32_t last = page_count == 0 ? 0 : page_count - 1;
  range.first = n * (std::min(last, current_page) / n);
  const uint32_t max = std::numeric_limits<uint32_t>::max();
  // Saturates instead of wrapping when first + n passes the uint32 range.
  const uint32_t after = range.first > max - n ? max : range.first + n;
  range.end = std::min(page_count, after);
  if (range.first != 0) range.previous = range.first - n;
  if (after < page_count) range.next = after;
  return range;
}

bool usable_page_size(float width, float height) {
  const auto usable = [](float v) { return std::isfinite(v) && v > 0.0f && v <= 1'000'000.0f; };
  return usable(width) && usable(height);
}

SpreadLayout compute_spread_layout(const SpreadRange& spread, const std::vector<pdf::PageSize>& sizes,
                                   float viewport_width, float viewport_height, bool zoom_mode, float zoom,
                                   uint16_t rotation) {
  const uint32_t n = normalized_pages_per_view(spread.pages_per_view);
  const Grid grid = grid_for(n);
  const bool sideways = rotation % 360 == 90 || rotation % 360 == 270;
  // A non-finite zoom falls back to fitting the viewport.
  const bool use_zoom = zoom_mode && std::isfinite(zoom);

  std::vector<PickedPage> picked;
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t page = uint64_t{spread.first} + i;
    if (page >= spread.end) break;
    // The first entry for the page with a usable size wins; a page without one is skipped but
    // keeps its slot, so the other pages do not move.
    const auto entry = std::find_if(sizes.begin(), sizes.end(), [page](const pdf::PageSize& size) {
      return size.page == page && usable_page_size(size.width, size.height);
    });
    if (entry == sizes.end()) continue;
    const double w = entry->width;
    const double h = entry->height;
    picked.push_back({static_cast<uint32_t>(page), sideways ? h : w, sideways ? w : h});
  }

  SpreadLayout layout;
  if (picked.empty()) {
    // With no placeable page there are no rects and width and height stay 0; only the scale is
    // set.
    layout.scale = use_zoom ? std::clamp(zoom, ZOOM_MIN, ZOOM_MAX) : 1.0f;
    return layout;
  }

  // Every cell is as large as the widest and the tallest page shown, so the grid stays regular.
  double cell_w = 0;
  double cell_h = 0;
  for (const PickedPage& p : picked) {
    cell_w = std::max(cell_w, p.width);
    cell_h = std::max(cell_h, p.height);
  }

  const double columns = grid.columns;
  const double rows = grid.rows;
  const double gap = PAGE_GAP;
  double scale;
  if (use_zoom) {
    scale = std::clamp(zoom, ZOOM_MIN, ZOOM_MAX);
  } else {
    // A non-finite or non-positive viewport extent counts as 1, and the available extent is never
    // below 1, so the fit scale stays positive.
    const auto usable = [](float extent) {
      return std::isfinite(extent) && extent > 0.0f ? double{extent} - FIT_MARGIN : 1.0;
    };
    // Viewport 1000x800, two 600x800 pages side by side: sx = (960 - 16) / 1200 ≈ 0.787, sy = 760
    // / 800 = 0.95, so scale ≈ 0.787 and each cell is 472 wide.
    const double sx = std::max(usable(viewport_width) - (columns - 1) * gap, 1.0) / (cell_w * columns);
    const double sy = std::max(usable(viewport_height) - (rows - 1) * gap, 1.0) / (cell_h * rows);
    scale = std::min(sx, sy);
    if (std::isnan(scale)) scale = sx;
    // Keeps the float casts below finite.
    scale = std::min(scale, double{std::numeric_limits<float>::max()});
  }

  const double cw = cell_w * scale;
  const double ch = cell_h * scale;
  for (const PickedPage& p : picked) {
    // Slots fill row by row from the spread's first page; in a 2x2 grid slot 2 lands in column 0,
    // row 1.
    const uint32_t slot = p.page - spread.first;
    const uint32_t column = slot % grid.columns;
    const uint32_t row = slot / grid.columns;
    const double pw = p.width * scale;
    const double ph = p.height * scale;
    // Each page is centred in its cell; in the example the second page starts at x = 472 + 16 =
    // 488.
    const double x = (cw - pw) / 2 + column * (cw + gap);
    const double y = (ch - ph) / 2 + row * (ch + gap);
    layout.rects.push_back({p.page, static_cast<float>(x), static_cast<float>(y), static_cast<float>(pw),
                            static_cast<float>(ph)});
  }
  layout.scale = static_cast<float>(scale);
  layout.width = static_cast<float>((columns - 1) * gap + columns * cw);
  layout.height = static_cast<float>((rows - 1) * gap + rows * ch);
  return layout;
}

uint32_t render_width(float w, float h, double scale_factor, std::size_t rect_count) {
  constexpr float PIXEL_BUDGET_F = 8'000'000.0f;
  constexpr double PIXEL_BUDGET = 8'000'000.0;
  constexpr float MIN_WIDTH = 32.0f;
  constexpr float MAX_WIDTH = 4096.0f;

  float aspect = w / h;
  // A zero, infinite or NaN ratio counts as square.
  aspect = std::isfinite(aspect) && aspect > 0.0f ? std::clamp(aspect, 0.01f, 100.0f) : 1.0f;

  const float device = std::isfinite(scale_factor) ? static_cast<float>(std::clamp(scale_factor, 1.0, 3.0)) : 1.0f;
  const float shown = std::isfinite(w) ? std::max(w, MIN_WIDTH) : MIN_WIDTH;
  const float screen = std::round(device * shown);

  // sqrt(aspect * 8e6) is the width at which the page, width / aspect tall, reaches 8 million
  // pixels.
  float width_a = std::min(screen, std::sqrt(aspect * PIXEL_BUDGET_F));
  if (std::isnan(width_a)) width_a = screen;
  const auto width_a_px = static_cast<uint32_t>(std::clamp(width_a, MIN_WIDTH, MAX_WIDTH));

  const double shares = static_cast<double>(std::min<std::size_t>(std::max<std::size_t>(rect_count, 1), 4));
  const double budget = PIXEL_BUDGET / shares;
  const double a = aspect;
  // The largest whole width w with w * (w / aspect + 1) within this page's share, the root of w² +
  // a·w − budget·a = 0. Two pages at aspect 0.75 share 4 million pixels each: width 1731; shown
  // 600 wide at scale 2, the screen bound of 1200 wins.
  const double width_b = std::floor((std::sqrt(4 * budget * a + a * a) - a) / 2);
  const auto width_b_px = static_cast<uint32_t>(std::clamp(width_b, double{MIN_WIDTH}, double{MAX_WIDTH}));

  return std::min(width_a_px, width_b_px);
}

}  // namespace pagix::app
