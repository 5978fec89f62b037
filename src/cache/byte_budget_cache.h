#pragma once
// Byte-budgeted least-recently-used caches of rendered pages. Images are shared, never
// copied: the cache, the visible spread and the rows being made hold the same buffer.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "pdf/messages.h"

namespace pagix::cache {

using SharedPage = std::shared_ptr<const pdf::RenderedPage>;

struct PageCacheKey {
  uint64_t generation = 0;
  uint32_t page = 0;
  uint32_t width = 0;  // the width the render was asked for
  uint16_t rotation = 0;
  bool operator==(const PageCacheKey&) const = default;
};

struct ThumbnailCacheKey {
  uint64_t generation = 0;
  uint32_t page = 0;
  bool operator==(const ThumbnailCacheKey&) const = default;
};

// Bytes charged for an image: its pixel buffer's capacity, 40 per slot of the character list's
// capacity, and the capacity of every character's text (a short text stored inside its string
// object is charged its length).
uint64_t rendered_page_cost(const pdf::RenderedPage& page);

// Hashes seeded at random per table, so iteration order differs between tables and runs.
struct PageCacheKeyHash {
  uint64_t seed;
  PageCacheKeyHash();
  std::size_t operator()(const PageCacheKey& key) const;
};
struct ThumbnailCacheKeyHash {
  uint64_t seed;
  ThumbnailCacheKeyHash();
  std::size_t operator()(const ThumbnailCacheKey& key) const;
};

template <class Key, class Hash>
class ByteBudgetCache {
 public:
  struct Entry {
    SharedPage image;
    uint64_t cost = 0;
    uint64_t last_use = 0;
  };

  explicit ByteBudgetCache(uint64_t budget);

  // Raises the use counter (also on a miss); a hit becomes the most recently used.
  SharedPage get(const Key& key);
  // Replaces an entry of the same key; an image larger than the whole budget is not kept
  // (the old entry stays removed); otherwise least recently used entries are evicted first.
  void insert(const Key& key, SharedPage image);
  // The most recently used image whose key `matches` accepts, or null. Only a look: it counts
  // as no use.
  SharedPage most_recent(const std::function<bool(const Key&)>& matches) const;
  // Takes the entry out without adjusting `used`.
  std::optional<Entry> remove_key(const Key& key);
  void clear();

  uint64_t budget() const { return budget_; }
  uint64_t used() const { return used_; }
  uint64_t tick() const { return tick_; }
  std::size_t size() const { return table_.size(); }
  bool contains(const Key& key) const { return table_.count(key) != 0; }

 private:
  std::unordered_map<Key, Entry, Hash> table_;
  uint64_t budget_;
  uint64_t used_ = 0;
  uint64_t tick_ = 0;
};

using PageCache = ByteBudgetCache<PageCacheKey, PageCacheKeyHash>;
using ThumbnailCache = ByteBudgetCache<ThumbnailCacheKey, ThumbnailCacheKeyHash>;

inline constexpr uint64_t PAGE_CACHE_BUDGET = 100'663'296;
inline constexpr uint64_t THUMBNAIL_CACHE_BUDGET = 4'194'304;

}  // namespace pagix::cache
