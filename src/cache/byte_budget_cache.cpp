/*
 * Sizes rendered pages in bytes and keeps them in least-recently-used tables that hold at most a
 * byte budget. Every get and insert advances the table's tick and stamps the entry it touches;
 * insert then evicts by scanning for the smallest stamp until the new image fits. Keys are hashed
 * through a per-table random seed. The template is defined here and instantiated only for the page
 * and thumbnail keys.
 */
#include "cache/byte_budget_cache.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>

namespace pagix::cache {

namespace {

// Two 32-bit draws make one 64-bit seed.
uint64_t random_seed() {
  std::random_device source;
  return (static_cast<uint64_t>(source()) << 32) ^ static_cast<uint64_t>(source());
}

// splitmix64 finaliser: spreads every input bit over the whole word.
uint64_t mix(uint64_t value) {
  value += 0x9E3779B97F4A7C15ULL;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
  return value ^ (value >> 31);
}

// Each field is mixed before it joins the state, so equal values in different fields hash
// differently.
uint64_t feed(uint64_t state, uint64_t field) { return mix(state ^ mix(field)); }

// A short string lives inside the string object and has no allocation of its own: it is
// charged its length, as if allocated exactly. A heap buffer is charged its capacity.
uint64_t text_cost(const std::string& text) {
  // The buffer lies inside the string object only for a short string; std::less and
  // std::greater_equal give a defined order for pointers into different objects, which plain <
  // does not.
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  const auto* object = reinterpret_cast<const unsigned char*>(&text);
  const bool inline_buffer = std::greater_equal<const unsigned char*>()(data, object) &&
                             std::less<const unsigned char*>()(data, object + sizeof(text));
  return inline_buffer ? text.size() : text.capacity();
}

// Stops at the maximum instead of wrapping to 0, which would make the newest entries look the
// oldest.
uint64_t saturating_increment(uint64_t value) {
  return value == std::numeric_limits<uint64_t>::max() ? value : value + 1;
}

[[noreturn]] void fatal(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::abort();
}

}  // namespace

uint64_t rendered_page_cost(const pdf::RenderedPage& page) {
  // Capacities rather than sizes, since that is the memory the buffers hold.
  uint64_t cost = page.pixels.capacity();
  cost += 40ULL * page.chars.capacity();
  for (const pdf::CharBox& box : page.chars) cost += text_cost(box.text);
  return cost;
}

PageCacheKeyHash::PageCacheKeyHash() : seed(random_seed()) {}

std::size_t PageCacheKeyHash::operator()(const PageCacheKey& key) const {
  // The seed goes in first, then the fields in a fixed order.
  uint64_t state = mix(seed);
  state = feed(state, key.generation);
  state = feed(state, key.page);
  state = feed(state, key.width);
  state = feed(state, key.rotation);
  return static_cast<std::size_t>(state);
}

ThumbnailCacheKeyHash::ThumbnailCacheKeyHash() : seed(random_seed()) {}

std::size_t ThumbnailCacheKeyHash::operator()(const ThumbnailCacheKey& key) const {
  uint64_t state = mix(seed);
  state = feed(state, key.generation);
  state = feed(state, key.page);
  return static_cast<std::size_t>(state);
}

template <class Key, class Hash>
ByteBudgetCache<Key, Hash>::ByteBudgetCache(uint64_t budget) : budget_(budget) {}

template <class Key, class Hash>
SharedPage ByteBudgetCache<Key, Hash>::get(const Key& key) {
  tick_ = saturating_increment(tick_);
  auto found = table_.find(key);
  if (found == table_.end()) return nullptr;
  found->second.last_use = tick_;
  return found->second.image;
}

template <class Key, class Hash>
void ByteBudgetCache<Key, Hash>::insert(const Key& key, SharedPage image) {
  // The old entry goes first, so an empty or rejected image leaves nothing under its key.
  if (auto old = table_.find(key); old != table_.end()) {
    used_ -= old->second.cost;
    table_.erase(old);
  }
  // An empty handle holds no picture; keeping it would turn later lookups into false hits.
  if (!image) return;
  const uint64_t cost = rendered_page_cost(*image);
  if (cost > budget_) return;

  // Written as used > budget − cost, which cannot underflow after the check above: budget 100,
  // used 90, cost 20 gives 90 > 80, so at least one eviction.
  while (!table_.empty() && used_ > budget_ - cost) {
    auto victim = table_.begin();
    // A linear scan per eviction; on equal stamps the first in iteration order goes, and that
    // order varies with the seed.
    for (auto it = std::next(table_.begin()); it != table_.end(); ++it) {
      if (it->second.last_use < victim->second.last_use) victim = it;
    }
    const Key victim_key = victim->first;
    // remove_key leaves used_ alone, so the cost is subtracted here.
    std::optional<Entry> removed = remove_key(victim_key);
    if (!removed) fatal("cache key exists");
    used_ -= removed->cost;
  }

  // Stamped after the evictions so the new entry is the newest.
  tick_ = saturating_increment(tick_);
  table_.emplace(key, Entry{std::move(image), cost, tick_});
  used_ += cost;
}

template <class Key, class Hash>
SharedPage ByteBudgetCache<Key, Hash>::most_recent(const std::function<bool(const Key&)>& matches) const {
  const Entry* latest = nullptr;
  for (const auto& [key, entry] : table_) {
    // Comparing the stamp first calls matches only for entries newer than the best so far.
    if ((latest == nullptr || entry.last_use > latest->last_use) && matches(key)) latest = &entry;
  }
  return latest != nullptr ? latest->image : nullptr;
}

template <class Key, class Hash>
std::optional<typename ByteBudgetCache<Key, Hash>::Entry> ByteBudgetCache<Key, Hash>::remove_key(const Key& key) {
  auto found = table_.find(key);
  if (found == table_.end()) return std::nullopt;
  Entry entry = std::move(found->second);
  table_.erase(found);
  return entry;
}

template <class Key, class Hash>
void ByteBudgetCache<Key, Hash>::clear() {
  table_.clear();  // keeps the bucket array for the next document
  used_ = 0;
}

// The members are defined only in this file, so only these two key types link.
template class ByteBudgetCache<PageCacheKey, PageCacheKeyHash>;
template class ByteBudgetCache<ThumbnailCacheKey, ThumbnailCacheKeyHash>;

}  // namespace pagix::cache
