#pragma once
// The engine keeps every object it has parsed (fonts, resources, page trees) until its
// document closes, so a long document read page after page grows without end. The worker
// watches that growth and loads the document afresh when it passes a bound.

#include <algorithm>
#include <cstdint>

namespace pagix::pdf {

// Growth of the heap in use, above its lowest point since the document was (re)loaded,
// that makes a fresh load worth its cost (a few milliseconds and fonts parsed again).
inline constexpr uint64_t ENGINE_GROWTH_BOUND = 8ull << 20;
// Jobs between two fresh loads, so that the UI's own heap swings cannot make it thrash.
inline constexpr uint32_t ENGINE_GROWTH_MIN_JOBS = 4;
// A fresh load due again within this many jobs freed too little (one page may need more than
// the bound, a large embedded font say): the bound doubles, up to its ceiling. One that comes
// only after many jobs halves it again, down to where it started.
inline constexpr uint32_t ENGINE_GROWTH_SOON_JOBS = 2 * ENGINE_GROWTH_MIN_JOBS;
inline constexpr uint32_t ENGINE_GROWTH_LATE_JOBS = 8 * ENGINE_GROWTH_MIN_JOBS;
inline constexpr uint64_t ENGINE_GROWTH_BOUND_MAX = 32ull << 20;

// Bytes the process's allocator holds in use, all threads together.
uint64_t heap_in_use();

// Decides when a fresh load is due, from heap readings taken between jobs.
class EngineGrowth {
 public:
  explicit EngineGrowth(uint64_t bound = ENGINE_GROWTH_BOUND, uint32_t min_jobs = ENGINE_GROWTH_MIN_JOBS)
      : first_bound_(bound), bound_(bound), min_jobs_(min_jobs) {}

  // A document was opened with the heap at `in_use`.
  void restart(uint64_t in_use) {
    bound_ = first_bound_;
    floor_ = in_use;
    jobs_ = 0;
  }
  // The document was loaded afresh with the heap at `in_use`.
  void reloaded(uint64_t in_use) {
    if (jobs_ < ENGINE_GROWTH_SOON_JOBS) bound_ = std::min(bound_ * 2, std::max(ENGINE_GROWTH_BOUND_MAX, first_bound_));
    if (jobs_ >= ENGINE_GROWTH_LATE_JOBS) bound_ = std::max(bound_ / 2, first_bound_);
    floor_ = in_use;
    jobs_ = 0;
  }
  uint64_t bound() const { return bound_; }
  void job_done() { ++jobs_; }
  // True when the heap stands more than the bound above its lowest reading, after enough jobs.
  // The UI thread shares the heap: a reading below the floor lowers it, so memory that the UI
  // let go of is never counted as room for the engine. `idle`: nothing will run until the next
  // command, so the load costs no one a wait and a quarter of the bound is enough.
  bool due(uint64_t in_use, bool idle = false) {
    if (in_use < floor_) floor_ = in_use;
    return jobs_ >= min_jobs_ && in_use - floor_ > (idle ? bound_ / 4 : bound_);
  }

 private:
  uint64_t first_bound_;
  uint64_t bound_;
  uint32_t min_jobs_;
  uint64_t floor_ = 0;
  uint32_t jobs_ = 0;
};

}  // namespace pagix::pdf
