#pragma once
// Engine work stopped at a chosen question of the read gate, in forked processes, and what it
// answered: shared by the read gate's engine tests and the benchmark that lays crafted streams in
// a damaged linearized copy. No test framework here; the callers judge.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pdf/job_handlers.h"
#include "test_documents.h"

namespace pagix::testwork {

// A superseding job "arrives" at the gate's k-th question of the watched work and stays.
struct Arrival {
  long at = 0;  // 0: never
  long asked = 0;
  bool watching = false;
  bool arrived() const { return watching && at > 0 && asked >= at; }
};
extern Arrival g_arrival;
bool superseding_job_waits();

class VectorSink final : public pdf::EventSink {
 public:
  bool send(pdf::WorkerEvent event) override {
    events.push_back(std::move(event));
    return true;
  }
  std::vector<pdf::WorkerEvent> events;
};

uint64_t fnv(const unsigned char* bytes, size_t size);
// What the user would get from an answer: a failure's text, or everything a success carries.
std::string answer_text(const pdf::WorkerEvent& event);
// The last answer's text ("no answer" when there is none); the answers are then dropped.
std::string last_answer(VectorSink& sink);

extern const std::string kStopped;
extern const std::string kStoppedRender;

// One piece of engine work, run with the gate watched, and its answer.
struct Work {
  const char* name;
  std::string path;
  // Run before the gate is watched (an open), then the work itself.
  std::function<void(pdf::JobHandlers&, VectorSink&)> before;
  std::function<std::string(pdf::JobHandlers&, VectorSink&)> run;
  std::string stopped_answer;  // how the answer of stopped work ends (it may name the page it stopped at)
  bool every_question = false;  // stop it at each of its questions, however many
  // Runs again on the same document after it was stopped: the engine keeps what it parsed from
  // a read cut short, so that job must answer as an unwatched run does.
  bool again = false;
  // What runs after it in place of the same job again (a newer open, a close), answering as it
  // does after an unwatched run.
  std::function<std::string(pdf::JobHandlers&, VectorSink&)> after;
};

// The handlers with what runs before the work done (an open), ready for the work itself.
struct PreparedWork {
  std::unique_ptr<pdf::JobHandlers> handlers;
  VectorSink sink;
};
PreparedWork prepare_work(const Work& work);
// `read_after_arrival`: the bytes read (of any file) from the arrival to the work's answer.
std::string run_prepared_work(const Work& work, PreparedWork& prepared, long arrival_at, long* asked = nullptr,
                              std::string* again = nullptr, uint64_t* read_after_arrival = nullptr);
std::string run_work(const Work& work, long arrival_at, long* asked = nullptr, std::string* again = nullptr);

// A render of `page` (after the open of `path`) stopped at every one of its questions, and the
// same render after it.
Work every_question_render(const std::string& path, const char* name, int32_t page);

// What became of the stops of one work.
struct Arrivals {
  int stops = 0;
  int stopped = 0;    // answered as stopped work
  int signalled = 0;  // ended by a signal
};

// One stop's answer as a child wrote it, taken apart.
struct Judged {
  std::string answer;
  // What ran after it, when the work runs something after it; nothing when the child did not say.
  std::optional<std::string> again;
  bool stopped = false;  // answered as stopped work
  // The bytes the work read from the arrival to its answer; nothing when the child did not say.
  std::optional<uint64_t> read_after_arrival;
};
Judged judge_answer(const Work& work, const std::string& record);

// What the children tell, in the order of the stops.
struct StopReports {
  // A stop answered: the record as judge_answer takes it.
  std::function<void(long k, const std::string& record)> answered;
  // A child ended before it answered each of its stops: the one it was taking (-1: none) and its
  // wait status (`waited` false: it could not be waited for).
  std::function<void(long k, bool waited, int status)> ended;
};
// Runs `work` in child processes with the superseding job arriving at each k of `ks`. A child
// takes several stops in turn, the first from a copy of what this process prepared, each next one
// from the same made afresh (a fork costs more than that, once several processes fork at once);
// after a child ends otherwise than by finishing, the next one begins with the stop after the one
// it was taking. Empty, or why the stops could not be taken.
std::string take_stops(const Work& work, const std::vector<long>& ks, const StopReports& reports);

std::vector<long> every(long first, long last, long stride);

// The bytes as a file writes them, line ends and other control bytes shown, a long run of one
// byte counted, and a long run of blanks of several kinds (space, tab, form feed, NUL) too.
std::string shown(const std::string& bytes);

// The reads the program makes are kept while a log is on, and their bytes counted from an arrival
// on: its pread, which stands in for the C library's, calls log_read.
void log_read(off_t offset, size_t count);
using ReadLog = std::vector<std::pair<off_t, size_t>>;
// The reads made while `work` runs.
ReadLog reads_during(const std::function<void()>& work);

// The damaged linearized copy of short pages (the scan that rebuilds its section reads the file in
// a few blocks, each read a stop of its own) whose third page's content object keeps its place in
// every row, where it lies, and where the parser's first buffer over it ends: as it parses the page,
// and as it scans the file to rebuild the section (the refills after it follow on from there).
struct KeywordLineCopy {
  testdocs::FallbackDamage damage;
  testdocs::ContentObject object;
  uint64_t first_buffer_end = 0;
  uint64_t first_scan_buffer_end = 0;
};
// Made in `dir`; nothing when a write or qpdf failed.
std::optional<KeywordLineCopy> keyword_line_copy(const std::string& dir, int lines_per_page);

// The third page's drawing, its last line left to the row: with a CR LF after it, a refused refill
// would leave the copy's start one byte early, and the read past the data (the check for
// `endstream`) then begins after that CR, where a line ends.
extern const std::string kPageText;
// A drawing of the third page of exactly `size` bytes (at least 40): its title, rows of dots, a
// comment to the end.
std::string drawing_of(size_t size);

}  // namespace pagix::testwork
