#pragma once
// The worker's own list of jobs taken from the channel but not yet run. Newer jobs replace
// waiting ones of their kind and document, the list never holds more than the channel's
// capacity, and jobs run by kind priority, oldest first within a priority.

#include <cstddef>
#include <deque>
#include <optional>

#include "pdf/messages.h"

namespace pagix::pdf {

// Lower runs first. Shutdown has none: it never waits in the list.
int job_priority(const PdfJob& job);

class PendingJobs {
 public:
  // Removes the jobs the new one replaces, appends it, then trims to JOB_QUEUE_CAPACITY.
  // Removed jobs are freed without an answer. A Shutdown job is not kept.
  void push(PdfJob job);

  // The job of lowest priority value, the oldest among equals.
  std::optional<PdfJob> take_next();

  void clear() { jobs_.clear(); }
  std::size_t size() const { return jobs_.size(); }
  bool empty() const { return jobs_.empty(); }
  // Oldest first.
  const std::deque<PdfJob>& jobs() const { return jobs_; }

 private:
  void trim();
  std::deque<PdfJob> jobs_;
};

}  // namespace pagix::pdf
