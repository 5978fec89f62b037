/*
 * Bounds what one piece of engine work may read: admit counts each block and latches a refusal
 * once the count has passed the limit or the probe sees a superseding job, and restart clears both
 * for the next piece.
 */
#include "pdf/read_bound.h"

#include <algorithm>
#include <limits>
#include <variant>

namespace pagix::pdf {

bool supersedes_running_work(const PdfJob& job) {
  return std::holds_alternative<job::Open>(job) || std::holds_alternative<job::CloseDocument>(job) ||
         std::holds_alternative<job::Shutdown>(job);
}

SupersedingJobProbe superseding_job_probe(const JobReceiver& jobs, const PendingJobs& pending) {
  return [&jobs, &pending] {
    const auto& waiting = pending.jobs();
    return std::any_of(waiting.begin(), waiting.end(), supersedes_running_work) ||
           jobs.any_waiting(supersedes_running_work);
  };
}

// Sixteen times the file's length, saturating at the largest uint64_t instead of overflowing: a 10
// MB file gets 160 MB.
ReadBound::ReadBound(uint64_t file_length, SupersedingJobProbe probe)
    : limit_(file_length > std::numeric_limits<uint64_t>::max() / READ_BOUND_FILE_MULTIPLE
                 ? std::numeric_limits<uint64_t>::max()
                 : file_length * READ_BOUND_FILE_MULTIPLE),
      probe_(std::move(probe)) {}

void ReadBound::restart() {
  read_ = 0;
  tripped_ = false;
}

bool ReadBound::admit(uint64_t size) {
  if (tripped_) return false;
  // The count is checked before this block is added, so the block that crosses the limit is still
  // admitted and refusal starts with the next one.
  if (read_ > limit_ || (probe_ && probe_())) {
    tripped_ = true;
    return false;
  }
  // Saturating add: the count stops at the largest uint64_t instead of wrapping to a small value.
  read_ += std::min(size, std::numeric_limits<uint64_t>::max() - read_);
  return true;
}

}  // namespace pagix::pdf
