#pragma once
// Where the pages of the current spread go, and how wide each is rendered. Pure functions.

#include <cstdint>
#include <optional>
#include <vector>

#include "pdf/messages.h"

namespace pagix::app {

inline constexpr float PAGE_GAP = 16.0f;
inline constexpr float FIT_MARGIN = 40.0f;
inline constexpr float ZOOM_MIN = 0.05f;
inline constexpr float ZOOM_MAX = 4.0f;

// 2 -> 2, 4 -> 4, anything else -> 1.
uint32_t normalized_pages_per_view(uint32_t pages_per_view);

struct SpreadRange {
  std::optional<uint32_t> previous;
  std::optional<uint32_t> next;
  uint32_t pages_per_view = 1;
  uint32_t first = 0;
  uint32_t end = 0;
  uint32_t columns = 1;
  uint32_t rows = 1;
};

SpreadRange spread_range(uint32_t page_count, uint32_t current_page, uint32_t pages_per_view);

struct PageRect {
  uint32_t page = 0;
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

struct SpreadLayout {
  std::vector<PageRect> rects;
  float scale = 1.0f;
  float width = 0;
  float height = 0;
};

// Finite, > 0 and at most 1,000,000 points in both directions.
bool usable_page_size(float width, float height);

SpreadLayout compute_spread_layout(const SpreadRange& spread, const std::vector<pdf::PageSize>& sizes,
                                   float viewport_width, float viewport_height, bool zoom_mode, float zoom,
                                   uint16_t rotation);

// Pixel width to render a page shown w x h logical pixels at device scale `scale_factor`, with
// `rect_count` pages sharing the spread's pixel budget.
uint32_t render_width(float w, float h, double scale_factor, std::size_t rect_count);

}  // namespace pagix::app
