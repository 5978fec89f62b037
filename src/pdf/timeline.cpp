/*
 * Stamps each label with monotonic seconds, to microseconds, on stderr, and only when
 * PAGIX_TIMELINE is set.
 */
#include "pdf/timeline.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace pagix::timeline {

bool enabled() {
  // A static local, so the environment is read once, on the first call.
  static const bool on = std::getenv("PAGIX_TIMELINE") != nullptr;
  return on;
}

void mark(const char* what) {
  if (!enabled()) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::fprintf(stderr, "pagix-timeline %ld.%06ld %s\n", static_cast<long>(now.tv_sec), now.tv_nsec / 1000, what);
}

}  // namespace pagix::timeline
