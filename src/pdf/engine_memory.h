#pragma once
// The program's memory policy, in one place; what it does and why:
//
// - Pixels. Page images are megabytes each and come and go all the time. They are mapped one by
//   one (PixelAllocator, pixel_buffer.h), and the allocator's mmap threshold is fixed at start-up
//   (configure_allocator), so large buffers go back to the system the moment they are freed,
//   whatever the allocator did before. While pages are being drawn, the last two mappings let
//   go of (16 MiB at most) wait for the next buffer of their length instead, since writing a new
//   mapping's pages the first time costs more than drawing most pages. A buffer that none of
//   them serves gives them all back before it is mapped (a zoom or a resize changed the length),
//   so kept memory never stands beside a new mapping; the quiet spell's trim gives back the rest.
// - The engine. It keeps every object it has parsed (fonts, resources, page trees) until its
//   document closes, so a long document read page after page grows without end. The worker loads
//   the document afresh when that growth passes a bound (EngineGrowth). On a document of a
//   thousand pages a fresh load takes some tens of milliseconds, at times a tenth of a second
//   or more, and the fonts are parsed again afterwards.
// - The worker's arena. What the engine frees stays in the worker thread's malloc arena, which
//   gives back only its top by itself; malloc_trim hands the rest to the system. A trim locks each
//   arena while it walks it, the UI thread's included, and takes from a few milliseconds to a
//   quarter of a second on a grown heap.
// - So that no one waits for either, both run only once the worker has had no job for a quiet
//   spell (HOUSEKEEPING_QUIET, well past the UI's render delay and polls), at most one of each per
//   spell, the fresh load first so that the trim gives back what it freed, and a job that arrives
//   meanwhile goes before whatever is left. Between jobs a fresh load runs only past the full
//   bound and after more jobs (a quarter of the bound is enough in a quiet spell), so that use
//   without a pause cannot grow without end either.
// - The QML engine's garbage (image objects of pages gone from view) is the controller's: its
//   own timer collects it half a second after images are dropped (controller.cpp). That frees the
//   QML heap, not malloc's, and needs nothing from here.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>

namespace pagix::pdf {

// Growth of the heap in use, above its lowest point since the document was (re)loaded, that
// makes a fresh load worth its cost between two jobs; a quiet spell needs a quarter of it.
inline constexpr uint64_t ENGINE_GROWTH_BOUND = 8ull << 20;
// Jobs between two fresh loads, so that the UI's own heap swings cannot make it thrash.
inline constexpr uint32_t ENGINE_GROWTH_MIN_JOBS = 4;
// Between jobs a fresh load waits for this many times as many: a search or a page drawn at a
// high zoom passes the bound every few jobs, and there each load costs someone a wait.
inline constexpr uint32_t ENGINE_GROWTH_BUSY_JOBS_FACTOR = 4;
// A fresh load due again within this many jobs freed too little (one page may need more than
// the bound, a large embedded font say): the bound doubles, up to its ceiling. One that comes
// only after many jobs halves it again, down to where it started.
inline constexpr uint32_t ENGINE_GROWTH_SOON_JOBS = 2 * ENGINE_GROWTH_MIN_JOBS;
inline constexpr uint32_t ENGINE_GROWTH_LATE_JOBS = 8 * ENGINE_GROWTH_MIN_JOBS;
inline constexpr uint64_t ENGINE_GROWTH_BOUND_MAX = 32ull << 20;

// How long the worker must have had no job before it trims or loads afresh.
inline constexpr std::chrono::milliseconds HOUSEKEEPING_QUIET{400};

// Called once at start-up, before any thread of the program's own starts.
void configure_allocator();
// Bytes the process's allocator holds in use, all threads together.
uint64_t heap_in_use();
// Gives the allocator's free memory back to the system.
void trim_heap();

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
  // let go of is never counted as room for the engine. `quiet`: the worker has had no job for a
  // quiet spell, so the load costs no one a wait: a quarter of the bound and the fewest jobs do.
  bool due(uint64_t in_use, bool quiet = false) {
    if (in_use < floor_) floor_ = in_use;
    if (quiet) return jobs_ >= min_jobs_ && in_use - floor_ > bound_ / 4;
    return jobs_ >= min_jobs_ * ENGINE_GROWTH_BUSY_JOBS_FACTOR && in_use - floor_ > bound_;
  }

 private:
  uint64_t first_bound_;
  uint64_t bound_;
  uint32_t min_jobs_;
  uint64_t floor_ = 0;
  uint32_t jobs_ = 0;
};

// A piece of housekeeping the worker did.
enum class Chore { None, FreshLoad, Trim };

// Trims and fresh loads decided together, from the jobs run and the heap readings between them.
class MemoryPolicy {
 public:
  explicit MemoryPolicy(EngineGrowth growth = EngineGrowth()) : growth_(growth) {}

  // A document was opened with the heap at `in_use`.
  void document_opened(uint64_t in_use) { growth_.restart(in_use); }
  // A job or a search step ran: the next quiet spell has its share of housekeeping again.
  void job_done() {
    growth_.job_done();
    trim_due_ = true;
    spell_loaded_ = false;
  }
  // Between jobs: whether a fresh load must run now, whatever the pace (past the full bound).
  bool fresh_load_due(uint64_t in_use) { return growth_.due(in_use); }
  // In a quiet spell: the next chore of this spell, or None once it has had its share.
  // `reloadable`: a document is open that can be loaded afresh.
  Chore quiet_chore(uint64_t in_use, bool reloadable) {
    if (reloadable && !spell_loaded_ && growth_.due(in_use, true)) {
      spell_loaded_ = true;
      return Chore::FreshLoad;
    }
    if (trim_due_) {
      trim_due_ = false;
      return Chore::Trim;
    }
    return Chore::None;
  }
  // The fresh load that fresh_load_due or quiet_chore asked for ran, leaving the heap at `in_use`.
  void reloaded(uint64_t in_use) {
    growth_.reloaded(in_use);
    trim_due_ = true;
  }
  const EngineGrowth& growth() const { return growth_; }

 private:
  EngineGrowth growth_;
  bool trim_due_ = false;
  bool spell_loaded_ = false;
};

// With the timeline on, marks `chore` (run from `start` to now) with its duration and the wait
// it caused to the job that arrived meanwhile, `job_waiting_since` (when one waits now).
void mark_chore(Chore chore, std::chrono::steady_clock::time_point start,
                std::optional<std::chrono::steady_clock::time_point> job_waiting_since);

}  // namespace pagix::pdf
