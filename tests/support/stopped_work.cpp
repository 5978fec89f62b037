/*
 * Runs engine job handlers up to a chosen stop and turns what they answer into comparable text. A
 * hook passed to the handlers counts each superseding-job question in the shared g_arrival and
 * reports an arrival from a set count on; run_prepared_work arms it, runs the work into a
 * VectorSink and disarms it before any repeat run. take_stops forks children that each run a batch
 * of stop points and send length-prefixed records back through a pipe. log_read counts bytes read
 * after the arrival and, inside reads_during, logs every read. The remaining helpers build damaged
 * document copies and content streams of exact sizes.
 */
#include "stopped_work.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <type_traits>
#include <variant>

#include "pdf/channel.h"
#include "pdf/messages.h"
#include "pdf/read_gate.h"
#include "pdf/render.h"

namespace pagix::testwork {

using namespace pagix::pdf;
namespace docs = pagix::testdocs;

// Shared by the hook, log_read and the runners: prepare_work resets it and run_prepared_work sets
// at, asked and watching in that order.
Arrival g_arrival;

// Each call while watching counts one question; from the at-th question on it says the job waits.
// With at 3, calls one and two answer false and three onward true; with at 0 it never waits but
// still counts.
bool superseding_job_waits() {
  if (!g_arrival.watching) return false;
  ++g_arrival.asked;
  return g_arrival.at > 0 && g_arrival.asked >= g_arrival.at;
}

// FNV-1a over the bytes, so two images compare by one number instead of pixel by pixel.
uint64_t fnv(const unsigned char* bytes, size_t size) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}

std::string answer_text(const WorkerEvent& event) {
  std::ostringstream out;
  std::visit(
      [&out](const auto& e) {
        using T = std::decay_t<decltype(e)>;
        // Any event with a message is printed as a failure and checked first, so failure kinds
        // need no branch of their own.
        if constexpr (requires { e.message; }) {
          out << "failed: " << e.message;
        } else if constexpr (std::is_same_v<T, event::Opened>) {
          out << "opened " << e.page_count << " " << e.first_page_width << "x" << e.first_page_height;
        } else if constexpr (std::is_same_v<T, event::PageImage> || std::is_same_v<T, event::Thumbnail>) {
          out << "image " << e.width << "x" << e.height << " " << fnv(e.pixels.data(), e.pixels.size());
          // Character boxes are printed only for types that have a chars member.
          if constexpr (requires { e.chars; }) {
            for (const auto& c : e.chars) out << " " << c.text << "@" << c.left << "," << c.top;
          }
        } else if constexpr (std::is_same_v<T, event::PageSizes>) {
          for (const auto& s : e.sizes) out << " " << s.page << ":" << s.width << "x" << s.height;
        } else if constexpr (std::is_same_v<T, event::SearchHits>) {
          out << "hits " << e.finished;
          for (const auto& hit : e.hits) {
            for (const auto& r : hit.rects) out << " " << hit.page << ":" << r.left << "," << r.top << "," << r.right;
          }
        } else {
          out << describe_event(WorkerEvent(e));
        }
      },
      event);
  return out.str();
}

// Clears the sink after reading the last event, so the next call sees only newer events; an empty
// sink gives "no answer".
std::string last_answer(VectorSink& sink) {
  if (sink.events.empty()) return "no answer";
  std::string text = answer_text(sink.events.back());
  sink.events.clear();
  return text;
}

const std::string kStopped = "페이지를 읽는 작업이 중단되었습니다";
const std::string kStoppedRender = std::string(MSG_RENDER_FAILED) + kStopped;

// Events from the before step are dropped so that only the run's own events are judged.
PreparedWork prepare_work(const Work& work) {
  PreparedWork prepared{make_engine_job_handlers(), {}};
  prepared.handlers->watch_superseding_jobs(superseding_job_waits);
  g_arrival = {};
  if (work.before) work.before(*prepared.handlers, prepared.sink);
  prepared.sink.events.clear();
  return prepared;
}

namespace {
std::atomic<uint64_t> g_read_after_arrival{0};
}  // namespace

// The hook is watching only during work.run; it is switched off before the repeat run, so that run
// is never stopped. Each output pointer may be null.
std::string run_prepared_work(const Work& work, PreparedWork& prepared, long arrival_at, long* asked,
                              std::string* again, uint64_t* read_after_arrival) {
  JobHandlers& handlers = *prepared.handlers;
  g_read_after_arrival = 0;
  g_arrival = Arrival{arrival_at, 0, true};
  const std::string answer = work.run(handlers, prepared.sink);
  g_arrival.watching = false;
  if (read_after_arrival != nullptr) *read_after_arrival = g_read_after_arrival;
  if (asked != nullptr) *asked = g_arrival.asked;
  if (again != nullptr) *again = work.after ? work.after(handlers, prepared.sink) : work.run(handlers, prepared.sink);
  return answer;
}

std::string run_work(const Work& work, long arrival_at, long* asked, std::string* again) {
  PreparedWork prepared = prepare_work(work);
  return run_prepared_work(work, prepared, arrival_at, asked, again);
}

Work every_question_render(const std::string& path, const char* name, int32_t page) {
  Work render;
  render.name = name;
  render.path = path;
  render.before = [path](JobHandlers& h, VectorSink& sink) { h.run_job(job::Open{path, std::nullopt, 1}, sink); };
  render.run = [page](JobHandlers& h, VectorSink& sink) {
    h.run_job(job::RenderPage{1, 1, page, 300, 0}, sink);
    return last_answer(sink);
  };
  render.stopped_answer = kStoppedRender;
  render.every_question = true;
  render.again = true;
  return render;
}

// A record is the answer, then the read count, then, for work with again set, the again part; they
// are peeled off from the end. The 8 is the length of "\nagain: ". A record lacking that marker
// comes back with only the answer set.
Judged judge_answer(const Work& work, const std::string& record) {
  Judged judged;
  judged.answer = record;
  if (work.again) {
    const size_t split = record.rfind("\nagain: ");
    if (split == std::string::npos) return judged;
    judged.again = record.substr(split + 8);
    judged.answer.resize(split);
  }
  static const std::string kRead = "\nread after the arrival: ";
  if (const size_t read = judged.answer.rfind(kRead); read != std::string::npos) {
    judged.read_after_arrival = std::stoull(judged.answer.substr(read + kRead.size()));
    judged.answer.resize(read);
  }
  const std::string& answer = judged.answer;
  // Stopped means the answer starts with "failed: " and ends with the work's stopped answer.
  judged.stopped = answer.rfind("failed: ", 0) == 0 && answer.size() >= work.stopped_answer.size() &&
                   answer.compare(answer.size() - work.stopped_answer.size(), std::string::npos, work.stopped_answer) == 0;
  return judged;
}

std::string take_stops(const Work& work, const std::vector<long>& ks, const StopReports& reports) {
  constexpr size_t kStopsPerChild = 32;
  // What runs before the work is done once, here: each child goes on from a copy of it.
  PreparedWork prepared = prepare_work(work);
  for (size_t next = 0; next < ks.size();) {
    const size_t last = std::min(ks.size(), next + kStopsPerChild);
    // Flushing before fork keeps buffered output from being written twice, once by each process.
    std::fflush(nullptr);
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child < 0) {
      ::close(pipe_fds[0]);
      ::close(pipe_fds[1]);
      return "no fork";
    }
    if (child == 0) {
      ::close(pipe_fds[0]);
      // The first stop of a batch uses the prepared copy the child inherited; later stops prepare
      // afresh because the earlier run changed handler state.
      for (size_t i = next; i < last; ++i) {
        PreparedWork afresh;
        if (i > next) afresh = prepare_work(work);
        std::string again;
        uint64_t read_after_arrival = 0;
        std::string answer = run_prepared_work(work, i > next ? afresh : prepared, ks[i], nullptr,
                                               work.again ? &again : nullptr, &read_after_arrival);
        answer += "\nread after the arrival: " + std::to_string(read_after_arrival);
        if (work.again) answer += "\nagain: " + again;
        // Each answer after its length, so that the parent knows which stops were answered.
        const std::string record = std::to_string(answer.size()) + "\n" + answer;
        if (::write(pipe_fds[1], record.data(), record.size()) != static_cast<ssize_t>(record.size())) ::_exit(3);
      }
      ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string records;
    char buffer[4096];
    // Reading ends at end of file, which comes only once the child has exited and its write end is
    // closed.
    for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) records.append(buffer, got);
    ::close(pipe_fds[0]);
    int status = 0;
    const bool waited = ::waitpid(child, &status, 0) == child;
    size_t answered = next;
    // A record cut short stops the parse, so answered ends at the first stop with no complete
    // record.
    for (size_t at = 0; at < records.size() && answered < last; ++answered) {
      const size_t line = records.find('\n', at);
      if (line == std::string::npos) break;
      const size_t size = std::stoul(records.substr(at, line - at));
      if (records.size() - line - 1 < size) break;
      reports.answered(ks[answered], records.substr(line + 1, size));
      at = line + 1 + size;
    }
    // On a failed child the first unanswered stop is reported as the one that ended it and the
    // next child starts after it, so it is not run again. With a batch starting at 0 and five
    // records, ks[5] is reported and next becomes 6; if every stop was answered, -1 is reported.
    if (!waited || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      reports.ended(answered < last ? ks[answered] : -1, waited, status);
      next = answered + 1;
    } else {
      // A clean exit with missing records reports the first missing stop and does not run the rest
      // of the batch.
      if (answered < last) reports.ended(ks[answered], waited, status);
      next = last;
    }
  }
  return {};
}

// Both ends are included: every(1, 10, 4) gives 1, 5, 9.
std::vector<long> every(long first, long last, long stride) {
  std::vector<long> ks;
  for (long k = first; k <= last; k += stride) ks.push_back(k);
  return ks;
}

// Makes bytes readable: runs of eight or more equal bytes collapse, and mixed blank runs collapse
// as blanks when longer than the equal run. Ten spaces give "{10 x ' '}", while space and tab
// alternating ten times give "{10 blanks}".
std::string shown(const std::string& bytes) {
  static const std::string kBlanks(" \t\f\0", 4);
  std::string out;
  for (size_t at = 0; at < bytes.size();) {
    const char c = bytes[at];
    const size_t run = std::min(bytes.find_first_not_of(c, at), bytes.size()) - at;
    // Blanks of several kinds are counted together.
    const size_t blanks = kBlanks.find(c) == std::string::npos ? 0 : std::min(bytes.find_first_not_of(kBlanks, at), bytes.size()) - at;
    if (blanks >= 8 && blanks > run) {
      out += "{" + std::to_string(blanks) + " blanks}";
      at += blanks;
      continue;
    }
    const std::string one = c == '\n'   ? "\\n"
                            : c == '\r' ? "\\r"
                            : c == '\t' ? "\\t"
                            : c == '\f' ? "\\f"
                            : c == '\0' ? "\\0"
                                        : std::string(1, c);
    if (run >= 8) {
      out += "{" + std::to_string(run) + " x '" + one + "'}";
    } else {
      for (size_t i = 0; i < run; ++i) out += one;
    }
    at += run;
  }
  return out;
}

namespace {
std::atomic<bool> g_logging_reads{false};
std::mutex g_read_log_mutex;
ReadLog g_read_log;
}  // namespace

// Bytes after the arrival are counted on every read; the log is kept only inside reads_during.
void log_read(off_t offset, size_t count) {
  if (g_arrival.arrived()) g_read_after_arrival += count;
  if (!g_logging_reads.load()) return;
  std::lock_guard<std::mutex> guard(g_read_log_mutex);
  g_read_log.emplace_back(offset, count);
}

// The work runs on the calling thread, and the log is cleared before logging starts so earlier
// reads do not mix in.
ReadLog reads_during(const std::function<void()>& work) {
  {
    std::lock_guard<std::mutex> guard(g_read_log_mutex);
    g_read_log.clear();
  }
  g_logging_reads = true;
  work();
  g_logging_reads = false;
  std::lock_guard<std::mutex> guard(g_read_log_mutex);
  return std::move(g_read_log);
}

// Builds the damaged copy, then a twin whose third page holds only an empty text block, renders
// page index 2 of the twin while logging reads, and keeps where the first read of each buffer size
// covering the content object's start ends. Any failed step gives nullopt.
std::optional<KeywordLineCopy> keyword_line_copy(const std::string& dir, int lines_per_page) {
  KeywordLineCopy copy;
  copy.damage = {.first_kid = true, .no_prev = true, .lines_per_page = lines_per_page};
  const std::string name = "keyword-line-" + std::to_string(lines_per_page);
  const std::string path = docs::write_linearized_fallback_copy(dir, name, false, copy.damage);
  if (path.empty()) return std::nullopt;
  const std::optional<docs::ContentObject> found = docs::third_page_content_object(docs::read_file(path));
  if (!found) return std::nullopt;
  copy.object = *found;
  docs::FallbackDamage plain = copy.damage;
  plain.third_page_contents = "<< /Length 6 >>\nstream\nBT ET\n\nendstream\nendobj\n";
  const std::string plain_path = docs::write_linearized_fallback_copy(dir, name + "-plain", false, plain);
  if (plain_path.empty()) return std::nullopt;
  const ReadLog reads = reads_during([&] { run_work(every_question_render(plain_path, "plain", 2), 0); });
  // Gives offset plus count of the first read of exactly that size whose range holds the object's
  // start, or 0 when none does. A 512-byte read at 1000 with start 1200 gives 1512.
  const auto first_over = [&](size_t size) -> uint64_t {
    for (const auto& [offset, count] : reads) {
      if (count == size && uint64_t(offset) <= found->start && found->start < offset + count) return offset + count;
    }
    return 0;
  };
  copy.first_buffer_end = first_over(PARSER_REFILL_MAX);
  copy.first_scan_buffer_end = first_over(PARSER_BUFFER_MAX);
  if (copy.first_buffer_end == 0 || copy.first_scan_buffer_end == 0) return std::nullopt;
  return copy;
}

// A title line and twenty dot lines, at heights 700 down to 681.
const std::string kPageText = [] {
  std::string text = "BT /F1 18 Tf 72 720 Td (Page 3) Tj ET\n";
  for (int row = 0; row < 20; ++row) text += "BT /F1 6 Tf 20 " + std::to_string(700 - row) + " Td (.) Tj ET\n";
  return text;
}();

// Pads to exactly size bytes: lines are added while two bytes stay free, a % line of x fills most
// of the rest, and newlines fill what remains. Heights wrap by row % 600, so they stay between 101
// and 700.
std::string drawing_of(size_t size) {
  std::string text = "BT /F1 18 Tf 72 720 Td (Page 3) Tj ET\n";
  for (int row = 0;; ++row) {
    const std::string line = "BT /F1 6 Tf 20 " + std::to_string(700 - row % 600) + " Td (.) Tj ET\n";
    if (text.size() + line.size() + 2 > size) break;
    text += line;
  }
  if (text.size() + 2 <= size) text += "%" + std::string(size - text.size() - 2, 'x') + "\n";
  text.resize(size, '\n');
  return text;
}

}  // namespace pagix::testwork
