/*
 * Checks a cache that limits its contents by a byte budget, and the cost function that charges
 * rendered pages to that budget. The eviction test runs table-driven scenarios of inserts and gets
 * against a 100-byte ThumbnailCache. After each scenario it checks which pages remain, the entry
 * count, the bytes used, and a tick counter; the tick advances on each accepted insert and each
 * get, hit or miss. The other tests check that a hit returns the stored shared image and that a
 * most_recent lookup by predicate neither counts as a use nor changes eviction order. They also
 * check that clear drops references but keeps the counter, and that separately built hashers get
 * different seeds.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cache/byte_budget_cache.h"

using namespace pagix::cache;
using pagix::pdf::CharBox;
using pagix::pdf::RenderedPage;

namespace {

// An image whose cost is exactly `cost` bytes of pixels.
SharedPage image_of_cost(uint64_t cost) {
  // The cost counts capacity, not size (see the spare case below), so the buffer is asked to trim
  // its capacity down to the requested cost.
  auto page = std::make_shared<RenderedPage>();
  page->pixels.assign(cost, 0);
  page->pixels.shrink_to_fit();
  return page;
}

// Every key shares the first field 7, so entries differ only by page number.
ThumbnailCacheKey key(uint32_t page) { return {7, page}; }

TEST(RenderedPageCost, ChargesBuffersAsAllocated) {
  RenderedPage thumbnail;
  thumbnail.width = 120;
  thumbnail.height = 170;
  thumbnail.pixels.assign(120u * 170u * 4u, 255);
  // 120 × 170 × 4 = 81,600 pixel bytes and no characters, so the cost is the pixel buffer alone.
  EXPECT_EQ(rendered_page_cost(thumbnail), 81'600u);

  RenderedPage page;
  page.width = 1000;
  page.height = 1414;
  page.pixels.assign(1000u * 1414u * 4u, 255);
  page.chars.reserve(2000);
  for (int i = 0; i < 2000; ++i) page.chars.push_back(CharBox{"x", 0, 0, 0, 0});
  // The capacity must be exactly 2000 for the expected sum, because every reserved slot is
  // charged, not only the filled ones.
  ASSERT_EQ(page.chars.capacity(), 2000u);
  // 5,656,000 pixel bytes, plus 2000 slots at 40 bytes each (80,000), plus one byte for each
  // one-letter text (2000), gives 5,738,000.
  EXPECT_EQ(rendered_page_cost(page), 5'738'000u);

  // Spare capacity is charged: it is memory held all the same.
  RenderedPage spare;
  // The pixel capacity is at least 400 while the size is 100, and the expected sum reads the
  // actual capacity.
  spare.pixels.reserve(400);
  spare.pixels.resize(100);
  spare.chars.reserve(10);
  spare.chars.push_back(CharBox{"가", 0, 0, 0, 0});
  spare.chars.push_back(CharBox{std::string(100, 'a'), 0, 0, 0, 0});
  // The long text grows past its 100 characters, and its capacity rather than its length is what
  // gets charged.
  spare.chars[1].text.reserve(300);
  // The three-byte UTF-8 text adds its 3 bytes, while the long text adds its whole capacity.
  const uint64_t expected = spare.pixels.capacity() + 40 * spare.chars.capacity() + 3 + spare.chars[1].text.capacity();
  // reserve may hand back more than asked, so only the lower bound is asserted.
  EXPECT_GE(spare.chars[1].text.capacity(), 300u);
  EXPECT_EQ(rendered_page_cost(spare), expected);
}

// One action of a scenario; cost matters only for Insert.
struct Step {
  enum Kind { Insert, Get } kind;
  uint32_t page;
  uint64_t cost = 0;
};

// The expected end state: pages still cached, bytes used, and the tick.
struct Scenario {
  const char* name;
  std::vector<Step> steps;
  std::set<uint32_t> kept;
  uint64_t used;
  uint64_t tick;
};

TEST(ByteBudgetCache, EvictionReplacementAndBudgetEdges) {
  using enum Step::Kind;
  // Worked case "only as many victims as needed": 30+30+30 = 90, and adding a 50 gives 140.
  // Dropping page 1 leaves 110, still over budget, and dropping page 2 leaves 80, so pages 3 and 4
  // stay. A refused insert of 101 does not advance the tick.
  const std::vector<Scenario> scenarios = {
      {"least recently inserted goes first", {{Insert, 1, 40}, {Insert, 2, 40}, {Insert, 3, 40}}, {2, 3}, 80, 3},
      {"a hit makes the other the victim",
       {{Insert, 1, 40}, {Insert, 2, 40}, {Get, 1}, {Insert, 3, 40}},
       {1, 3},
       80,
       4},
      {"replacing a key changes used by the difference", {{Insert, 1, 40}, {Insert, 2, 40}, {Insert, 1, 30}}, {1, 2}, 70, 3},
      {"a replaced entry is the most recently used",
       {{Insert, 1, 40}, {Insert, 2, 40}, {Insert, 1, 40}, {Insert, 3, 40}},
       {1, 3},
       80,
       4},
      {"only as many victims as needed",
       {{Insert, 1, 30}, {Insert, 2, 30}, {Insert, 3, 30}, {Insert, 4, 50}},
       {3, 4},
       80,
       4},
      {"exactly the budget is kept once everything else is gone",
       {{Insert, 1, 40}, {Insert, 2, 40}, {Insert, 3, 100}},
       {3},
       100,
       3},
      {"budget + 1 is refused and the old entry of its key is dropped",
       {{Insert, 1, 40}, {Insert, 2, 40}, {Insert, 1, 101}},
       {2},
       40,
       2},
      {"a refused image evicts nothing", {{Insert, 1, 40}, {Insert, 2, 101}}, {1}, 40, 1},
      {"a miss raises the counter", {{Get, 9}, {Get, 9}}, {}, 0, 2},
      {"a zero-cost image fits a full cache", {{Insert, 1, 100}, {Insert, 2, 0}}, {1, 2}, 100, 2},
  };
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    // A fresh 100-byte cache for each scenario, so no state carries over between them.
    ThumbnailCache cache(100);
    for (const Step& step : scenario.steps) {
      if (step.kind == Insert) {
        cache.insert(key(step.page), image_of_cost(step.cost));
        // After every insert, used stays within the budget.
        EXPECT_LE(cache.used(), cache.budget());
      } else {
        cache.get(key(step.page));
      }
    }
    std::set<uint32_t> kept;
    // Pages 0 to 9 cover every page the scenarios touch.
    for (uint32_t page = 0; page < 10; ++page) {
      if (cache.contains(key(page))) kept.insert(page);
    }
    EXPECT_EQ(kept, scenario.kept);
    // A size equal to the probed set means no entry exists outside the probed pages.
    EXPECT_EQ(cache.size(), scenario.kept.size());
    EXPECT_EQ(cache.used(), scenario.used);
    EXPECT_EQ(cache.tick(), scenario.tick);
  }
}

TEST(ByteBudgetCache, HitsShareTheStoredImage) {
  PageCache cache(PAGE_CACHE_BUDGET);
  const SharedPage image = image_of_cost(1000);
  const PageCacheKey at{3, 2, 800, 90};
  cache.insert(at, image);
  // A hit hands back the very object that was inserted, not a copy.
  EXPECT_EQ(cache.get(at).get(), image.get());

  // Every field of the key tells entries apart.
  for (const PageCacheKey other : {PageCacheKey{4, 2, 800, 90}, PageCacheKey{3, 1, 800, 90},
                                   PageCacheKey{3, 2, 801, 90}, PageCacheKey{3, 2, 800, 180}}) {
    // Each probe differs from the stored key in exactly one field.
    EXPECT_FALSE(cache.contains(other));
    EXPECT_EQ(cache.get(other), nullptr);
  }
}

TEST(ByteBudgetCache, MostRecentMatchIsTheLatestUseAndNoUseItself) {
  PageCache cache(PAGE_CACHE_BUDGET);
  const SharedPage wide = image_of_cost(1000), narrow = image_of_cost(1000), other = image_of_cost(1000);
  cache.insert({1, 2, 800, 0}, wide);
  cache.insert({1, 2, 600, 0}, narrow);
  cache.insert({1, 3, 700, 0}, other);
  const auto page = [](uint32_t p) { return [p](const PageCacheKey& k) { return k.page == p; }; };
  EXPECT_EQ(cache.most_recent(page(2)), narrow);  // inserted last
  // A get counts as a use: it advances the tick and makes the 800-wide image the latest match for
  // page 2.
  cache.get({1, 2, 800, 0});
  const uint64_t tick = cache.tick();
  EXPECT_EQ(cache.most_recent(page(2)), wide);  // used last
  EXPECT_EQ(cache.most_recent(page(3)), other);
  EXPECT_EQ(cache.most_recent(page(9)), nullptr);
  // most_recent only looks: the four calls above leave the tick unchanged.
  EXPECT_EQ(cache.tick(), tick);

  // A look leaves the order of eviction as it was: the image looked at is still the oldest.
  PageCache small(2000);
  // A 2000-byte budget holds exactly two 1000-byte images, so the third insert must evict one.
  small.insert({1, 2, 800, 0}, wide);
  small.insert({1, 2, 600, 0}, narrow);
  EXPECT_EQ(small.most_recent([](const PageCacheKey& k) { return k.width == 800; }), wide);
  small.insert({1, 3, 700, 0}, other);
  EXPECT_FALSE(small.contains({1, 2, 800, 0}));
  EXPECT_TRUE(small.contains({1, 2, 600, 0}));
}

TEST(ByteBudgetCache, ClearEmptiesButKeepsTheCounter) {
  ThumbnailCache cache(THUMBNAIL_CACHE_BUDGET);
  const SharedPage image = image_of_cost(81'600);
  cache.insert(key(0), image);
  cache.insert(key(1), image_of_cost(81'600));
  cache.get(key(0));
  cache.clear();
  EXPECT_EQ(cache.used(), 0u);
  EXPECT_EQ(cache.size(), 0u);
  // Three, from two inserts and one get; clear does not reset it.
  EXPECT_EQ(cache.tick(), 3u);
  EXPECT_FALSE(cache.contains(key(0)));
  EXPECT_EQ(image.use_count(), 1);  // the cache let go of its reference
  cache.insert(key(0), image);
  // The reinsert is charged afresh and advances the tick from 3 to 4.
  EXPECT_EQ(cache.used(), 81'600u);
  EXPECT_EQ(cache.tick(), 4u);
}

TEST(ByteBudgetCache, TablesAreSeededApart) {
  // Each separately constructed hasher gets its own seed.
  EXPECT_NE(PageCacheKeyHash().seed, PageCacheKeyHash().seed);
  EXPECT_NE(ThumbnailCacheKeyHash().seed, ThumbnailCacheKeyHash().seed);
}

}  // namespace
