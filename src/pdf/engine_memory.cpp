#include "pdf/engine_memory.h"

#include <malloc.h>

#include <cstdio>

#include "pdf/pixel_buffer.h"
#include "pdf/timeline.h"

namespace pagix::pdf {

void configure_allocator() {
  // A fixed threshold: blocks of 256 KiB and more (the toolkit's and the engine's image
  // buffers) are mapped on their own and go back to the system when freed. Left to itself
  // the allocator raises the threshold after large frees and keeps such memory in arenas.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}

uint64_t heap_in_use() {
  const struct mallinfo2 info = ::mallinfo2();
  // Small blocks in the arenas plus the large ones mapped one by one.
  return static_cast<uint64_t>(info.uordblks) + static_cast<uint64_t>(info.hblkhd);
}

void trim_heap() {
  release_kept_pixel_memory();
  malloc_trim(0);
}

void mark_chore(Chore chore, std::chrono::steady_clock::time_point start,
                std::optional<std::chrono::steady_clock::time_point> job_waiting_since) {
  if (chore == Chore::None || !timeline::enabled()) return;
  using Ms = std::chrono::duration<double, std::milli>;
  const auto end = std::chrono::steady_clock::now();
  const double wait = job_waiting_since ? Ms(end - std::max(start, *job_waiting_since)).count() : 0.0;
  char text[96];
  std::snprintf(text, sizeof text, "housekeeping %s %.2f ms wait %.2f ms",
                chore == Chore::FreshLoad ? "fresh-load" : "trim", Ms(end - start).count(), wait);
  timeline::mark(text);
}

}  // namespace pagix::pdf
