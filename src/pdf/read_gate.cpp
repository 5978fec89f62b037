#include "pdf/read_gate.h"

#include <algorithm>
#include <limits>
#include <variant>

namespace pagix::pdf {
namespace {

// The engine's parser reads pieces of up to this size; anything larger is a stream's range.
constexpr uint64_t PARSER_READ_MAX = 4096;
// How many of the parser's latest reads stay granted once work is stopped: a stream of that
// size or less is copied within a read or two of its check (measured on damaged files).
constexpr size_t RECENT_READS_KEPT = 64;

uint64_t saturating_product(uint64_t a, uint64_t b) {
  return a != 0 && b > std::numeric_limits<uint64_t>::max() / a ? std::numeric_limits<uint64_t>::max() : a * b;
}

}  // namespace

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

ReadGate::ReadGate(uint64_t file_length, SupersedingJobProbe probe)
    : file_length_(file_length),
      limit_(std::max(READ_BOUND_MIN, saturating_product(file_length, READ_BOUND_FILE_MULTIPLE))),
      probe_(std::move(probe)) {}

void ReadGate::restart() {
  read_ = 0;
  stopped_ = false;
  verdict_ = ReadVerdict::Whole;
  read_error_ = 0;
  recent_.clear();
  streams_.clear();
}

bool ReadGate::admit(uint64_t offset, uint64_t size) {
  if (offset > file_length_ || size > file_length_ - offset) return false;
  if (size > READ_RANGE_MAX) {
    // Only this object is refused: the engine drops it and goes on with the rest.
    set_verdict(ReadVerdict::RangeTooLarge);
    return false;
  }
  if (!stopped_ && (read_ > limit_ || (probe_ && probe_()))) {
    stopped_ = true;
    set_verdict(ReadVerdict::Stopped);
  }
  if (stopped_) return granted_before(offset, size);
  remember(offset, size);
  return true;
}

void ReadGate::count_read(uint64_t size) { read_ += std::min(size, std::numeric_limits<uint64_t>::max() - read_); }

void ReadGate::read_failed(int error) {
  if (error == 0) {
    set_verdict(ReadVerdict::FileShrank);
  } else {
    if (verdict_ != ReadVerdict::ReadFailed) read_error_ = error;
    set_verdict(ReadVerdict::ReadFailed);
  }
}

// The verdict with the most to tell stands.
void ReadGate::set_verdict(ReadVerdict verdict) { verdict_ = std::max(verdict_, verdict); }

bool ReadGate::granted_before(uint64_t offset, uint64_t size) const {
  const auto holds = [offset, size](const std::pair<uint64_t, uint64_t>& range) {
    return range.first <= offset && offset - range.first <= range.second && size <= range.second - (offset - range.first);
  };
  if (std::any_of(recent_.begin(), recent_.end(), holds)) return true;
  // Ranges that start after `offset` cannot hold it.
  const auto end = streams_.upper_bound({offset, std::numeric_limits<uint64_t>::max()});
  return std::any_of(streams_.begin(), end, holds);
}

void ReadGate::remember(uint64_t offset, uint64_t size) {
  if (size > PARSER_READ_MAX) {
    streams_.emplace(offset, size);
    return;
  }
  if (recent_.size() == RECENT_READS_KEPT) recent_.pop_front();
  recent_.emplace_back(offset, size);
}

}  // namespace pagix::pdf
