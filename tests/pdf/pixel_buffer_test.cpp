// Mappings kept for the next pixel buffer of their length: which are kept, which one serves, and
// that no more than PIXEL_KEEP_MAPPINGS, PIXEL_KEEP_BYTES together, are ever held.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pdf/pixel_buffer.h"

using namespace pagix::pdf;

namespace {

constexpr std::size_t MiB = 1u << 20;

TEST(KeptPixelMemory, ServesOnlyItsLengthAndNeverHoldsMoreThanTheCap) {
  enum Kind { Open, Map, Free, Release };
  struct Step {
    Kind kind;
    std::size_t bytes = 0;
    char mark = 0;       // Map: the older page expected in it (0: a new mapping); Free: written first
    long mappings = -1;  // kept after the step (-1: not looked at)
    long kept_bytes = -1;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const long A = 4 * MiB, B = 6 * MiB, C = 2 * MiB, Big = PIXEL_KEEP_BYTES / 2 + MiB;
  const long Over = PIXEL_KEEP_BYTES + MiB;
  const Case cases[] = {
      {"nothing kept before pages are drawn",
       {{Map, A}, {Free, A, 'a', 0, 0}, {Map, A, 0}}},
      {"a freed mapping serves the next buffer of its length",
       {{Open}, {Map, A}, {Free, A, 'a', 1, A}, {Map, A, 'a', 0, 0}}},
      {"a length rounded to the same pages is the same length",
       {{Open}, {Map, A - 100}, {Free, A - 100, 'a', 1, A}, {Map, A - 200, 'a', 0, 0}}},
      {"a length none serves gives every kept one back before its new mapping",
       {{Open}, {Map, A}, {Map, B}, {Free, A, 'a', 1, A}, {Free, B, 'b', 2, A + B},
        {Map, C, 0, 0, 0}, {Map, A, 0}, {Map, B, 0}}},
      {"each kept one serves its own length, the other staying kept",
       {{Open}, {Map, A}, {Map, B}, {Free, A, 'a', 1, A}, {Free, B, 'b', 2, A + B},
        {Map, B, 'b', 1, A}, {Map, A, 'a', 0, 0}}},
      {"two at most: a third makes room from the oldest",
       {{Open}, {Map, A}, {Map, B}, {Map, C},
        {Free, A, 'a', 1, A}, {Free, B, 'b', 2, A + B}, {Free, C, 'c', 2, B + C},
        {Map, B, 'b', 1, C}, {Map, C, 'c', 0, 0}, {Map, A, 0}}},
      {"the byte cap together: the newest stays",
       {{Open}, {Map, Big}, {Map, Big}, {Free, Big, 'x', 1, Big}, {Free, Big, 'y', 1, Big}, {Map, Big, 'y', 0, 0}}},
      {"a mapping over the cap is never kept",
       {{Open}, {Map, Over}, {Free, Over, 'z', 0, 0}, {Map, Over, 0}}},
      {"released: everything goes, and nothing is kept until pages are drawn again",
       {{Open}, {Map, A}, {Map, B}, {Free, A, 'a', 1, A}, {Release, 0, 0, 0, 0}, {Free, B, 'b', 0, 0},
        {Map, A, 0}, {Open}, {Free, A, 'c', 1, A}, {Map, A, 'c', 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    release_kept_pixel_memory();
    std::vector<std::pair<void*, std::size_t>> live;  // mapped in this case and not yet freed
    int index = 0;
    for (const Step& step : c.steps) {
      SCOPED_TRACE(index++);
      switch (step.kind) {
        case Open: keep_freed_pixel_memory(); continue;
        case Release: release_kept_pixel_memory(); break;
        case Map: {
          auto* memory = static_cast<char*>(map_pixel_memory(step.bytes));
          // A kept mapping holds the page written into it; a new one is zeros, first to last byte.
          EXPECT_EQ(memory[0], step.mark);
          EXPECT_EQ(memory[step.bytes - 1], step.mark);
          live.emplace_back(memory, step.bytes);
          break;
        }
        case Free: {
          auto it = std::find_if(live.begin(), live.end(), [&](const auto& m) { return m.second == step.bytes; });
          ASSERT_NE(it, live.end());
          std::memset(it->first, step.mark, it->second);
          unmap_pixel_memory(it->first, it->second);
          live.erase(it);
          break;
        }
      }
      if (step.mappings >= 0) {
        EXPECT_EQ(kept_pixel_memory().mappings, static_cast<std::size_t>(step.mappings));
      }
      if (step.kept_bytes >= 0) {
        EXPECT_EQ(kept_pixel_memory().bytes, static_cast<std::size_t>(step.kept_bytes));
      }
    }
    for (const auto& [memory, bytes] : live) unmap_pixel_memory(memory, bytes);
  }
  release_kept_pixel_memory();
  EXPECT_EQ(kept_pixel_memory().mappings, 0u);
}

}  // namespace
