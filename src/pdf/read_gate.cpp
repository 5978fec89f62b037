#include "pdf/read_gate.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <variant>

#include "pdf/io_error_text.h"

namespace pagix::pdf {
namespace {

// The blocks by which granted runs are found again.
constexpr unsigned BLOCK_SHIFT = 16;

uint64_t saturating_product(uint64_t a, uint64_t b) {
  return a != 0 && b > std::numeric_limits<uint64_t>::max() / a ? std::numeric_limits<uint64_t>::max() : a * b;
}

}  // namespace

std::optional<ReadFailure> read_failure(ReadVerdict verdict, int read_error) {
  switch (verdict) {
    case ReadVerdict::Whole: return std::nullopt;
    case ReadVerdict::RangeTooLarge: return ReadFailure{FailureCause::ObjectTooLarge, "1 GiB가 넘는 개체가 있어 읽을 수 없습니다"};
    case ReadVerdict::Stopped: return ReadFailure{FailureCause::Stopped, "페이지를 읽는 작업이 중단되었습니다"};
    case ReadVerdict::FileShrank: return ReadFailure{FailureCause::FileShrank, "파일이 예상보다 짧습니다"};
    case ReadVerdict::ReadFailed: return ReadFailure{FailureCause::ReadFailed, io_error_text(read_error)};
  }
  return std::nullopt;
}

std::string open_refusal_text(const ReadFailure& failure) {
  if (failure.cause == FailureCause::Stopped) return MSG_FORMAT_ERROR;
  return MSG_CANNOT_OPEN + failure.reason;
}

bool supersedes_running_work(const PdfJob& job) {
  return std::holds_alternative<job::Open>(job) || std::holds_alternative<job::CloseDocument>(job) ||
         std::holds_alternative<job::Shutdown>(job);
}

namespace {

// True while a job that satisfies `pred` waits, in the job channel itself (a job sent while the
// engine runs waits there) or in the pending list.
template <class Pred>
SupersedingJobProbe job_probe(const JobReceiver& jobs, const PendingJobs& pending, Pred pred) {
  return [&jobs, &pending, pred] {
    const auto& waiting = pending.jobs();
    return std::any_of(waiting.begin(), waiting.end(), pred) || jobs.any_waiting(pred);
  };
}

}  // namespace

SupersedingJobProbe superseding_job_probe(const JobReceiver& jobs, const PendingJobs& pending) {
  return job_probe(jobs, pending, supersedes_running_work);
}

SupersedingJobProbe waiting_job_probe(const JobReceiver& jobs, const PendingJobs& pending) {
  return job_probe(jobs, pending, [](const PdfJob&) { return true; });
}

ReadGate::ReadGate(uint64_t file_length, SupersedingJobProbe probe, ReadOnEnds read_on_ends)
    : file_length_(file_length),
      limit_(std::max(READ_BOUND_MIN, saturating_product(file_length, READ_BOUND_FILE_MULTIPLE))),
      probe_(std::move(probe)),
      read_on_ends_(std::move(read_on_ends)) {}

void ReadGate::restart() {
  read_ = 0;
  stopped_ = false;
  verdict_ = ReadVerdict::Whole;
  read_error_ = 0;
  // Given back, not only emptied: a repair's bookkeeping can be large.
  runs_ = {};
  runs_by_block_ = {};
}

bool ReadGate::admit(uint64_t offset, uint64_t size) {
  if (offset > file_length_ || size > file_length_ - offset) return false;
  if (size > READ_RANGE_MAX) {
    // The engine takes the object as missing: a page goes on without it, a load or a repair
    // that needs it fails.
    set_verdict(ReadVerdict::RangeTooLarge);
    return false;
  }
  if (!stopped_ && (read_ > limit_ || runs_.size() >= GRANTED_RUNS_MAX || moot())) stop();
  if (stopped_) return granted_before(offset, size);
  switch (reads_on(offset, size)) {
    case ReadOnEnd::Within: break;
    case ReadOnEnd::GaveWay:
      stop();
      return granted_before(offset, size);
    case ReadOnEnd::Past:
      // As for a range over the bound: the engine takes the object as missing.
      set_verdict(ReadVerdict::RangeTooLarge);
      return false;
    case ReadOnEnd::ReadFailed:
      // Where the object ends is not known, so the engine may not read on through it (up to
      // gigabytes, 512 bytes at a time): it takes the object as missing, and the work answers
      // as any failed read does.
      return false;
  }
  remember(offset, size);
  return true;
}

bool ReadGate::read_unasked(uint64_t offset, uint64_t size, ReadPlace& last) {
  if (!stopped_ && (read_ > limit_ || moot())) stop();
  const bool continues = offset == last.end && size == last.size;
  // Counted on only as far as it decides (a refused read leaves the place as it was).
  const uint64_t run = continues ? std::min(last.run, PARSER_BUFFER_MAX + 1) + size : 0;
  const bool refill = size == PARSER_REFILL_MAX || size == PARSER_BUFFER_MAX;
  if (stopped_ && continues && refill && run > PARSER_BUFFER_MAX) return false;
  last = {offset + size, size, run};
  return true;
}

void fill_stopped_read(unsigned char* buffer, size_t size) {
  std::memset(buffer, '\n', size);
  for (size_t at = 0; at < size; at += STAND_IN_PERIOD) buffer[at] = ')';
}

void ReadGate::stop() {
  stopped_ = true;
  set_verdict(ReadVerdict::Stopped);
}

ReadOnEnd::Kind ReadGate::reads_on(uint64_t offset, uint64_t size) {
  if (runs_.empty() || size > PARSER_REFILL_MAX) return ReadOnEnd::Within;
  const Run& last = runs_.back();
  if (last.size != size || offset < last.start || offset - last.start != last.size * last.count) {
    return ReadOnEnd::Within;
  }
  const uint64_t extent = last.size * (last.count + 1);
  if (extent > READ_RANGE_MAX) return ReadOnEnd::Past;
  if (extent < READ_ON_LOOKAHEAD_AT || !read_on_ends_) return ReadOnEnd::Within;
  if (const auto known = read_on_within_bound_.find(last.start); known != read_on_within_bound_.end()) {
    return known->second ? ReadOnEnd::Within : ReadOnEnd::Past;
  }
  const ReadOnEnd found = read_on_ends_(offset, std::min(file_length_, last.start + READ_RANGE_MAX));
  switch (found.kind) {
    case ReadOnEnd::Within:
    case ReadOnEnd::Past: read_on_within_bound_.emplace(last.start, found.kind == ReadOnEnd::Within); break;
    case ReadOnEnd::ReadFailed: read_failed(found.error); break;
    case ReadOnEnd::GaveWay: break;
  }
  return found.kind;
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
  const auto block = runs_by_block_.find(offset >> BLOCK_SHIFT);
  if (block == runs_by_block_.end()) return false;
  return std::any_of(block->second.begin(), block->second.end(), [&](uint32_t index) {
    const Run& run = runs_[index];
    return offset >= run.start && (offset - run.start) % run.size == 0 && (offset - run.start) / run.size < run.count &&
           size < run.size;
  });
}

void ReadGate::remember(uint64_t offset, uint64_t size) {
  if (size == 0) return;
  if (!runs_.empty()) {
    Run& last = runs_.back();
    if (last.size == size && offset - last.start == last.size * last.count) {
      ++last.count;
      std::vector<uint32_t>& block = runs_by_block_[offset >> BLOCK_SHIFT];
      if (block.empty() || block.back() != runs_.size() - 1) block.push_back(static_cast<uint32_t>(runs_.size() - 1));
      return;
    }
  }
  runs_.push_back(Run{offset, size, 1});
  runs_by_block_[offset >> BLOCK_SHIFT].push_back(static_cast<uint32_t>(runs_.size() - 1));
}

}  // namespace pagix::pdf
