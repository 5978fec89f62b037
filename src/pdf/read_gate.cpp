#include "pdf/read_gate.h"

#include <algorithm>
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

bool line_end(char c) { return c == '\n' || c == '\r'; }

// The characters that end a word for the engine's parser: white space and delimiters.
bool ends_a_word(char c) {
  switch (c) {
    case '\0': case '\t': case '\n': case '\f': case '\r': case ' ':
    case '(': case ')': case '<': case '>': case '[': case ']': case '{': case '}': case '/': case '%':
      return true;
    default:
      return false;
  }
}

// Whether `line` holds the keyword `stream` as a word of its own (its end may be the line's);
// `starts_a_word`: the line's first byte may begin one (it is not cut from a longer line).
bool holds_stream_keyword(std::string_view line, bool starts_a_word = true) {
  constexpr std::string_view kKeyword = "stream";
  for (size_t at = line.find(kKeyword); at != std::string_view::npos; at = line.find(kKeyword, at + 1)) {
    const bool word_starts = at > 0 ? ends_a_word(line[at - 1]) : starts_a_word;
    const bool word_ends = at + kKeyword.size() == line.size() || ends_a_word(line[at + kKeyword.size()]);
    if (word_starts && word_ends) return true;
  }
  return false;
}

}  // namespace

StreamKeywordLine stream_keyword_line_before(std::string_view before, bool from_file_start) {
  if (before.empty()) return StreamKeywordLine::None;
  if (!line_end(before.back())) {
    // Still on a line: the keyword must be seen on it.
    const size_t start = before.find_last_of("\r\n");
    const bool whole_line = start != std::string_view::npos || from_file_start;
    return holds_stream_keyword(start == std::string_view::npos ? before : before.substr(start + 1), whole_line)
               ? StreamKeywordLine::Inside
               : StreamKeywordLine::None;
  }
  // The line end the engine stepped over after the keyword: LF, CR LF, or a lone CR.
  if (before.back() == '\n' && before.size() >= 2 && before[before.size() - 2] == '\r') before.remove_suffix(1);
  before.remove_suffix(1);
  const size_t start = before.find_last_of("\r\n");
  // A line that began before what was looked at may hold the keyword there.
  if (start == std::string_view::npos && !from_file_start) return StreamKeywordLine::Ended;
  return holds_stream_keyword(start == std::string_view::npos ? before : before.substr(start + 1))
             ? StreamKeywordLine::Ended
             : StreamKeywordLine::None;
}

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

ReadGate::ReadGate(uint64_t file_length, SupersedingJobProbe probe, ReadOnEnds read_on_ends, BytesBefore bytes_before)
    : file_length_(file_length),
      limit_(std::max(READ_BOUND_MIN, saturating_product(file_length, READ_BOUND_FILE_MULTIPLE))),
      probe_(std::move(probe)),
      read_on_ends_(std::move(read_on_ends)),
      bytes_before_(std::move(bytes_before)) {}

void ReadGate::restart() {
  read_ = 0;
  stopped_ = false;
  verdict_ = ReadVerdict::Whole;
  read_error_ = 0;
  last_end_ = NOWHERE;
  last_size_ = 0;
  cuts_ = {};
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

bool ReadGate::read_unasked(uint64_t offset, uint64_t size, uint64_t end) {
  if (!stopped_ && (read_ > limit_ || moot())) stop();
  if (!stopped_) return true;
  // No step of a scan comes in this size: a stream's copy, or a read made once.
  if (!parser_refill_size(size) && offset + size != end) return true;
  // The copy of a stream exactly a refill long, from where a refused refill left the parser.
  if (cuts_.contains(offset)) return true;
  // Without a way to look, any read may be a stream's copy; so may bytes the file cannot give
  // now (the read itself then fails, and tells why).
  if (!bytes_before_) return true;
  const std::optional<std::string> before = line_before(offset);
  if (!before) return true;
  const StreamKeywordLine line = stream_keyword_line_before(*before, before->size() == offset);
  const bool reads_on = offset == last_end_ && size == last_size_;
  if (line == StreamKeywordLine::Ended && !reads_on) return true;
  // Refused: if the parser was on its way along the keyword's line, its copy begins here.
  if (cuts_.size() < STREAM_LINE_CUTS_MAX) {
    if (line == StreamKeywordLine::Inside) cuts_.insert(offset);
    if (line == StreamKeywordLine::Ended && before->back() == '\r') cuts_.insert(offset - 1);
  }
  return false;
}

std::optional<std::string> ReadGate::line_before(uint64_t offset) const {
  std::optional<std::string> before = bytes_before_(offset, STREAM_LINE_LOOK_BACK);
  // The last byte may be the line end of the line before: it begins no line the read is on.
  if (!before || before->size() < STREAM_LINE_LOOK_BACK ||
      before->find_last_of("\r\n", before->size() - 2) != std::string::npos) {
    return before;
  }
  return bytes_before_(offset, STREAM_LINE_LOOK_BACK_MAX);
}

void ReadGate::note_read(uint64_t offset, uint64_t size) {
  last_end_ = offset + size;
  last_size_ = size;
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
