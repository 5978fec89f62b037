// Engine work stopped at any point, damaged files the engine repairs, reads that fail and
// objects too large for the engine, all with the real library: where the fake engine stops
// gracefully, the real one aborts the process.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <gtest/gtest.h>
#include <thread>
#include <string>
#include <vector>

#include "pdf/channel.h"
#include "pdf/document.h"
#include "pdf/engine.h"
#include "pdf/job_handlers.h"
#include "pdf/pdf_client.h"
#include "pdf/render.h"
#include "engine_test_main.h"
#include "stopped_work.h"
#include "test_documents.h"

namespace fs = std::filesystem;
using namespace pagix::pdf;
using namespace pagix::testwork;
namespace docs = pagix::testdocs;

// The block reader's system call, watched from here: this definition stands in for the C
// library's for every caller in this program (the engine binds its own).
namespace {
std::atomic<bool> g_reads_fail{false};
std::atomic<long> g_reads{0};

// One read to fail once: the one of exactly these bytes.
std::atomic<off_t> g_fail_once_at{-1};
std::atomic<size_t> g_fail_once_count{0};
std::atomic<int> g_failed_once{0};

// A job that meets an object too large to read reads a few MiB before it is refused, not the
// gigabytes of the object: the engine comes to it at most four times, each time 16,384 refills of
// 512 bytes before the gate looks ahead (which reads in blocks of 1 MiB). Reading through 2.19 GB
// would be 4.2 million reads.
constexpr long kReadsPerJob = 70'000;

// The look ahead reads the file in blocks of 1 MiB, which the engine never asks for here: they
// are counted, and the one with this number fails once (0: none).
constexpr size_t kLookAheadBlock = size_t{1} << 20;
std::atomic<long> g_blocks{0};
std::atomic<long> g_fail_block{0};
std::atomic<off_t> g_last_block_end{0};

// The reads of one file (by its inode) while a test counts them: a job's own, apart from those of
// the job after it, which the worker may begin before the test has taken the count.
std::atomic<ino_t> g_counted_file{0};
std::atomic<long> g_file_reads{0};
std::atomic<uint64_t> g_file_bytes{0};

// Reads of this file (by its inode) wait as on a medium of this many bytes a second (0: none).
std::atomic<ino_t> g_slow_file{0};
std::atomic<double> g_slow_rate{0};
}  // namespace

extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  ++g_reads;
  const ino_t counted = g_counted_file.load();
  const ino_t slow = g_slow_file.load();
  if (counted != 0 || slow != 0) {
    struct stat info {};
    const bool known = ::fstat(fd, &info) == 0;
    if (known && info.st_ino == counted) {
      ++g_file_reads;
      g_file_bytes += count;
    }
    if (known && info.st_ino == slow) {
      std::this_thread::sleep_for(std::chrono::duration<double>(double(count) / g_slow_rate.load()));
    }
  }
  // Every read's offset and size while a test keeps the log (the block reader and the look ahead
  // both read here; the engine's own reads come in its buffer's size).
  log_read(offset, count);
  off_t once = offset;
  bool this_once = count == g_fail_once_count.load() && g_fail_once_at.compare_exchange_strong(once, -1);
  if (count == kLookAheadBlock) {
    long block = ++g_blocks;
    g_last_block_end = offset + static_cast<off_t>(count);
    this_once = this_once || g_fail_block.compare_exchange_strong(block, 0);
  }
  if (g_reads_fail.load() || this_once) {
    g_failed_once += this_once;
    errno = EIO;
    return -1;
  }
  return ::syscall(SYS_pread64, fd, buffer, count, offset);
}

namespace {

fs::path g_dir;
std::string in_dir(const std::string& name) { return (g_dir / name).string(); }

// The heap reading the handlers see: raised by a test to make a fresh load for memory's sake due.
uint64_t g_heap = 64u << 20;
uint64_t test_heap() { return g_heap; }

// Runs a job on a page that holds an object too large to read, within kReadsPerJob; its answer.
std::string run_meeting_the_object(JobHandlers& handlers, VectorSink& sink, PdfJob job) {
  const long reads_before = g_reads;
  handlers.run_job(std::move(job), sink);
  EXPECT_LT(g_reads - reads_before, kReadsPerJob);
  return last_answer(sink);
}

const std::string kDamaged = std::string("failed: ") + MSG_FORMAT_ERROR;

std::vector<Work> works_on(const std::string& path) {
  const auto open = [path](JobHandlers& h, VectorSink& sink) { h.run_job(job::Open{path, std::nullopt, 1}, sink); };
  const auto job = [](PdfJob j) {
    return [j](JobHandlers& h, VectorSink& sink) {
      h.run_job(PdfJob(j), sink);
      return last_answer(sink);
    };
  };
  return {
      {"open", path, nullptr, job(job::Open{path, std::nullopt, 1}), kDamaged},
      {"render", path, open, job(job::RenderPage{1, 1, 0, 300, 0}), kStoppedRender, false, true},
      {"thumbnail", path, open, job(job::Thumbnail{1, 0, 120}), kStoppedRender, false, true},
      {"page sizes", path, open, job(job::PageSizes{{0, 1, 2, 3}, 1, 1}), "페이지 크기를 읽을 수 없습니다: " + kStopped,
       false, true},
      {"search step", path,
       [path](JobHandlers& h, VectorSink& sink) {
         h.run_job(job::Open{path, std::nullopt, 1}, sink);
         h.run_job(job::Search{"hello", 1, 1}, sink);
       },
       [](JobHandlers& h, VectorSink& sink) {
         h.search_step(sink);
         return last_answer(sink);
       },
       "failed: 1페이지 검색 실패: " + kStopped},
  };
}

class ReadGateEngine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/pagix-gate-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    g_dir = pattern;
    ASSERT_TRUE(docs::write_sample_pdf(in_dir("sample.pdf")));
    ASSERT_TRUE(docs::write_encrypted_copy(in_dir("sample.pdf"), in_dir("prepared.pdf"), "SaSLprep"));
    const std::string linearize = "qpdf --linearize '" + in_dir("sample.pdf") + "' '" + in_dir("linearized.pdf") + "'";
    ASSERT_EQ(std::system(linearize.c_str()), 0);
    const std::string sample = docs::read_file(in_dir("sample.pdf"));
    const size_t at = sample.rfind("startxref");
    ASSERT_NE(at, std::string::npos);
    const size_t number = sample.find_first_of("0123456789", at);
    const size_t end = sample.find_first_not_of("0123456789", number);
    const auto with_startxref = [&](const std::string& value) {
      return sample.substr(0, number) + value + sample.substr(end);
    };
    const uint64_t startxref = std::stoull(sample.substr(number, end - number));
    std::string crlf;
    for (char c : sample) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string noise(64 * 1024, '\0');
    uint32_t seed = 12345;
    for (char& c : noise) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    const size_t header_end = sample.find('\n') + 1;
    const std::pair<const char*, std::string> damaged[] = {
        {"comment.pdf", sample.substr(0, header_end) + "%a comment line of the producer\n" + sample.substr(header_end)},
        {"startxref-7.pdf", with_startxref(std::to_string(startxref + 7))},
        {"startxref-huge.pdf", with_startxref("999999999999")},
        {"crlf.pdf", crlf},
        {"zeros.pdf", sample + std::string(100 * 1024, '\0')},
        {"noise.pdf", sample + noise},
        {"cut.pdf", sample.substr(0, sample.size() - 7)},
    };
    for (const auto& [name, bytes] : damaged) ASSERT_TRUE(docs::write_file(in_dir(name), bytes));
    // Valid files whose second page's short content stream is followed by a long run of white
    // space or a long comment before `endstream`: the engine checks the stream's range, reads
    // on through many refills to the word, then copies the range. (`qpdf --check` finds no
    // fault in them.)
    const std::string first = "BT /F1 24 Tf 72 700 Td (First page) Tj ET";
    const std::string text = "BT /F1 24 Tf 72 700 Td (Second page) Tj ET";
    const auto padded_stream = [&](const std::string& filler) {
      return docs::build_pdf({
          "<< /Type /Catalog /Pages 2 0 R >>",
          "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 7 0 R >> >> "
          "/Contents 4 0 R >>",
          "<< /Length " + std::to_string(first.size()) + " >>\nstream\n" + first + "\nendstream",
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 7 0 R >> >> "
          "/Contents 6 0 R >>",
          "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + filler + "\nendstream",
          "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      });
    };
    ASSERT_TRUE(docs::write_file(in_dir("long-space.pdf"), padded_stream(std::string(34 * 1024, ' '))));
    ASSERT_TRUE(docs::write_file(in_dir("long-comment.pdf"),
                                 padded_stream("\n%" + std::string(34 * 1024, 'c') + "\n")));
    write_damaged_linearized_copies();
  }

  // Copies of the linearized document damaged where only the rest of the file is described:
  // every byte count is kept, so that the engine still takes each copy as linearized.
  static void write_damaged_linearized_copies() {
    const std::string linearized = docs::read_file(in_dir("linearized.pdf"));
    const auto number_after = [&linearized](const std::string& key) {
      const size_t at = linearized.find(key);
      EXPECT_NE(at, std::string::npos) << key;
      const size_t first = at + key.size();
      return std::pair{first, linearized.find_first_not_of("0123456789", first) - first};
    };
    const auto [prev, prev_digits] = number_after("/Prev ");
    const uint64_t main_xref = std::stoull(linearized.substr(prev, prev_digits));
    const auto with = [&linearized](size_t at, const std::string& bytes) {
      std::string copy = linearized;
      return copy.replace(at, bytes.size(), bytes);
    };
    // The last digit of /Prev one higher (or lower): the main cross-reference is not found there.
    std::string moved = linearized.substr(prev, prev_digits);
    moved.back() = moved.back() == '9' ? '8' : static_cast<char>(moved.back() + 1);
    // Every offset of the main cross-reference 3 bytes on, its first entry (the free one) aside.
    std::string shifted = linearized;
    ASSERT_EQ(shifted.compare(main_xref, 5, "xref\n"), 0);
    const size_t entries = shifted.find("65535 f", main_xref);
    ASSERT_NE(entries, std::string::npos);
    for (size_t at = shifted.find('\n', entries) + 1; at + 20 <= shifted.size() && shifted[at + 17] == 'n'; at += 20) {
      char offset[11];
      std::snprintf(offset, sizeof offset, "%010llu", std::stoull(shifted.substr(at, 10)) + 3);
      shifted.replace(at, 10, offset);
    }
    const size_t pages = number_after("/N ").first;
    // The offset of the first page's object in the first page's own section one byte on: the
    // plain load no longer finds the first page there, the linearized load does.
    const auto [first_page, first_page_digits] = number_after("/O ");
    const size_t first_section = linearized.find("xref\n");
    ASSERT_LT(first_section, main_xref);
    unsigned long first_object = 0;
    unsigned long objects = 0;
    int row_start = 0;
    ASSERT_EQ(std::sscanf(linearized.c_str() + first_section, "xref\n%lu %lu\n%n", &first_object, &objects, &row_start), 2);
    const unsigned long first_page_object = std::stoul(linearized.substr(first_page, first_page_digits));
    ASSERT_GE(first_page_object, first_object);
    ASSERT_LT(first_page_object - first_object, objects);
    const size_t first_page_entry = first_section + row_start + 20 * (first_page_object - first_object);
    char first_page_moved[11];
    std::snprintf(first_page_moved, sizeof first_page_moved, "%010llu", std::stoull(linearized.substr(first_page_entry, 10)) + 1);
    const std::pair<const char*, std::string> damaged[] = {
        {"linearized-prev.pdf", with(prev, moved)},
        {"linearized-xref-word.pdf", with(main_xref, "xjef")},
        {"linearized-offsets.pdf", shifted},
        {"linearized-more-pages.pdf", with(pages, "9")},
        {"linearized-fewer-pages.pdf", with(pages, "2")},
        {"linearized-first-page-entry.pdf", with(first_page_entry, first_page_moved)},
    };
    for (const auto& [name, bytes] : damaged) {
      ASSERT_EQ(bytes.size(), linearized.size());
      ASSERT_TRUE(docs::write_file(in_dir(name), bytes));
    }
  }
  static void TearDownTestSuite() { fs::remove_all(g_dir); }
};

// Runs `work` in child processes with the superseding job arriving at each k of `ks` (take_stops):
// each answers as an unwatched run does, or as stopped work does; never otherwise, never aborting.
Arrivals expect_every_arrival_answers(const Work& work, const std::vector<long>& ks, const std::string& reference,
                                      const std::string& again_reference) {
  Arrivals seen;
  const auto judge = [&](long k, const std::string& record) {
    const Judged judged = judge_answer(work, record);
    // Stand-in bytes give every read after the stop: none of the file is read.
    EXPECT_EQ(judged.read_after_arrival, std::optional<uint64_t>(0))
        << work.name << ": bytes read after the job arrived at question " << k;
    if (work.again) {
      if (!judged.again) {
        ADD_FAILURE() << record;
        return;
      }
      EXPECT_EQ(*judged.again, again_reference) << work.name << ", the job after one that met the arrival at " << k;
    }
    if (judged.stopped) {
      ++seen.stopped;
    } else {
      EXPECT_EQ(judged.answer, reference) << work.name << ", job arriving at question " << k;
    }
  };
  const std::string failed = take_stops(
      work, ks,
      {[&](long k, const std::string& record) {
         ++seen.stops;
         judge(k, record);
       },
       [&](long k, bool waited, int status) {
         if (waited && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
           ADD_FAILURE() << work.name << ": a stop went unanswered";
           return;
         }
         // The stop the child was taking when it ended.
         if (k >= 0) ++seen.stops;
         seen.signalled += waited && WIFSIGNALED(status);
         ADD_FAILURE() << work.name << ": the process ended with the job arriving at question " << k << " (signal "
                       << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ")";
       }});
  if (!failed.empty()) {
    ADD_FAILURE() << failed;
    return seen;
  }
  EXPECT_GT(seen.stopped, 0) << work.name << ": the gate never stopped it";
  return seen;
}

// The jobs that make the work under way moot, and how each is answered.
struct MootingJob {
  const char* name;
  PdfJob job;
  std::string answer;  // how its answer begins
};
std::vector<MootingJob> mooting_jobs() {
  return {{"a newer open", job::Open{in_dir("sample.pdf"), std::nullopt, 2}, "opened 4 "},
          {"a close", job::CloseDocument{1}, "DocumentClosed"}};
}

// What became of a job sent while the worker's engine was busy with other work.
struct SentDuringWork {
  std::string stopped;        // the answer of the work it stopped
  std::string answer;         // its own answer
  long reads_after_send = 0;  // what the engine read from the send to the stopped work's answer
  uint64_t bytes_after_send = 0;
  std::chrono::milliseconds latency{0};  // from the send to its own answer
};

// Sends `job` once the work under way on `path` has read `reads` since `reads_before` (the block
// reader's reads are counted), then takes the two answers.
SentDuringWork send_during_work(PdfClient& client, EventChannel& channel, const std::string& path, long reads_before,
                                long reads, PdfJob job) {
  SentDuringWork out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (g_reads - reads_before < reads && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  if (g_reads - reads_before < reads) {
    ADD_FAILURE() << "the work never read that far";
    return out;
  }
  struct stat file {};
  if (::stat(path.c_str(), &file) != 0) {
    ADD_FAILURE() << "no " << path;
    return out;
  }
  g_counted_file = file.st_ino;
  const auto sent = std::chrono::steady_clock::now();
  if (!client.try_send(std::move(job)).sent()) {
    g_counted_file = 0;
    ADD_FAILURE() << "the job was not sent";
    return out;
  }
  // Counted from when the job waits where the gate looks: what the worker read before, while this
  // thread was sending, is no read of stopped work.
  const long reads_at_send = g_file_reads;
  const uint64_t bytes_at_send = g_file_bytes;
  std::optional<WorkerEvent> stopped = channel.receiver.receive();
  out.reads_after_send = g_file_reads - reads_at_send;
  out.bytes_after_send = g_file_bytes - bytes_at_send;
  g_counted_file = 0;
  // Stand-in bytes give every read after the stop: what the file gave after the send is at most the
  // one read the work was given before it met the job.
  EXPECT_LE(out.reads_after_send, 1) << out.bytes_after_send << " bytes";
  std::optional<WorkerEvent> answer = channel.receiver.receive();
  if (!stopped || !answer) {
    ADD_FAILURE() << "no answer";
    return out;
  }
  out.latency = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
  out.stopped = answer_text(*stopped);
  out.answer = answer_text(*answer);
  return out;
}

// Opens the four-page damaged linearized copy at `path` on engine handlers of their own and renders
// page 2 (its third) unstopped: the reads of that render, its answer, and how long it took.
void render_later_page(const std::string& path, ReadLog& reads, std::string& answer,
                       std::chrono::milliseconds* took = nullptr) {
  std::unique_ptr<JobHandlers> handlers = make_engine_job_handlers();
  VectorSink sink;
  handlers->run_job(job::Open{path, std::nullopt, 1}, sink);
  ASSERT_EQ(last_answer(sink).rfind("opened 4 ", 0), 0u);
  const auto start = std::chrono::steady_clock::now();
  reads = reads_during([&] { handlers->run_job(job::RenderPage{1, 1, 2, 300, 0}, sink); });
  if (took != nullptr) *took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  answer = last_answer(sink);
}

// Opens the four-page damaged linearized copy at `path` on a worker of its own, sends page 2's
// render, and sends `job` once that render has read `reads`.
SentDuringWork send_during_later_page(const std::string& path, long reads, PdfJob job) {
  EventChannel channel = make_event_channel();
  PdfClient client = start_pdf_worker(std::move(channel.sender));
  if (client.start_error().has_value()) {
    ADD_FAILURE() << *client.start_error();
    return {};
  }
  if (!client.try_send(job::Open{path, std::nullopt, 1}).sent()) {
    ADD_FAILURE() << "the open was not sent";
    return {};
  }
  std::optional<WorkerEvent> opened = channel.receiver.receive();
  if (!opened || answer_text(*opened).rfind("opened 4 ", 0) != 0) {
    ADD_FAILURE() << (opened ? answer_text(*opened) : std::string("no answer to the open"));
    return {};
  }
  const long reads_before = g_reads;
  if (!client.try_send(job::RenderPage{1, 1, 2, 300, 0}).sent()) {
    ADD_FAILURE() << "the render was not sent";
    return {};
  }
  return send_during_work(client, channel, path, reads_before, reads, std::move(job));
}

using docs::FallbackDamage;
// A damaged linearized copy of four pages of text, in the test's folder.
std::string linearized_copy(const std::string& name, bool encrypted, FallbackDamage damage) {
  const std::string path = docs::write_linearized_fallback_copy(g_dir.string(), name, encrypted, damage);
  EXPECT_FALSE(path.empty()) << name;
  return path;
}

// The works stopped at each of their questions, in groups that run as tests of their own (a
// fork per stop, some seconds each).
enum class StoppedWorks { JobsAndLongStreams, Opens, LaterPages, EitherLoad };

// `render`, then the same render followed by a newer open, and by a close, in place of itself again.
void push_then_mooted(std::vector<Work>& works, const Work& render) {
  works.push_back(render);
  for (const MootingJob& then : mooting_jobs()) {
    Work stopped_by = render;
    stopped_by.name = then.name;
    stopped_by.after = [job = then.job](JobHandlers& h, VectorSink& sink) {
      h.run_job(PdfJob(job), sink);
      return last_answer(sink);
    };
    works.push_back(stopped_by);
  }
}

std::vector<Work> stopped_works(StoppedWorks group) {
  std::vector<Work> works;
  switch (group) {
    case StoppedWorks::JobsAndLongStreams:
      works = works_on(in_dir("sample.pdf"));
      // The second page's stream is copied a long way after its check: every question of its load.
      for (const auto& [name, file] : {std::pair{"render after long white space", "long-space.pdf"},
                                        std::pair{"render after a long comment", "long-comment.pdf"}}) {
        works.push_back(every_question_render(in_dir(file), name, 1));
      }
      break;
    case StoppedWorks::Opens: {
      const std::string typed = "S\xC2\xAASL\xC2\xADprep";
      const std::string prepared = in_dir("prepared.pdf");
      works.push_back({"prepared-password open", prepared, nullptr,
                       [prepared, typed](JobHandlers& h, VectorSink& sink) {
                         h.run_job(job::Open{prepared, typed, 1, "SaSLprep"}, sink);
                         return last_answer(sink);
                       },
                       kDamaged});
      for (const auto& [name, file] : {std::pair{"open of a damaged copy", "startxref-7.pdf"},
                                        std::pair{"open of a linearized copy", "linearized.pdf"},
                                        std::pair{"open of a damaged linearized copy", "linearized-prev.pdf"},
                                        std::pair{"open through the linearized load", "linearized-first-page-entry.pdf"}}) {
        Work open = works_on(in_dir(file)).front();
        open.name = name;
        works.push_back(open);
      }
      break;
    }
    case StoppedWorks::LaterPages: {
      // A page past the first, which such a file describes only in its damaged part.
      Work last_page = works_on(in_dir("linearized-prev.pdf"))[1];
      last_page.name = "render of a damaged linearized copy's last page";
      last_page.run = [](JobHandlers& h, VectorSink& sink) {
        h.run_job(job::RenderPage{1, 1, docs::SAMPLE_PAGE_COUNT - 1, 300, 0}, sink);
        return last_answer(sink);
      };
      works.push_back(last_page);
      // The same through the linearized load, which finds it through the main section.
      Work linearized_last_page = last_page;
      linearized_last_page.name = "render of the last page through the linearized load";
      linearized_last_page.path = in_dir("linearized-first-page-entry.pdf");
      linearized_last_page.before = works_on(linearized_last_page.path)[1].before;
      works.push_back(linearized_last_page);
      // A later page of a file whose main section the linearized load must rebuild: the engine is
      // granted the whole file and asks nothing more; it is stopped where it reads, at any read.
      for (const auto& [name, damage] :
           {std::pair{"render of a later page after a rebuild, no first page in the plain load",
                      FallbackDamage{.first_kid = true, .no_prev = true}},
            std::pair{"render of a later page after a rebuild, no document in the plain load",
                      FallbackDamage{.root = true, .no_prev = true}}}) {
        for (bool encrypted : {false, true}) {
          const std::string path = linearized_copy(std::string("rebuilt-") + (damage.root ? "root" : "kid") +
                                                       (encrypted ? "-encrypted" : ""),
                                                   encrypted, damage);
          works.push_back(every_question_render(path, encrypted ? "that, encrypted" : name, 2));
        }
      }
      // The same, where the third page's stream takes its length from an object stream whose data
      // ends exactly where the page stream's data begins: the engine copies the one, then the other
      // from where that copy ended. Then the same render again, a newer open, or a close.
      const std::string path = linearized_copy("length-in-object-stream", false,
                                               {.first_kid = true, .no_prev = true, .length_in_object_stream = true});
      Work render = every_question_render(path, "render of a page whose stream begins where an object stream ends", 2);
      push_then_mooted(works, render);
      break;
    }
    case StoppedWorks::EitherLoad: {
      // A file whose first page only the linearized load gives and every later page only the plain
      // load: the open (both loads), a later page from the load beside the one in use, then the
      // same render again, a newer open or a close.
      const std::string path =
          linearized_copy("either-load-stopped", false, {.first_kid = true, .main_xref_word = true, .lines_per_page = 60});
      Work open = works_on(path).front();
      open.name = "open of a file whose pages two loads give";
      open.every_question = true;
      works.push_back(open);
      Work render = every_question_render(path, "render of a page from the load beside the one in use", 1);
      push_then_mooted(works, render);
      // After a stop has left the document to be loaded afresh: the job loads it again, then makes
      // the other load anew for its page.
      Work afresh = render;
      afresh.name = "render of that page after a stop, the loads made anew";
      afresh.before = [path](JobHandlers& h, VectorSink& sink) {
        h.run_job(job::Open{path, std::nullopt, 1}, sink);
        g_arrival = Arrival{1, 0, true};
        h.run_job(job::RenderPage{1, 1, 1, 300, 0}, sink);
        g_arrival = {};
      };
      works.push_back(afresh);
      break;
    }
  }
  return works;
}

class WorkStoppedAtAnyQuestion : public ReadGateEngine, public ::testing::WithParamInterface<StoppedWorks> {};

TEST_P(WorkStoppedAtAnyQuestion, AnswersWholeOrAsStopped) {
  for (const Work& work : stopped_works(GetParam())) {
    SCOPED_TRACE(work.name);
    long asked = 0;
    std::string again_reference;
    const std::string reference = run_work(work, 0, &asked, work.again ? &again_reference : nullptr);
    ASSERT_NE(reference, work.stopped_answer);
    ASSERT_EQ(reference.rfind("failed", 0), std::string::npos) << reference;
    ASSERT_GT(asked, 0) << "the work reads nothing";
    if (work.again && !work.after) {
      ASSERT_EQ(again_reference, reference);
    }
    // Every question on the small document, some fifty spread over a repair.
    const long stride = asked > 200 && !work.every_question ? asked / 50 : 1;
    const Arrivals seen = expect_every_arrival_answers(work, every(1, asked + 1, stride), reference, again_reference);
    std::printf("%s: %d stops, %d answered as stopped, %d signalled\n", work.name, seen.stops, seen.stopped, seen.signalled);
  }
}

INSTANTIATE_TEST_SUITE_P(ReadGateEngine, WorkStoppedAtAnyQuestion,
                         ::testing::Values(StoppedWorks::JobsAndLongStreams, StoppedWorks::Opens, StoppedWorks::LaterPages,
                                           StoppedWorks::EitherLoad),
                         [](const ::testing::TestParamInfo<StoppedWorks>& info) {
                           switch (info.param) {
                             case StoppedWorks::JobsAndLongStreams: return "JobsAndLongStreams";
                             case StoppedWorks::Opens: return "Opens";
                             case StoppedWorks::LaterPages: return "LaterPages";
                             case StoppedWorks::EitherLoad: return "EitherLoad";
                           }
                           return "";
                         });

const std::pair<const char*, std::string> kLastLines[] = {
    {"short", "% end\r\n"},
    {"long", "%" + std::string(300, 'c') + "\r\n"},
    {"holding the keyword", "% stream\r\n"},
};

// A later page's render of the copy with the third page's content object laid as `contents`, stopped
// at each of its questions (every read after the grant of the whole file is one) in forked
// processes: none ends by a signal, and the same render after it answers as an unstopped run.
// `must_read`: reads (offset, size) the unstopped render makes, which place the row's layout; with
// `in_turn`, it makes them one right after the other, in that order.
Arrivals stop_keyword_line_row(const KeywordLineCopy& copy, const std::string& name, const std::string& contents,
                               const std::vector<std::pair<uint64_t, size_t>>& must_read, bool in_turn = false) {
  SCOPED_TRACE(name);
  FallbackDamage row = copy.damage;
  row.third_page_contents = contents;
  const std::string path = linearized_copy("keyword-line-row", false, row);
  Work render = every_question_render(path, name.c_str(), 2);
  long asked = 0;
  std::string again_reference;
  std::string reference;
  const ReadLog reads = reads_during([&] { reference = run_work(render, 0, &asked, &again_reference); });
  EXPECT_EQ(reference.rfind("image 300x400 ", 0), 0u) << reference;
  EXPECT_EQ(again_reference, reference);
  for (const auto& [offset, count] : must_read) {
    EXPECT_NE(std::find(reads.begin(), reads.end(), std::pair{off_t(offset), count}), reads.end())
        << "no read of " << count << " at " << offset;
  }
  if (in_turn) {
    ReadLog wanted;
    for (const auto& [offset, count] : must_read) wanted.emplace_back(off_t(offset), count);
    EXPECT_NE(std::search(reads.begin(), reads.end(), wanted.begin(), wanted.end()), reads.end())
        << "those reads are not made one right after the other";
  }
  const Arrivals seen = expect_every_arrival_answers(render, every(1, asked, 1), reference, again_reference);
  std::printf("%s: %d stops, %d stopped, %d by a signal\n", name.c_str(), seen.stops, seen.stopped, seen.signalled);
  return seen;
}

// The third page's content stream taken from a buffer that ends around the stream keyword's line:
// for each form of the line, from a few bytes before the keyword to a few bytes past the line's
// end (or at sampled places along a long line), and with the data's last line short, long, or
// holding the keyword.
struct KeywordLine {
  const char* name;
  std::string bytes;  // the keyword, then all that follows it up to the data
  // Where the buffer ends, in bytes past the keyword's start; when empty, each place from two
  // before the keyword to two past the line's end.
  std::vector<int> boundaries = {};
};
class StopsAroundAStreamKeywordLine : public ReadGateEngine, public ::testing::WithParamInterface<KeywordLine> {};

TEST_P(StopsAroundAStreamKeywordLine, NeverEndTheProcess) {
  const std::string& line = GetParam().bytes;
  std::vector<int> boundaries = GetParam().boundaries;
  const bool sampled = !boundaries.empty();
  for (int past = -2; !sampled && past <= static_cast<int>(line.size()) + 2; ++past) boundaries.push_back(past);
  // A long line needs a longer object.
  const std::optional<KeywordLineCopy> copy = keyword_line_copy(g_dir.string(), sampled ? 120 : 60);
  ASSERT_TRUE(copy.has_value());
  Arrivals all;
  for (const auto& [last_name, last_line] : kLastLines) {
    const std::string data = kPageText + last_line;
    const std::string length = std::to_string(data.size());
    const uint64_t dictionary_at = copy->object.start + copy->object.number.size() + 7;
    for (int past : boundaries) {
      ASSERT_LE(past, static_cast<int>(PARSER_REFILL_MAX) - 8);
      // The parser reads on through the blanks after the length for a reference's `R`, past the
      // end of its first buffer over the object, meets `>>`, and reads again from where the number
      // ended, in 512 bytes: that buffer ends where the row wants it. Blanks before the number put
      // its end just before the first buffer's, for a boundary far past the keyword.
      const uint64_t short_number_end = dictionary_at + 11 + length.size();
      ASSERT_GT(copy->first_buffer_end, short_number_end + 2);
      const size_t before_number = sampled ? copy->first_buffer_end - 2 - short_number_end : 0;
      const std::string dictionary = "<< /Length " + std::string(before_number, ' ') + length;
      const uint64_t number_end = dictionary_at + dictionary.size();
      const std::string blanks(PARSER_REFILL_MAX - 4 - past, ' ');
      const uint64_t keyword = number_end + blanks.size() + 4;
      const uint64_t boundary = keyword + past;
      std::vector<std::pair<uint64_t, size_t>> must_read = {{boundary - PARSER_REFILL_MAX, PARSER_REFILL_MAX}};
      // The parser needs the byte at the boundary when it lies before the data (after a lone CR,
      // at the data's start too: it looks for an LF there).
      if (boundary < keyword + line.size() || (boundary == keyword + line.size() && line.back() == '\r')) {
        must_read.push_back({boundary, PARSER_REFILL_MAX});
      }
      const Arrivals seen = stop_keyword_line_row(
          *copy,
          shown(line) + ", the buffer ending " + std::to_string(past) + " bytes past the keyword, the data's last line " +
              last_name,
          dictionary + blanks + " >>\n" + line + data + "\nendstream\nendobj\n", must_read);
      all.stops += seen.stops;
      all.stopped += seen.stopped;
      all.signalled += seen.signalled;
    }
  }
  std::printf("%s: %d stops, %d stopped, %d by a signal\n", shown(line).c_str(), all.stops, all.stopped, all.signalled);
}

// Lines a writer makes, at every boundary; and long lines at the boundaries where a sweep found
// more under earlier rules of the gate (right after the keyword, 256 bytes on, a refill beginning
// at the line end or just before it): blanks or a comment, the line's end the last byte of the
// first refill along it (and a lone CR there, after which the parser looks for an LF), or two
// refills on.
INSTANTIATE_TEST_SUITE_P(
    ReadGateEngine, StopsAroundAStreamKeywordLine,
    ::testing::Values(KeywordLine{"LF", "stream\n"}, KeywordLine{"CRLF", "stream\r\n"}, KeywordLine{"CR", "stream\r"},
                      KeywordLine{"BlankLF", "stream \n"}, KeywordLine{"BlanksCRLF", "stream  \r\n"},
                      KeywordLine{"CommentLF", "stream % note\n"},
                      KeywordLine{"LongBlanksLF", "stream" + std::string(300, ' ') + "\n", {6, 257, 300, 305, 306, 307, 308}},
                      KeywordLine{"LongCommentCRLF", "stream % " + std::string(300, 'c') + "\r\n",
                                  {9, 257, 300, 309, 310, 311, 312}},
                      KeywordLine{"EndAtAReadsEnd", "stream" + std::string(513, ' ') + "\n", {6, 7, 8, 9, 257, 504}},
                      KeywordLine{"LoneCRAtAReadsEnd", "stream" + std::string(1000, ' ') + "\r", {6, 257, 494, 495, 496}},
                      KeywordLine{"EndTwoReadsOn", "stream" + std::string(1400, ' ') + "\r\n",
                                  {6, 257, 381, 382, 383, 384, 504}}),
    [](const ::testing::TestParamInfo<KeywordLine>& info) { return info.param.name; });

// A stream whose /Length is a reference, with a plain keyword line: the length's object stands
// before or after the stream, in the buffer that holds the keyword or far from it. As this engine
// does it, the rebuild searches such a stream for its end (it resolves no reference while it scans)
// and reads the length's object after its scan, by a read of its own when it lies far; the page's
// parse then finds it read, and does not leave the keyword's line for it.
TEST_F(ReadGateEngine, StopsAroundAStreamWithAReferenceForItsLength) {
  // Room for a length's object in another of the rebuild's 4 KiB buffers.
  const std::optional<KeywordLineCopy> copy = keyword_line_copy(g_dir.string(), 160);
  ASSERT_TRUE(copy.has_value());
  const std::string& number = copy->object.number;
  // A short drawing, so that an object after it lies in the same buffer as the keyword.
  const std::string text = "BT /F1 18 Tf 72 720 Td (Page 3) Tj ET\n";
  Arrivals all;
  for (const auto& [last_name, last_line] : kLastLines) {
    const std::string data = text + last_line;
    const std::string length = "89 0 obj\n" + std::to_string(data.size()) + "\nendobj\n";
    const std::string stream = "<< /Length 89 0 R >>\nstream\n" + data + "\nendstream\nendobj\n";
    // The content object first defined as nothing, so that the length's object can come before its
    // later definition, which the rebuilt cross-reference keeps.
    const std::string redefined = "null\nendobj\n";
    const std::string far(4200, ' ');
    struct Layout {
      const char* where;
      std::string contents;
      bool far;  // the length's object in another of the rebuild's buffers
    };
    const Layout layouts[] = {
        {"before it, in the same buffer", redefined + length + number + " 0 obj\n" + stream, false},
        {"before it, far", redefined + length + far + "\n" + number + " 0 obj\n" + stream, true},
        {"after it, in the same buffer", stream + length, false},
        {"after it, far", stream + far + "\n" + length, true},
    };
    for (const Layout& layout : layouts) {
      const uint64_t length_at = copy->object.start + number.size() + 7 + layout.contents.find("89 0 obj");
      std::vector<std::pair<uint64_t, size_t>> must_read;
      if (layout.far) must_read.push_back({length_at, PARSER_REFILL_MAX});
      const Arrivals seen = stop_keyword_line_row(
          *copy, std::string("the length's object ") + layout.where + ", the data's last line " + last_name,
          layout.contents, must_read);
      all.stops += seen.stops;
      all.stopped += seen.stopped;
      all.signalled += seen.signalled;
    }
  }
  std::printf("a reference for the length: %d stops, %d stopped, %d by a signal\n", all.stops, all.stopped,
              all.signalled);
}

// Stream layouts of the families bench/stream_layout_stops lays, each laid as the third page's
// content object and stopped at every question. Long keyword lines that hold the word `endstream`
// 17 to 55 KB along, far past the 4 KiB of refills after which a stopped scan's next one is refused,
// with no /Length, alone or after another stream; and a long line whose end the rebuild's refill
// begins just before: each ended the process under an earlier rule of the gate. Copies of a
// refill's size right after a refill that ended at the keyword's line end (LF or a lone CR), or from
// where an earlier rule's refusal of a refill along the line left the parser (more than 256 bytes
// along the line, past that rule's look back, or at the CR that ended it; an object stream's copy
// running on to the page stream's data shows it): the gate must give them whatever their size.
// And streams copied back to back, each copy beginning where the one before it ended and as long
// (a pair, a chain of three, an object stream that holds the page stream's length), with no read
// of the file between them: after a stop the gate must give each next copy, which it does since it
// refuses only a scan's step (a read of a refill's size that continues a run past 4 KiB), and these
// copies are of other sizes and come to less.
struct CraftedLayout {
  const char* name;
  std::string line;  // after the keyword, up to the data
  std::string data = kPageText;
  std::string length = "right";  // the /Length entry: "right" is the data's size, else as written
  std::string before = {};       // objects before the stream's object, which is then defined again
  // When not 0: a refill of this size (the page's parse, or the rebuild's scan) begins this many
  // bytes before the data, the blanks before the dictionary placing it.
  size_t refill = 0;
  size_t refill_before_data = 0;
  // When not 0: the blanks before the dictionary make the data begin this far past the end of the
  // first keyword in `before`.
  size_t data_past_keyword = 0;
  std::string after = {};  // objects after the stream's object
  // When not empty: the page draws these streams (in `before`) first, its content object then an
  // array of them and of the row's stream, which is object 90.
  std::string drawn_first = {};
  // When not 0: this many streams in `before` are copied right before the row's, one after the
  // other, each beginning where the one before it ended and as long as the row's data; the row's
  // stream is copied where the last of them ended.
  size_t copies_before = 0;
};
enum class CraftedFamily { LongKeywordLines, RefillsAtTheData, CopiesBackToBack };

std::vector<CraftedLayout> crafted_layouts(CraftedFamily family) {
  const std::string another_stream = [] {
    std::string data;
    while (data.size() < 1694) data += "0 0 m 1 1 l S\n";
    data.resize(1694);
    return "97 0 obj\n<< /Length 1695 >>\nstream\n" + data + "\nendstream\nendobj\n";
  }();
  // `streams` streams, then the row's, copied back to back as the page draws them: each one's data,
  // `size` bytes, ends with the next one's header (its `obj` line, dictionary and keyword line), and
  // the next one's data begins with the word `endstream`, where the one before it is checked. Each
  // but the row's takes its length from an object (96, 95, ...), which the rebuild does not resolve
  // while it scans: it searches the stream for its end, meets the `endstream` and `endobj` that each
  // holds before the next header, and goes on to find the next object in its data. Or one object
  // stream, which holds the row's length (object 89) and is copied as the page's parser resolves it.
  // All of it lies in one of the parser's buffers, so that it checks each stream after the first in
  // the buffer that it read for the first, and reads nothing between the copies.
  const auto back_to_back = [](const char* name, size_t size, const std::string& line, size_t streams,
                               bool object_stream) {
    const std::string length = std::to_string(size);
    const auto header = [&line](size_t number, const std::string& dictionary) {
      return std::to_string(number) + " 0 obj\n" + dictionary + "\nstream" + line;
    };
    std::string laid;
    for (size_t i = 0; i < streams; ++i) laid += std::to_string(96 - i) + " 0 obj\n" + length + "\nendobj\n";
    laid += header(97, object_stream ? "<< /Type /ObjStm /N 1 /First 5 /Length 96 0 R >>" : "<< /Length 96 0 R >>");
    for (size_t i = 0; i < streams; ++i) {
      const std::string begins = i > 0 ? "endstream\n" : object_stream ? "89 0 " + length + "\n" : "";
      const std::string ends = "\nendstream\nendobj\n";
      if (i + 1 == streams) {
        laid += begins + ends;  // the row's header follows, blanks before its dictionary
        break;
      }
      const std::string next = header(98 + i, "<< /Length " + std::to_string(95 - i) + " 0 R >>");
      laid += begins + std::string(size - begins.size() - ends.size() - next.size(), ' ') + ends + next;
    }
    CraftedLayout row{name, line, "endstream\n" + drawing_of(size - 10), object_stream ? "/Length 89 0 R" : "right", laid};
    row.data_past_keyword = line.size() + streams * size;
    row.copies_before = streams;
    for (size_t i = 0; i < streams && !object_stream; ++i) {
      row.drawn_first += (i > 0 ? " " : "") + std::to_string(97 + i) + " 0 R";
    }
    return row;
  };
  switch (family) {
    case CraftedFamily::LongKeywordLines:
      return {
          {"LF", std::string(17000, ' ') + " endstream" + std::string(600, ' ') + "\n", kPageText, ""},
          {"lone CRs", std::string(18248, ' ') + "endstream" + std::string(4096, ' ') + "\r\r", kPageText, ""},
          {"a comment after the word", std::string(17538, ' ') + "endstream %" + std::string(253, 'c') + "\n\n",
           kPageText, ""},
          {"55 KB along", std::string(55445, ' ') + "endstream %" + std::string(243, ' ') + "\n", kPageText, ""},
          {"after another stream", std::string(17529, ' ') + " endstream" + std::string(448, ' ') + "\n\n",
           drawing_of(PARSER_BUFFER_MAX), "", another_stream},
      };
    case CraftedFamily::RefillsAtTheData:
      return {
          {"a long line's end", std::string(300, ' ') + "\n", kPageText + "% stream\r\n", "right", {},
           PARSER_BUFFER_MAX, 2},
          {"the page's refill, then a copy as long", "\n", drawing_of(PARSER_REFILL_MAX), "right", {},
           PARSER_REFILL_MAX, 0},
          {"the rebuild's refill, then a copy as long", "\r\n", drawing_of(PARSER_BUFFER_MAX), "right", {},
           PARSER_BUFFER_MAX, 0},
          {"a lone CR ending the page's refill", "\r", drawing_of(PARSER_REFILL_MAX), "right", {}, PARSER_REFILL_MAX, 0},
          {"a lone CR ending the rebuild's refill, no /Length", "\r", drawing_of(PARSER_BUFFER_MAX), "", {},
           PARSER_BUFFER_MAX, 0},
          // A stop at the rebuild's refill along the line leaves the parser there; it finds the word a
          // page's refill on, and copies exactly that much from there.
          {"the word a page's refill past a refused refill along the line",
           std::string(1000, ' ') + "endstream" + std::string(100, ' ') + "\n", kPageText, "", {}, PARSER_BUFFER_MAX,
           PARSER_REFILL_MAX + 9 + 100 + 1},
          {"a length in an object stream", "\n", drawing_of(PARSER_REFILL_MAX), "/Length 89 0 R",
           "97 0 obj\n<< /Type /ObjStm /N 1 /First 5 /Length 9 >>\nstream\n89 0 512\nendstream\nendobj\n",
           PARSER_REFILL_MAX, 0},
          // The object stream's data, as its later length tells, runs on to the page stream's data,
          // which begins with the word that ends it: a refill's size in all, copied from where a
          // refused refill after its keyword left the parser.
          {"an object stream's copy of a refill's size from where a refused refill left the parser", "\r\n",
           "endstream\n" + drawing_of(PARSER_REFILL_MAX - 10), "/Length 89 0 R",
           "96 0 obj\n449\nendobj\n97 0 obj\n<< /Type /ObjStm /N 1 /First 5 /Length 96 0 R >>\nstream\n89 0 512\n" +
               std::string(440, ' ') + "\nendstream\nendobj\n ",
           0, 0, PARSER_REFILL_MAX + 1, "96 0 obj\n512\nendobj\n"},
          // The same with a long keyword line: the refill along it that is refused lies 700 bytes
          // along it, and the copy from there, a refill long, ends where the page stream's data
          // begins.
          {"the same from a refill along a long keyword line", "\r\n",
           "endstream\n" + drawing_of(PARSER_REFILL_MAX - 10), "/Length 89 0 R",
           "96 0 obj\n267\nendobj\n97 0 obj\n<< /Type /ObjStm /N 1 /First 5 /Length 96 0 R >>\nstream" +
               std::string(700, ' ') + "\n89 0 512\n" + std::string(258, ' ') + "\nendstream\nendobj\n ",
           0, 0, 2 * PARSER_REFILL_MAX, "96 0 obj\n512\nendobj\n"},
          // And from the CR that ended a refill along the line, the refill that looks for its LF
          // refused: the parser takes the data to begin at the CR.
          {"the same from a lone CR ending a refill along the line", "\r\n",
           "endstream\n" + drawing_of(PARSER_REFILL_MAX - 10), "/Length 89 0 R",
           "96 0 obj\n109\nendobj\n97 0 obj\n<< /Type /ObjStm /N 1 /First 5 /Length 96 0 R >>\nstream" +
               std::string(PARSER_REFILL_MAX - 1, ' ') + "\r\n89 0 512\n" + std::string(100, ' ') + "\nendstream\nendobj\n ",
           0, 0, 2 * PARSER_REFILL_MAX - 1, "96 0 obj\n512\nendobj\n"},
      };
    case CraftedFamily::CopiesBackToBack:
      return {
          back_to_back("a pair of 56 bytes, LF", 56, "\n", 1, false),
          back_to_back("a pair of 56 bytes, CR LF", 56, "\r\n", 1, false),
          back_to_back("a pair of 200 bytes, LF", 200, "\n", 1, false),
          back_to_back("a pair of 200 bytes, CR LF", 200, "\r\n", 1, false),
          back_to_back("the length in an object stream of 100 bytes, LF", 100, "\n", 1, true),
          back_to_back("the length in an object stream of 180 bytes, CR LF", 180, "\r\n", 1, true),
          back_to_back("a chain of three of 100 bytes, LF", 100, "\n", 2, false),
          back_to_back("a chain of three of 120 bytes, CR LF", 120, "\r\n", 2, false),
      };
  }
  return {};
}

class StopsAroundCraftedStreamLayouts : public ReadGateEngine, public ::testing::WithParamInterface<CraftedFamily> {};

// A row laid in the copy whose third page's content object gives it room: that content object, and
// the reads (offset, size) of the unstopped render that place it.
struct LaidRow {
  const KeywordLineCopy* copy = nullptr;
  std::string contents;
  std::vector<std::pair<uint64_t, size_t>> must_read;
};

// `copies`: the copies by their lines a page, the room their third page's content object gives
// (some 32 bytes a line), made once for the rows that fit in them.
void lay_crafted_row(const CraftedLayout& row, std::map<int, KeywordLineCopy>& copies, LaidRow& laid) {
  const std::string length = row.length == "right" ? "/Length " + std::to_string(row.data.size()) : row.length;
  const std::string head = "<< " + length + (length.empty() ? "" : " ") + ">>\nstream" + row.line;
  const std::string tail = "\nendstream\nendobj\n";
  const size_t needs = row.before.size() + head.size() + row.data.size() + tail.size() + row.after.size() +
                       row.refill + 64 + (row.copies_before > 0 ? PARSER_REFILL_MAX : 0);
  constexpr int kLines[] = {160, 400, 800, 1900};
  const auto fits = std::find_if(std::begin(kLines), std::end(kLines), [&](int l) { return size_t(l) * 32 >= needs; });
  ASSERT_NE(fits, std::end(kLines)) << row.name;
  const int lines = *fits;
  if (!copies.contains(lines)) {
    const std::optional<KeywordLineCopy> made = keyword_line_copy(g_dir.string(), lines);
    ASSERT_TRUE(made.has_value()) << lines;
    copies.emplace(lines, *made);
  }
  const KeywordLineCopy& copy = copies.at(lines);
  std::string first = row.drawn_first.empty() ? "null\nendobj\n" : "[" + row.drawn_first + " 90 0 R]\nendobj\n";
  if (row.copies_before > 0) {
    // The streams copied back to back begin where the parser's first buffer over the object
    // ends, so that the one it reads at them holds them all.
    const uint64_t first_end = copy.object.start + copy.object.number.size() + 7 + first.size();
    ASSERT_LE(first_end, copy.first_buffer_end) << row.name;
    first.append(copy.first_buffer_end - first_end, ' ');
  }
  const std::string before =
      row.before.empty() ? "" : first + row.before + (row.drawn_first.empty() ? copy.object.number : "90") + " 0 obj\n";
  // Where the blanks before the dictionary begin.
  const uint64_t blanks_at = copy.object.start + copy.object.number.size() + 7 + before.size();
  size_t pad = 0;
  laid.must_read.clear();
  if (row.refill > 0) {
    // The refills go on from the first one over the object, in their size.
    const uint64_t first_end = row.refill == PARSER_REFILL_MAX ? copy.first_buffer_end : copy.first_scan_buffer_end;
    const uint64_t begins = blanks_at + head.size() - row.refill_before_data;
    pad = (first_end % row.refill + row.refill - begins % row.refill) % row.refill;
    if (begins + pad < first_end) pad += row.refill;
    laid.must_read.push_back({begins + pad, row.refill});
  }
  if (row.data_past_keyword > 0) {
    const size_t keyword_end = before.find(">>\nstream") + 9;
    ASSERT_LE(before.size() + head.size(), keyword_end + row.data_past_keyword) << row.name;
    pad = keyword_end + row.data_past_keyword - before.size() - head.size();
  }
  // The copies, each where the one before it ended, with no read between.
  const uint64_t data_at = blanks_at + pad + head.size();
  if (row.copies_before > 0) {
    for (size_t i = row.copies_before + 1; i-- > 0;) laid.must_read.push_back({data_at - i * row.data.size(), row.data.size()});
  }
  laid.copy = &copy;
  laid.contents = before + std::string(pad, ' ') + head + row.data + tail + row.after;
}

TEST_P(StopsAroundCraftedStreamLayouts, NeverEndTheProcess) {
  std::map<int, KeywordLineCopy> copies;
  Arrivals all;
  for (const CraftedLayout& row : crafted_layouts(GetParam())) {
    LaidRow laid;
    ASSERT_NO_FATAL_FAILURE(lay_crafted_row(row, copies, laid));
    const Arrivals seen = stop_keyword_line_row(*laid.copy, row.name, laid.contents, laid.must_read, row.copies_before > 0);
    all.stops += seen.stops;
    all.stopped += seen.stopped;
    all.signalled += seen.signalled;
  }
  std::printf("%d stops, %d stopped, %d by a signal\n", all.stops, all.stopped, all.signalled);
}

INSTANTIATE_TEST_SUITE_P(ReadGateEngine, StopsAroundCraftedStreamLayouts,
                         ::testing::Values(CraftedFamily::LongKeywordLines, CraftedFamily::RefillsAtTheData,
                                           CraftedFamily::CopiesBackToBack),
                         [](const ::testing::TestParamInfo<CraftedFamily>& info) {
                           switch (info.param) {
                             case CraftedFamily::LongKeywordLines: return "LongKeywordLines";
                             case CraftedFamily::RefillsAtTheData: return "RefillsAtTheData";
                             case CraftedFamily::CopiesBackToBack: return "CopiesBackToBack";
                           }
                           return "";
                         });

// A newer open sent through the worker thread while a later page's render copies streams back to
// back, the file read as from a slow medium (each read of it waits as at 0.5 MB/s, so that the open
// is sent inside the read it was meant for and the gate meets it at the next question): sent at each
// read of the render from a few before the first copy to the last, each in a process of its own,
// it is answered, the stopped render reads no more of the file than the read under way at the send,
// and the process ends as it should (exit 0), not by the engine's abort at a copy refused.
TEST_F(ReadGateEngine, ANewerOpenDuringCopiesBackToBackOnASlowMediumIsAnswered) {
  ::setenv("PAGIX_PDFIUM_PATH", PAGIX_SOURCE_ROOT "/vendor/pdfium/linux-x64/lib", 1);
  constexpr double kRate = 0.5e6;
  enum Exit { Answered = 0, NotAnswered = 1, ReadOn = 2 };
  std::map<int, KeywordLineCopy> copies;
  int sends = 0, answered = 0, signalled = 0;
  long worst_ms = 0;
  for (const CraftedLayout& row : crafted_layouts(CraftedFamily::CopiesBackToBack)) {
    SCOPED_TRACE(row.name);
    LaidRow laid;
    ASSERT_NO_FATAL_FAILURE(lay_crafted_row(row, copies, laid));
    FallbackDamage damage = laid.copy->damage;
    damage.third_page_contents = laid.contents;
    const std::string path = linearized_copy("copies-back-to-back", false, damage);
    ReadLog reads;
    std::string answer;
    ASSERT_NO_FATAL_FAILURE(render_later_page(path, reads, answer));
    ASSERT_EQ(answer.rfind("image 300x", 0), 0u);
    // The copies one right after the other, counted from 1 as send_during_later_page counts reads.
    ReadLog copied;
    for (const auto& [offset, count] : laid.must_read) copied.emplace_back(off_t(offset), count);
    const long first_copy = std::search(reads.begin(), reads.end(), copied.begin(), copied.end()) - reads.begin() + 1;
    ASSERT_LE(first_copy, long(reads.size())) << "the render copies no streams back to back";
    const long last_copy = first_copy + long(row.copies_before);
    struct stat file {};
    ASSERT_EQ(::stat(path.c_str(), &file), 0);
    // The sends of one row side by side: each child waits on its reads, not on the processor. Each
    // writes how long its answer took, in one write shorter than a pipe's atomic size.
    int latencies[2];
    ASSERT_EQ(::pipe(latencies), 0);
    std::vector<std::pair<long, pid_t>> children;
    for (long k = std::max(1L, first_copy - 3); k <= last_copy; ++k) {
      std::fflush(nullptr);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        g_slow_rate = kRate;
        g_slow_file = file.st_ino;
        const SentDuringWork result = send_during_later_page(path, k, job::Open{in_dir("sample.pdf"), std::nullopt, 2});
        const bool stopped_or_whole =
            result.stopped == "failed: " + kStoppedRender || result.stopped.rfind("image 300x", 0) == 0;
        const long ms = result.latency.count();
        if (::write(latencies[1], &ms, sizeof ms) != sizeof ms) ::_exit(NotAnswered);
        ::_exit(result.answer.rfind("opened 4 ", 0) != 0 || !stopped_or_whole ? NotAnswered
                : result.reads_after_send > 1                                 ? ReadOn
                                                                               : Answered);
      }
      children.emplace_back(k, child);
    }
    ::close(latencies[1]);
    for (long ms = 0; ::read(latencies[0], &ms, sizeof ms) == sizeof ms;) worst_ms = std::max(worst_ms, ms);
    ::close(latencies[0]);
    for (const auto& [k, child] : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ++sends;
      if (WIFSIGNALED(status)) {
        ++signalled;
        ADD_FAILURE() << "sent at read " << k << ": the process ended by signal " << WTERMSIG(status);
        continue;
      }
      ASSERT_TRUE(WIFEXITED(status));
      answered += WEXITSTATUS(status) == Answered;
      EXPECT_EQ(WEXITSTATUS(status), Answered)
          << "sent at read " << k << ": "
          << (WEXITSTATUS(status) == ReadOn ? "the stopped render read on" : "not answered as it should be");
    }
    ::unlink(path.c_str());
  }
  std::printf("%d newer opens sent, %d answered (the slowest %ld ms after it was sent), %d ended by a signal\n", sends,
              answered, worst_ms, signalled);
}

// A fresh load stopped at any question is refused, and the document in place still draws.
TEST_F(ReadGateEngine, FreshLoadStoppedAtAnyQuestionKeepsTheDocumentInPlace) {
  for (const char* name : {"sample.pdf", "startxref-7.pdf"}) {
    SCOPED_TRACE(name);
    const std::string path = in_dir(name);
    const auto reload_and_draw = [&path](long arrival_at, long* asked) {
      OpenOutcome outcome = open_document(path, std::nullopt, std::nullopt, superseding_job_waits);
      auto* opened = std::get_if<OpenSucceeded>(&outcome);
      if (opened == nullptr) return std::string("open failed");
      g_arrival = Arrival{arrival_at, 0, true};
      const bool reloaded = !opened->document->reload().has_value();
      g_arrival.watching = false;
      if (asked != nullptr) *asked = g_arrival.asked;
      auto drawn = render_page(*opened->document, 0, 300, 0, false);
      if (auto* failed = std::get_if<std::string>(&drawn)) return "render failed: " + *failed;
      const auto& image = std::get<RenderedPage>(drawn);
      return std::string(reloaded ? "reloaded " : "kept ") + std::to_string(fnv(image.pixels.data(), image.pixels.size()));
    };
    long asked = 0;
    const std::string reference = reload_and_draw(0, &asked);
    ASSERT_EQ(reference.rfind("reloaded ", 0), 0u) << reference;
    const std::string kept = "kept " + reference.substr(std::string("reloaded ").size());
    Work work{"fresh load", path, nullptr, nullptr, kept};
    int stopped = 0;
    for (long k : every(1, asked + 1, asked > 200 ? asked / 50 : 1)) {
      std::fflush(nullptr);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        const std::string answer = reload_and_draw(k, nullptr);
        ::_exit(answer == reference ? 0 : answer == kept ? 1 : 2);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status)) << "the process ended with the job arriving at question " << k;
      EXPECT_NE(WEXITSTATUS(status), 2) << "a wrong page after the job arrived at question " << k;
      stopped += WEXITSTATUS(status) == 1;
    }
    EXPECT_GT(stopped, 0);
  }
}

// The engine repairs each of these; so does the viewer, with the page count intact.
TEST_F(ReadGateEngine, DamagedCopiesTheEngineRepairsOpen) {
  for (const char* name :
       {"comment.pdf", "startxref-7.pdf", "startxref-huge.pdf", "crlf.pdf", "zeros.pdf", "noise.pdf", "cut.pdf"}) {
    SCOPED_TRACE(name);
    const OpenOutcome outcome = open_document(in_dir(name), std::nullopt);
    const auto* opened = std::get_if<OpenSucceeded>(&outcome);
    ASSERT_NE(opened, nullptr) << (std::holds_alternative<OpenRefused>(outcome)
                                       ? std::get<OpenRefused>(outcome).message
                                       : std::string("password asked"));
    EXPECT_EQ(opened->page_count, docs::SAMPLE_PAGE_COUNT);
    EXPECT_FLOAT_EQ(opened->first_page_width, docs::SAMPLE_PAGE_SIZES[0].width());
  }
}

// The engine's plain load (FPDF_LoadCustomDocument, which the viewer does not call), which
// repairs what it cannot parse; null when the library is not loaded.
using PlainLoad = pagix::pdfium::FPDF_DOCUMENT (*)(pagix::pdfium::FPDF_FILEACCESS*, const char*);
PlainLoad plain_load_function() {
  void* library = ::dlopen(PAGIX_SOURCE_ROOT "/vendor/pdfium/linux-x64/lib/libpdfium.so", RTLD_NOW | RTLD_NOLOAD);
  return library != nullptr ? reinterpret_cast<PlainLoad>(::dlsym(library, "FPDF_LoadCustomDocument")) : nullptr;
}

// A file-access record that reads `bytes`, which must outlive it.
pagix::pdfium::FPDF_FILEACCESS access_to(const std::string& bytes) {
  return {static_cast<unsigned long>(bytes.size()),
          [](void* param, unsigned long position, unsigned char* buffer, unsigned long size) {
            static_cast<const std::string*>(param)->copy(reinterpret_cast<char*>(buffer), size, position);
            return 1;
          },
          const_cast<std::string*>(&bytes)};
}

// The page count of the plain load; -1 when it refuses the file.
int plain_load_page_count(const std::string& path) {
  const PlainLoad load = plain_load_function();
  if (load == nullptr) return -1;
  const std::string bytes = docs::read_file(path);
  pagix::pdfium::FPDF_FILEACCESS access = access_to(bytes);
  std::lock_guard<std::mutex> guard(engine_mutex());
  pagix::pdfium::FPDF_DOCUMENT document = load(&access, "");
  if (document == nullptr) return -1;
  const int pages = engine_api().FPDF_GetPageCount(document);
  engine_api().FPDF_CloseDocument(document);
  return pages;
}

// A linearized file opens with every page, whole, with the rest of the file (past the first
// page) described wrongly, which the plain load repairs, or with the first page's own entry
// wrong, where the linearized load finds it.
TEST_F(ReadGateEngine, EveryPageOfADamagedLinearizedCopyLoads) {
  // Each page drawn from the document before it was linearized; then, after a fresh load for
  // memory's sake (which loads the file the same way again), the first and the last page.
  const auto draw_every_page = [](const std::string& path) {
    std::unique_ptr<JobHandlers> handlers = make_engine_job_handlers(test_heap);
    VectorSink sink;
    handlers->run_job(job::Open{path, std::nullopt, 1}, sink);
    std::vector<std::string> drawn{last_answer(sink)};
    handlers->run_job(job::PageSizes{{3, 2, 1, 0}, 1, 1}, sink);
    drawn.push_back(last_answer(sink));
    for (int page = 0; page < docs::SAMPLE_PAGE_COUNT; ++page) {
      handlers->run_job(job::RenderPage{1, uint64_t(page) + 1, page, 300, 0}, sink);
      drawn.push_back(last_answer(sink));
    }
    g_heap += ENGINE_GROWTH_BOUND;
    drawn.push_back(handlers->quiet() == Chore::FreshLoad ? "loaded afresh" : "not loaded afresh");
    for (int page : {0, docs::SAMPLE_PAGE_COUNT - 1}) {
      handlers->run_job(job::RenderPage{1, uint64_t(page) + 10, page, 300, 0}, sink);
      drawn.push_back(last_answer(sink));
    }
    return drawn;
  };
  const std::vector<std::string> reference = draw_every_page(in_dir("sample.pdf"));
  ASSERT_EQ(reference[0], "opened 4 595x842");
  ASSERT_EQ(reference[1], " 3:420x595 2:300x400 1:612x792 0:595x842");
  ASSERT_EQ(reference[6], "loaded afresh");
  for (const char* name : {"linearized.pdf", "linearized-prev.pdf", "linearized-xref-word.pdf", "linearized-offsets.pdf",
                           "linearized-more-pages.pdf", "linearized-fewer-pages.pdf", "linearized-first-page-entry.pdf"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(plain_load_page_count(in_dir(name)), docs::SAMPLE_PAGE_COUNT);
    const std::vector<std::string> drawn = draw_every_page(in_dir(name));
    for (size_t i = 0; i < reference.size(); ++i) EXPECT_EQ(drawn[i], reference[i]) << "answer " << i;
  }
}

// Each page as one of the engine's loads alone draws it (its hash, or "failed"): the plain load
// (FPDF_LoadCustomDocument), or the linearized load (the availability interface with every
// range there, each page checked before it loads), which the viewer never uses as such.
std::vector<std::string> engine_alone_draws(const std::string& path, LoadKind kind) {
  const PlainLoad plain_load = plain_load_function();
  std::vector<std::string> drawn(docs::SAMPLE_PAGE_COUNT, "failed");
  if (plain_load == nullptr) return drawn;
  const std::string bytes = docs::read_file(path);
  pagix::pdfium::FPDF_FILEACCESS access = access_to(bytes);
  pagix::pdfium::FX_FILEAVAIL everything{1, [](pagix::pdfium::FX_FILEAVAIL*, size_t, size_t) { return 1; }};
  pagix::pdfium::FX_DOWNLOADHINTS hints{1, [](pagix::pdfium::FX_DOWNLOADHINTS*, size_t, size_t) {}};
  const pagix::pdfium::Api& api = engine_api();
  std::lock_guard<std::mutex> guard(engine_mutex());
  pagix::pdfium::FPDF_AVAIL avail = nullptr;
  pagix::pdfium::FPDF_DOCUMENT document = nullptr;
  if (kind == LoadKind::Plain) {
    document = plain_load(&access, "");
  } else {
    avail = api.FPDFAvail_Create(&everything, &access);
    if (api.FPDFAvail_IsLinearized(avail) == pagix::pdfium::PDF_LINEARIZED) document = api.FPDFAvail_GetDocument(avail, "");
  }
  const int pages = document != nullptr ? std::min(api.FPDF_GetPageCount(document), docs::SAMPLE_PAGE_COUNT) : 0;
  for (int index = 0; index < pages; ++index) {
    if (avail != nullptr) api.FPDFAvail_IsPageAvail(avail, index, &hints);
    pagix::pdfium::FPDF_PAGE page = api.FPDF_LoadPage(document, index);
    if (page == nullptr) continue;
    const int width = 200;
    const int height = static_cast<int>(width * api.FPDF_GetPageHeightF(page) / api.FPDF_GetPageWidthF(page));
    if (height > 0 && height < 4 * width) {
      std::vector<unsigned char> pixels(size_t(width) * height * 4);
      pagix::pdfium::FPDF_BITMAP bitmap =
          api.FPDFBitmap_CreateEx(width, height, pagix::pdfium::FPDFBitmap_BGRA, pixels.data(), width * 4);
      api.FPDFBitmap_FillRect(bitmap, 0, 0, width, height, 0xFFFFFFFF);
      api.FPDF_RenderPageBitmap(bitmap, page, 0, 0, width, height, 0, 0);
      api.FPDFBitmap_Destroy(bitmap);
      drawn[index] = std::to_string(fnv(pixels.data(), pixels.size()));
    }
    api.FPDF_ClosePage(page);
  }
  if (document != nullptr) api.FPDF_CloseDocument(document);
  if (avail != nullptr) api.FPDFAvail_Destroy(avail);
  return drawn;
}

// The viewer's picture of every page, without the characters that the engines alone are not
// asked for ("failed" for a page it does not draw, every page when it does not open).
std::vector<std::string> viewer_draws(const std::string& path) {
  std::unique_ptr<JobHandlers> handlers = make_engine_job_handlers();
  VectorSink sink;
  handlers->run_job(job::Open{path, std::nullopt, 1}, sink);
  std::vector<std::string> drawn(docs::SAMPLE_PAGE_COUNT, "failed");
  if (last_answer(sink).rfind("opened", 0) != 0) return drawn;
  for (int page = 0; page < docs::SAMPLE_PAGE_COUNT; ++page) {
    handlers->run_job(job::RenderPage{1, uint64_t(page) + 1, page, 300, 0}, sink);
    const std::string answer = last_answer(sink);
    if (answer.rfind("image ", 0) == 0) drawn[page] = answer.substr(0, answer.find(' ', answer.find(' ', 6) + 1));
  }
  return drawn;
}

int pages_alike(const std::vector<std::string>& drawn, const std::vector<std::string>& reference) {
  int alike = 0;
  for (size_t i = 0; i < drawn.size(); ++i) alike += drawn[i] == reference[i] && drawn[i] != "failed";
  return alike;
}

// Every entry of a linearized copy's first page section damaged in turn (its offset one byte on,
// or a flipped bit of a cross-reference stream's compressed data): the viewer draws as many
// pages as the undamaged copy draws them as the better of the engine's two loads does.
TEST_F(ReadGateEngine, AFirstPageSectionDamagedAnywhereDrawsAsTheBetterOfTheEnginesLoads) {
  const std::string streams = in_dir("linearized-streams.pdf");
  const std::string make = "qpdf --linearize --object-streams=generate '" + in_dir("sample.pdf") + "' '" + streams + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);
  const std::string mutant = in_dir("mutant.pdf");
  int mutants = 0;
  int linearized_load_better = 0;
  for (const std::string& source : {in_dir("linearized.pdf"), streams}) {
    SCOPED_TRACE(source);
    const std::string bytes = docs::read_file(source);
    const std::vector<std::string> viewer_reference = viewer_draws(source);
    const std::vector<std::string> plain_reference = engine_alone_draws(source, LoadKind::Plain);
    const std::vector<std::string> linearized_reference = engine_alone_draws(source, LoadKind::Linearized);
    ASSERT_EQ(pages_alike(viewer_reference, viewer_reference), docs::SAMPLE_PAGE_COUNT);
    ASSERT_EQ(pages_alike(linearized_reference, linearized_reference), docs::SAMPLE_PAGE_COUNT);
    std::vector<std::string> copies;
    const size_t main_xref = std::stoull(bytes.substr(bytes.find("/Prev ") + 6));
    if (const size_t table = bytes.find("xref\n"); table < main_xref) {
      // A table: each entry's offset one byte on.
      for (size_t at = bytes.find('\n', bytes.find('\n', table) + 1) + 1; at + 20 <= main_xref && bytes[at + 17] == 'n';
           at += 20) {
        char moved[11];
        std::snprintf(moved, sizeof moved, "%010llu", std::stoull(bytes.substr(at, 10)) + 1);
        copies.push_back(std::string(bytes).replace(at, 10, moved));
      }
    } else {
      // A cross-reference stream: each byte of its data, one bit and then another flipped.
      const size_t stream = bytes.find("stream\n", bytes.find("/Type /XRef")) + 7;
      for (size_t at = stream; at < bytes.find("endstream", stream); ++at) {
        for (unsigned char bit : {0x01, 0x80}) {
          std::string copy = bytes;
          copy[at] = static_cast<char>(copy[at] ^ bit);
          copies.push_back(copy);
        }
      }
    }
    ASSERT_GT(copies.size(), 10u);
    for (size_t i = 0; i < copies.size(); ++i) {
      SCOPED_TRACE(i);
      ASSERT_TRUE(docs::write_file(mutant, copies[i]));
      const int plain = pages_alike(engine_alone_draws(mutant, LoadKind::Plain), plain_reference);
      const int linearized = pages_alike(engine_alone_draws(mutant, LoadKind::Linearized), linearized_reference);
      EXPECT_GE(pages_alike(viewer_draws(mutant), viewer_reference), std::max(plain, linearized))
          << "the plain load draws " << plain << ", the linearized load " << linearized;
      linearized_load_better += linearized > plain;
      ++mutants;
    }
  }
  std::printf("%d damaged copies, %d where only the linearized load draws more\n", mutants, linearized_load_better);
  EXPECT_GT(linearized_load_better, 0);
}

// A linearized file that the plain load gives no document for, however it repairs it (its last
// trailer names no catalog): the linearized load opens it, every page, with no password or with an
// empty one.
TEST_F(ReadGateEngine, ALinearizedFileWithoutAPlainLoadOpensThroughTheLinearizedLoad) {
  for (bool encrypted : {false, true}) {
    SCOPED_TRACE(encrypted ? "encrypted" : "no password");
    const std::string whole = linearized_copy("whole", encrypted, {});
    const std::vector<std::string> reference = viewer_draws(whole);
    ASSERT_EQ(pages_alike(reference, reference), docs::SAMPLE_PAGE_COUNT);
    const std::string damaged = linearized_copy("no-catalog", encrypted, {.root = true});
    ASSERT_EQ(plain_load_page_count(damaged), -1) << "the plain load gives a document";
    ASSERT_EQ(pages_alike(engine_alone_draws(damaged, LoadKind::Linearized), engine_alone_draws(whole, LoadKind::Linearized)),
              docs::SAMPLE_PAGE_COUNT);
    EXPECT_EQ(pages_alike(viewer_draws(damaged), reference), docs::SAMPLE_PAGE_COUNT);
  }
}

// A linearized file whose main section cannot be found opens through the linearized load (the
// plain load gives no first page, or no document), and that load finds later pages only after
// the engine was granted the whole file, from when on it asks no questions for that load. Every
// page the better of the two loads gives is drawn; and a newer open or a close sent while the
// engine scans a large such file for a later page is answered at once: the scan's next read fails,
// and the stopped work does not scan the file again.
TEST_F(ReadGateEngine, AWholeFileQuestionLeavesTheDocumentStoppable) {
  struct Case {
    const char* name;
    FallbackDamage damage;
  };
  const Case cases[] = {
      {"no first page in the plain load", {.first_kid = true, .no_prev = true}},
      {"no document in the plain load", {.root = true, .no_prev = true}},
  };
  for (bool encrypted : {false, true}) {
    const std::string whole = linearized_copy("whole", encrypted, {});
    const std::vector<std::string> reference = viewer_draws(whole);
    ASSERT_EQ(pages_alike(reference, reference), docs::SAMPLE_PAGE_COUNT);
    const std::vector<std::string> plain_reference = engine_alone_draws(whole, LoadKind::Plain);
    const std::vector<std::string> linearized_reference = engine_alone_draws(whole, LoadKind::Linearized);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (encrypted ? ", encrypted" : ""));
      const std::string damaged = linearized_copy("damaged", encrypted, c.damage);
      const int plain = pages_alike(engine_alone_draws(damaged, LoadKind::Plain), plain_reference);
      const int linearized = pages_alike(engine_alone_draws(damaged, LoadKind::Linearized), linearized_reference);
      ASSERT_GT(linearized, plain);
      EXPECT_EQ(pages_alike(viewer_draws(damaged), reference), std::max(plain, linearized));
    }
  }
  ::setenv("PAGIX_PDFIUM_PATH", PAGIX_SOURCE_ROOT "/vendor/pdfium/linux-x64/lib", 1);
  constexpr uint64_t kHole = uint64_t{128} << 20;
  constexpr long kScanReads = kHole / 4096;  // the rebuild scans in pieces of 4 KiB
  for (const Case& c : cases) {
    FallbackDamage damage = c.damage;
    damage.hole = kHole;
    const std::string large = linearized_copy("large", false, damage);
    {
      // Once the section is rebuilt, the pages after it are found without another scan.
      SCOPED_TRACE(std::string(c.name) + ", a hole of 128 MiB, pages after the rebuild");
      std::unique_ptr<JobHandlers> handlers = make_engine_job_handlers();
      VectorSink sink;
      handlers->run_job(job::Open{large, std::nullopt, 1}, sink);
      ASSERT_EQ(last_answer(sink).rfind("opened 4 ", 0), 0u);
      long reads_before = g_reads;
      handlers->run_job(job::RenderPage{1, 1, 2, 300, 0}, sink);
      ASSERT_EQ(last_answer(sink).rfind("image 300x", 0), 0u);
      EXPECT_GT(g_reads - reads_before, kScanReads) << "no scan";
      reads_before = g_reads;
      for (int32_t page : {3, 1}) {
        handlers->run_job(job::RenderPage{1, 2, page, 300, 0}, sink);
        EXPECT_EQ(last_answer(sink).rfind("image 300x", 0), 0u);
      }
      EXPECT_LT(g_reads - reads_before, kScanReads / 10);
    }
    for (const MootingJob& send : mooting_jobs()) {
      SCOPED_TRACE(std::string(c.name) + ", a hole of 128 MiB, " + send.name);
      const SentDuringWork result = send_during_later_page(large, kScanReads / 8, PdfJob(send.job));
      EXPECT_EQ(result.stopped, "failed: " + kStoppedRender);
      EXPECT_EQ(result.answer.rfind(send.answer, 0), 0u) << result.answer;
      // A close reads nothing: what was read after it was sent is the rest of the stopped work,
      // which must not scan the file again.
      if (std::holds_alternative<job::CloseDocument>(send.job)) {
        EXPECT_LT(result.reads_after_send, kScanReads / 10);
      }
      const auto latency = result.latency;
      std::printf("%s, %s: answered %lld ms after it was sent\n", c.name, send.name,
                  static_cast<long long>(latency.count()));
      EXPECT_LT(latency, std::chrono::seconds(3));
    }
    ::unlink(large.c_str());
  }
}

// What the viewer gives of each page of a document: its picture ("failed" when it gives none),
// whether its size is answered, and whether a search finds the word every page holds there.
struct ViewerPages {
  std::string opened;
  std::vector<std::string> drawn;
  std::vector<bool> sized;
  std::vector<bool> found;
  // Every page drawn again after a fresh load for memory's sake.
  std::vector<std::string> drawn_afresh;
};

std::string picture(const std::string& answer) {
  if (answer.rfind("image ", 0) != 0) return "failed";
  return answer.substr(0, answer.find(' ', answer.find(' ', 6) + 1));
}

ViewerPages viewer_pages(const std::string& path) {
  std::unique_ptr<JobHandlers> handlers = make_engine_job_handlers(test_heap);
  VectorSink sink;
  ViewerPages pages;
  handlers->run_job(job::Open{path, std::nullopt, 1}, sink);
  pages.opened = last_answer(sink);
  pages.drawn.assign(docs::SAMPLE_PAGE_COUNT, "failed");
  pages.sized.assign(docs::SAMPLE_PAGE_COUNT, false);
  pages.found.assign(docs::SAMPLE_PAGE_COUNT, false);
  pages.drawn_afresh.assign(docs::SAMPLE_PAGE_COUNT, "failed");
  if (pages.opened.rfind("opened", 0) != 0) return pages;
  for (int page = 0; page < docs::SAMPLE_PAGE_COUNT; ++page) {
    handlers->run_job(job::PageSizes{{uint32_t(page)}, 1, uint64_t(page)}, sink);
    pages.sized[page] = last_answer(sink).rfind(" " + std::to_string(page) + ":", 0) == 0;
    handlers->run_job(job::RenderPage{1, uint64_t(page) + 1, page, 300, 0}, sink);
    pages.drawn[page] = picture(last_answer(sink));
  }
  handlers->run_job(job::Search{"Page", 1, 1}, sink);
  for (int step = 0; step < 2 * docs::SAMPLE_PAGE_COUNT && handlers->search_runnable(); ++step) handlers->search_step(sink);
  for (const WorkerEvent& event : sink.events) {
    if (const auto* hits = std::get_if<event::SearchHits>(&event)) {
      for (const SearchHit& hit : hits->hits) {
        if (hit.page < pages.found.size()) pages.found[hit.page] = true;
      }
    }
  }
  sink.events.clear();
  g_heap += ENGINE_GROWTH_BOUND;
  if (handlers->quiet() != Chore::FreshLoad) return pages;
  for (int page = docs::SAMPLE_PAGE_COUNT - 1; page >= 0; --page) {
    handlers->run_job(job::RenderPage{1, uint64_t(page) + 10, page, 300, 0}, sink);
    pages.drawn_afresh[page] = picture(last_answer(sink));
  }
  return pages;
}

// A damaged linearized file opens with every page that either of the engine's loads gives: a page
// the load in use cannot give comes from the other, and its size, picture and search hits all come
// from the load that gave it (the picture is the undamaged document's), after a fresh load too.
TEST_F(ReadGateEngine, ADamagedLinearizedFileGivesEveryPageThatEitherLoadGives) {
  struct Case {
    const char* name;
    FallbackDamage damage;
    bool loads_differ;  // each load gives a page that the other does not
  };
  const Case cases[] = {
      {"first kid, no /Prev", {.first_kid = true, .no_prev = true}, false},
      {"catalog missing, no /Prev", {.root = true, .no_prev = true}, false},
      {"first kid, main section's keyword spoilt", {.first_kid = true, .main_xref_word = true}, true},
      {"first kid, two pages in the linearization dictionary", {.first_kid = true, .linearized_page_count = 2}, true},
  };
  for (bool encrypted : {false, true}) {
    const std::string whole = linearized_copy("whole", encrypted, {});
    const ViewerPages reference = viewer_pages(whole);
    ASSERT_EQ(reference.opened.rfind("opened 4 ", 0), 0u) << reference.opened;
    ASSERT_EQ(pages_alike(reference.drawn, reference.drawn), docs::SAMPLE_PAGE_COUNT);
    ASSERT_EQ(reference.drawn_afresh, reference.drawn);
    const std::vector<std::string> plain_reference = engine_alone_draws(whole, LoadKind::Plain);
    const std::vector<std::string> linearized_reference = engine_alone_draws(whole, LoadKind::Linearized);
    for (const Case& c : cases) {
      const std::string name = std::string(c.name) + (encrypted ? ", encrypted" : "");
      SCOPED_TRACE(name);
      const std::string damaged = linearized_copy("either-load", encrypted, c.damage);
      const std::vector<std::string> plain = engine_alone_draws(damaged, LoadKind::Plain);
      const std::vector<std::string> linearized = engine_alone_draws(damaged, LoadKind::Linearized);
      const ViewerPages viewer = viewer_pages(damaged);
      EXPECT_EQ(viewer.opened.rfind("opened 4 ", 0), 0u) << viewer.opened;
      int only_plain = 0, only_linearized = 0, either = 0;
      for (int page = 0; page < docs::SAMPLE_PAGE_COUNT; ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        const bool by_plain = plain[page] != "failed" && plain[page] == plain_reference[page];
        const bool by_linearized = linearized[page] != "failed" && linearized[page] == linearized_reference[page];
        only_plain += by_plain && !by_linearized;
        only_linearized += by_linearized && !by_plain;
        if (!by_plain && !by_linearized) continue;
        ++either;
        EXPECT_EQ(viewer.drawn[page], reference.drawn[page]);
        EXPECT_TRUE(viewer.sized[page]);
        EXPECT_TRUE(viewer.found[page]);
        EXPECT_EQ(viewer.drawn_afresh[page], reference.drawn[page]);
      }
      EXPECT_EQ(c.loads_differ, only_plain > 0 && only_linearized > 0)
          << only_plain << " pages by the plain load alone, " << only_linearized << " by the linearized load alone";
      std::printf("%s: the viewer draws %d, the plain load alone %d, the linearized load alone %d, either %d\n",
                  name.c_str(), pages_alike(viewer.drawn, reference.drawn), pages_alike(plain, plain_reference),
                  pages_alike(linearized, linearized_reference), either);
    }
  }
}

// Streams back to back in a large file whose main section the engine rebuilds after it was
// granted the whole file: no read of the rebuild goes on from the one before it (each is a jump to
// a stream's end, a copy, or a refill after a copy). A newer open or a close sent during a later
// page's render is answered at once all the same: the stopped render reads nothing more of the
// file, and the stand-in bytes hold no object to jump on from.
TEST_F(ReadGateEngine, StreamsBackToBackAfterTheWholeFileQuestionStillStop) {
  ::setenv("PAGIX_PDFIUM_PATH", PAGIX_SOURCE_ROOT "/vendor/pdfium/linux-x64/lib", 1);
  constexpr uint64_t kStream = uint64_t{1} << 20;
  constexpr long kStreams = 256;
  const std::string path = linearized_copy(
      "back-to-back", false, {.first_kid = true, .no_prev = true, .hole = kStreams * (kStream + 64), .streams_of = kStream});
  for (const MootingJob& send : mooting_jobs()) {
    SCOPED_TRACE(send.name);
    // A few streams into the rebuild (each costs it a handful of reads).
    const SentDuringWork result = send_during_later_page(path, 40, PdfJob(send.job));
    EXPECT_EQ(result.stopped, "failed: " + kStoppedRender);
    EXPECT_EQ(result.answer.rfind(send.answer, 0), 0u) << result.answer;
    // At most the read under way when it was sent: stand-in bytes give every read after the stop.
    EXPECT_LE(result.reads_after_send, 1) << "the stopped rebuild read on through the streams";
    std::printf("%s: answered %lld ms after it was sent, %ld reads (%llu bytes) after it\n", send.name,
                static_cast<long long>(result.latency.count()), result.reads_after_send,
                static_cast<unsigned long long>(result.bytes_after_send));
    EXPECT_LT(result.latency, std::chrono::seconds(1));
  }
  ::unlink(path.c_str());
}

// A large file whose main section the engine rebuilds after it was granted the whole file, and in
// which a stream's /Length falls short of its data: the rebuild searches its data for `endstream`,
// a refill at a time, each beginning right after the end of a line that holds the keyword, or of a
// line a refill long. A newer open or a close sent during that search (in a later page's
// render) is answered at once, and the stopped search reads nothing more of the file.
TEST_F(ReadGateEngine, AStoppedSearchThroughLinesEndingWhereItsRefillsBeginEnds) {
  ::setenv("PAGIX_PDFIUM_PATH", PAGIX_SOURCE_ROOT "/vendor/pdfium/linux-x64/lib", 1);
  constexpr uint64_t kHole = uint64_t{4} << 20;
  const std::pair<const char*, std::string> kinds[] = {
      {"lines holding the keyword", "% stream 123456\n"},
      {"lines a refill long", "%" + std::string(510, 'x') + "\n"},
  };
  for (const auto& [kind, line] : kinds) {
    SCOPED_TRACE(kind);
    FallbackDamage damage{.first_kid = true, .no_prev = true, .hole = kHole, .stream_of_lines = line};
    // Laid once as it comes, to see where the search's refills begin; then a first line that
    // puts a line's end right before each of them.
    std::string path = linearized_copy("searched", false, damage);
    ReadLog reads;
    std::string answer;
    ASSERT_NO_FATAL_FAILURE(render_later_page(path, reads, answer));
    ASSERT_EQ(answer.rfind("image 300x", 0), 0u);
    const uint64_t data_at = [&path] {
      const std::string bytes = docs::read_file(path);
      return bytes.find("stream\n", bytes.find("1000 0 obj")) + 7;
    }();
    uint64_t refill = 0;
    long refills = 0;
    for (const auto& [offset, count] : reads) {
      if (count != PARSER_BUFFER_MAX || uint64_t(offset) <= data_at || uint64_t(offset) >= data_at + kHole) continue;
      if (refill == 0) refill = offset;
      ++refills;
    }
    ASSERT_GT(refills, long(kHole / PARSER_BUFFER_MAX / 2)) << "the rebuild does not search the stream";
    damage.lines_lead = (refill - data_at) % line.size();
    if (damage.lines_lead < 2) damage.lines_lead += line.size();
    path = linearized_copy("searched", false, damage);
    const std::string bytes = docs::read_file(path);
    ASSERT_EQ(bytes.compare(refill - line.size(), line.size(), line), 0) << "no line ends right before a refill";
    for (const MootingJob& send : mooting_jobs()) {
      SCOPED_TRACE(send.name);
      // Some way into the search, which takes a few hundred refills.
      const SentDuringWork result = send_during_later_page(path, refills / 4, PdfJob(send.job));
      EXPECT_EQ(result.stopped, "failed: " + kStoppedRender);
      EXPECT_EQ(result.answer.rfind(send.answer, 0), 0u) << result.answer;
      // At most the read under way when it was sent: stand-in bytes give every read after the stop.
      EXPECT_LE(result.reads_after_send, 1) << "the stopped search read on through the stream";
      std::printf("%s, %s: answered %lld ms after it was sent, %ld reads (%llu bytes) after it\n", kind, send.name,
                  static_cast<long long>(result.latency.count()), result.reads_after_send,
                  static_cast<unsigned long long>(result.bytes_after_send));
      EXPECT_LT(result.latency, std::chrono::seconds(1));
    }
    ::unlink(path.c_str());
  }
}

// The grant of the whole file belongs to the engine load it was given to. After a later page's
// render was granted it, a fresh load for memory's sake takes the document's place: that load
// was granted nothing, so its later pages are checked (and found) as the first load's were, and
// every page draws as before. A fresh load that is stopped leaves the document in place with its
// grant: the next page draws without another scan of the file.
TEST_F(ReadGateEngine, TheWholeFileGrantGoesWithTheLoadItWasGivenTo) {
  constexpr uint64_t kHole = uint64_t{64} << 20;
  constexpr long kScanReads = kHole / 4096;
  const std::string path = linearized_copy("grant-per-load", false, {.first_kid = true, .no_prev = true, .hole = kHole});
  const auto render = [](JobHandlers& h, VectorSink& sink, uint64_t serial, int32_t page) {
    h.run_job(job::RenderPage{1, serial, page, 300, 0}, sink);
    return last_answer(sink);
  };
  std::vector<std::string> reference;
  {
    std::unique_ptr<JobHandlers> handlers = make_engine_job_handlers();
    VectorSink sink;
    handlers->run_job(job::Open{path, std::nullopt, 1}, sink);
    ASSERT_EQ(last_answer(sink).rfind("opened 4 ", 0), 0u);
    for (int32_t page = 0; page < docs::SAMPLE_PAGE_COUNT; ++page) {
      reference.push_back(render(*handlers, sink, 1, page));
      ASSERT_EQ(reference.back().rfind("image 300x", 0), 0u) << page;
    }
  }
  for (bool fresh_load_stopped : {false, true}) {
    SCOPED_TRACE(fresh_load_stopped ? "the fresh load stopped" : "the fresh load in place");
    std::unique_ptr<JobHandlers> handlers = make_engine_job_handlers(test_heap);
    bool job_waits = false;
    handlers->watch_waiting_jobs([&job_waits] { return job_waits; });
    VectorSink sink;
    handlers->run_job(job::Open{path, std::nullopt, 1}, sink);
    ASSERT_EQ(last_answer(sink).rfind("opened 4 ", 0), 0u);
    // The rebuild, then enough jobs for the fresh load to be due.
    for (int32_t page : {2, 0, 2, 0}) EXPECT_EQ(render(*handlers, sink, 2, page), reference[page]);
    g_heap += ENGINE_GROWTH_BOUND;
    job_waits = fresh_load_stopped;
    EXPECT_EQ(handlers->quiet(), Chore::FreshLoad);
    job_waits = false;
    const long reads_before = g_reads;
    for (int32_t page : {3, 1, 2}) EXPECT_EQ(render(*handlers, sink, 3, page), reference[page]) << page;
    if (fresh_load_stopped) {
      EXPECT_LT(g_reads - reads_before, kScanReads / 10) << "the file scanned again";
    }
  }
  ::unlink(path.c_str());
}

// A read that fails inside a stream fails that job with the reason, and the next job runs.
TEST_F(ReadGateEngine, AFailedReadFailsItsJobAndTheNextJobRuns) {
  std::unique_ptr<JobHandlers> handlers = make_engine_job_handlers();
  VectorSink sink;
  const auto run = [&](PdfJob job) {
    handlers->run_job(std::move(job), sink);
    return last_answer(sink);
  };
  const std::string io_error = "입출력 오류가 발생했습니다.";
  g_reads_fail = true;
  const long reads_before = g_reads;
  EXPECT_EQ(run(job::Open{in_dir("sample.pdf"), std::nullopt, 1}), "failed: PDF를 열 수 없습니다: " + io_error);
  EXPECT_GT(g_reads, reads_before);
  g_reads_fail = false;
  ASSERT_EQ(run(job::Open{in_dir("sample.pdf"), std::nullopt, 2}).rfind("opened 4", 0), 0u);
  g_reads_fail = true;
  EXPECT_EQ(run(job::RenderPage{2, 1, 0, 300, 0}), "failed: " + std::string(MSG_RENDER_FAILED) + io_error);
  // The document is loaded afresh before the next job, which fails while the reads still do.
  EXPECT_EQ(run(job::PageSizes{{3}, 2, 1}), "failed: 페이지 크기를 읽을 수 없습니다: " + io_error);
  g_reads_fail = false;
  EXPECT_EQ(run(job::RenderPage{2, 2, 1, 300, 0}).rfind("image 300x", 0), 0u);
  EXPECT_EQ(run(job::PageSizes{{2}, 2, 2}), " 2:300x400");
}

// One read that fails as the engine copies a page's content stream: zeros stand in, and the
// job fails. The engine keeps the stream it parsed from those zeros, so the document is loaded
// afresh before the next job: that page then draws as after a fresh open, not blank.
TEST_F(ReadGateEngine, APageDrawsAgainAfterAReadFailedInItsStream) {
  const std::string path = in_dir("two-pages.pdf");
  const std::string bytes = docs::read_file(in_dir("long-space.pdf"));
  const std::string text = "BT /F1 24 Tf 72 700 Td (Second page) Tj ET";
  const size_t stream = bytes.find(text);
  ASSERT_NE(stream, std::string::npos);
  const auto render = [](JobHandlers& h, VectorSink& sink, uint64_t serial, int32_t page) {
    h.run_job(job::RenderPage{1, serial, page, 300, 0}, sink);
    return last_answer(sink);
  };
  for (const char* job : {"render", "thumbnail"}) {
    SCOPED_TRACE(job);
    std::unique_ptr<JobHandlers> fresh = make_engine_job_handlers();
    VectorSink sink;
    fresh->run_job(job::Open{in_dir("long-space.pdf"), std::nullopt, 1}, sink);
    const std::string reference = render(*fresh, sink, 1, 1);
    ASSERT_EQ(reference.rfind("image 300x", 0), 0u) << reference;

    std::unique_ptr<JobHandlers> handlers = make_engine_job_handlers();
    handlers->run_job(job::Open{in_dir("long-space.pdf"), std::nullopt, 1}, sink);
    ASSERT_EQ(last_answer(sink).rfind("opened 2", 0), 0u);
    // The copy reads the stream's length from its first byte; the spaces come after it.
    g_failed_once = 0;
    g_fail_once_count = text.size();
    g_fail_once_at = static_cast<off_t>(stream);
    if (std::string(job) == "render") {
      EXPECT_EQ(render(*handlers, sink, 1, 1), "failed: " + std::string(MSG_RENDER_FAILED) + "입출력 오류가 발생했습니다.");
    } else {
      handlers->run_job(job::Thumbnail{1, 1, 120}, sink);
      EXPECT_EQ(last_answer(sink), "failed: " + std::string(MSG_RENDER_FAILED) + "입출력 오류가 발생했습니다.");
    }
    g_fail_once_at = -1;
    ASSERT_EQ(g_failed_once, 1) << "the stream's copy was never read";
    EXPECT_EQ(render(*handlers, sink, 2, 1), reference);
    EXPECT_EQ(render(*handlers, sink, 3, 0).rfind("image 300x", 0), 0u);
  }
}

// A read fails as the engine copies the second page's content stream, and a fresh load for
// memory's sake runs before the next job but does not complete: a job arrives meanwhile and stops
// it, or its own reads fail. The mark that the document is stale outlives it: the next render
// loads the document afresh and draws the page as a fresh open does, not from the zeros that
// stood in. A protected document cannot be loaded afresh (no password is kept), so no fresh load
// runs for it at all: its row guards the other half, that a stale document which cannot be loaded
// afresh fails its next render with the reason and draws nothing from those zeros.
TEST_F(ReadGateEngine, TheStaleMarkOutlivesAFreshLoadThatDoesNotComplete) {
  const std::string text = "BT /F1 24 Tf 72 700 Td (Second page) Tj ET";
  const std::string protected_copy = in_dir("long-space-protected.pdf");
  ASSERT_TRUE(docs::write_encrypted_copy(in_dir("long-space.pdf"), protected_copy, "secret"));
  const auto render = [](JobHandlers& h, VectorSink& sink, uint64_t serial) {
    h.run_job(job::RenderPage{1, serial, 1, 300, 0}, sink);
    return last_answer(sink);
  };
  std::string reference;
  {
    std::unique_ptr<JobHandlers> fresh = make_engine_job_handlers();
    VectorSink sink;
    fresh->run_job(job::Open{in_dir("long-space.pdf"), std::nullopt, 1}, sink);
    reference = render(*fresh, sink, 1);
    ASSERT_EQ(reference.rfind("image 300x", 0), 0u) << reference;
    ASSERT_NE(reference.find("S@"), std::string::npos) << "the page's text";
  }
  const std::string failed = "failed: " + std::string(MSG_RENDER_FAILED);
  enum class Meanwhile { JobArrives, ReadsFail };
  struct Case {
    const char* name;
    bool protected_document;
    Meanwhile meanwhile;
    std::string next_render;
  };
  const Case cases[] = {
      {"a job arrives during the fresh load", false, Meanwhile::JobArrives, reference},
      {"the fresh load's reads fail", false, Meanwhile::ReadsFail, reference},
      {"a protected document: no fresh load, the next render fails", true, Meanwhile::JobArrives,
       failed + "암호로 보호된 문서는 다시 불러올 수 없습니다. 파일을 다시 여세요"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.protected_document ? protected_copy : in_dir("long-space.pdf");
    // Where the engine copies the page's stream: found by the length it asks for.
    const std::string bytes = docs::read_file(path);
    std::unique_ptr<JobHandlers> handlers = make_engine_job_handlers(test_heap);
    bool job_waits = false;
    handlers->watch_waiting_jobs([&job_waits] { return job_waits; });
    VectorSink sink;
    handlers->run_job(job::Open{path, c.protected_document ? std::optional<std::string>("secret") : std::nullopt, 1}, sink);
    ASSERT_EQ(last_answer(sink).rfind("opened 2", 0), 0u);
    for (uint64_t serial = 1; serial <= ENGINE_GROWTH_MIN_JOBS; ++serial) {
      handlers->run_job(job::RenderPage{1, serial, 0, 300, 0}, sink);
      ASSERT_EQ(last_answer(sink).rfind("image 300x", 0), 0u);
    }
    // The stream's own bytes: the copy reads exactly them, from where its data begins.
    const size_t data = c.protected_document ? bytes.find("stream", bytes.find("6 0 obj")) + 7 : bytes.find(text);
    ASSERT_NE(data, std::string::npos);
    const size_t length_at = bytes.rfind("/Length ", data) + 8;
    g_failed_once = 0;
    g_fail_once_count = std::stoul(bytes.substr(length_at));
    g_fail_once_at = static_cast<off_t>(data);
    EXPECT_EQ(render(*handlers, sink, 10), failed + "입출력 오류가 발생했습니다.");
    g_fail_once_at = -1;
    ASSERT_EQ(g_failed_once, 1) << "the stream's copy was never read";

    g_heap += ENGINE_GROWTH_BOUND;
    job_waits = c.meanwhile == Meanwhile::JobArrives;
    g_reads_fail = c.meanwhile == Meanwhile::ReadsFail;
    const Chore chore = handlers->quiet();
    job_waits = false;
    g_reads_fail = false;
    if (!c.protected_document) {
      EXPECT_EQ(chore, Chore::FreshLoad);
    }
    EXPECT_EQ(render(*handlers, sink, 11), c.next_render);
  }
}

// A file overwritten in place with another document: the engine, reading the new bytes at the
// old offsets, may fail or may "succeed" with a page that is not the document's. Every job
// answers with the change instead, whatever the engine said.
TEST_F(ReadGateEngine, EveryJobOnAFileChangedInPlaceAnswersTheChange) {
  const std::string path = in_dir("changed.pdf");
  struct Case {
    const char* name;
    PdfJob job;
    std::string replacement;
  };
  const std::string sample = docs::read_file(in_dir("sample.pdf"));
  // Shorter than where page 2 begins: the engine's reads of it come short.
  const std::string tiny = docs::build_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"});
  const Case cases[] = {
      {"render at another width", job::RenderPage{1, 2, 0, 200, 0}, sample},
      {"thumbnail", job::Thumbnail{1, 0, 120}, sample},
      {"page sizes", job::PageSizes{{0, 1}, 1, 1}, sample},
      {"search", job::Search{"page", 1, 1}, sample},
      {"render of a page past the new end", job::RenderPage{1, 2, 1, 300, 0}, tiny},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(docs::write_file(path, docs::read_file(in_dir("long-space.pdf"))));
    std::unique_ptr<JobHandlers> handlers = make_engine_job_handlers();
    VectorSink sink;
    handlers->run_job(job::Open{path, std::nullopt, 1}, sink);
    ASSERT_EQ(last_answer(sink).rfind("opened 2", 0), 0u);
    handlers->run_job(job::RenderPage{1, 1, 0, 300, 0}, sink);
    ASSERT_EQ(last_answer(sink).rfind("image 300x", 0), 0u);
    // In place: the same file, other bytes, another modification time.
    ASSERT_TRUE(docs::write_file(path, c.replacement));
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    const auto expect_change = [&] {
      ASSERT_FALSE(sink.events.empty());
      std::visit(
          [](const auto& e) {
            if constexpr (requires { e.cause; }) {
              EXPECT_EQ(e.cause, FailureCause::FileChanged);
              EXPECT_EQ(e.message, MSG_FILE_CHANGED);
            } else {
              ADD_FAILURE() << "answered " << answer_text(WorkerEvent(e));
            }
          },
          sink.events.back());
    };
    handlers->run_job(PdfJob(c.job), sink);
    while (handlers->search_runnable()) handlers->search_step(sink);
    expect_change();
    // The jobs after it (the user paging back) still tell the change, not some other refusal of
    // a fresh load: the first of them finds the file changed, the next ones no longer try.
    for (uint32_t width : {250u, 300u}) {
      SCOPED_TRACE(width);
      handlers->run_job(job::RenderPage{1, 3, 0, width, 0}, sink);
      expect_change();
    }
  }
}

// A newer open or a close sent while the engine repairs a large damaged file is answered once
// the gate has stopped the repair, on two files:
// - streams that take their lengths from objects further on and end without a line break before
//   `endstream`, padded with a hole of zeros: the repair scans the hole to its end once for each
//   of them, sixty scans of 200 MB, about 40 s here when nothing stops it (bench/ measures it).
//   The job is sent a few scans in, where every range the repair asks for was granted before in
//   another scan: a gate that grants whatever lies inside what it granted earlier answers only
//   when the repair ends.
// - the sample with a hole of 256 MiB inserted into its first stream: the engine looks for the
//   stream's end through the hole in refills of 512 bytes, and then again over the same bytes.
//   The job is sent in that second pass, where each range asked was granted exactly so in the
//   first: a gate that grants a range asked again as granted answers only when the pass ends.
// Answered here in milliseconds.
TEST_F(ReadGateEngine, ANewerOpenOrACloseStopsALongRepair) {
  constexpr int kStreams = 60;
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
  };
  std::string contents;
  for (int i = 0; i < kStreams; ++i) contents += std::to_string(4 + i) + " 0 R ";
  objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents [" + contents + "] >>");
  std::vector<std::string> lengths;
  for (int i = 0; i < kStreams; ++i) {
    const std::string draw = "0 0 1 rg " + std::to_string(10 * i) + " 10 5 5 re f";
    objects.push_back("<< /Length " + std::to_string(4 + kStreams + i) + " 0 R >>\nstream\n" + draw + "endstream");
    lengths.push_back(std::to_string(draw.size()));
  }
  objects.insert(objects.end(), lengths.begin(), lengths.end());
  const std::string padded = in_dir("padded.pdf");
  ASSERT_TRUE(docs::write_file(padded, docs::build_pdf(objects)));
  ASSERT_EQ(::truncate(padded.c_str(), 200 << 20), 0);  // a sparse hole after the document

  constexpr uint64_t kHole = uint64_t{128} << 20;
  const std::string holed = in_dir("hole-in-a-stream.pdf");
  {
    const std::string sample = docs::read_file(in_dir("sample.pdf"));
    const size_t data = sample.find('\n', sample.find("stream")) + 1 + 20;
    const int fd = ::open(holed.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, sample.data(), data, 0), static_cast<ssize_t>(data));
    ASSERT_EQ(::pwrite(fd, sample.data() + data, sample.size() - data, static_cast<off_t>(data + kHole)),
              static_cast<ssize_t>(sample.size() - data));
    ::close(fd);
  }
  ::setenv("PAGIX_PDFIUM_PATH", PAGIX_SOURCE_ROOT "/vendor/pdfium/linux-x64/lib", 1);
  struct File {
    const char* name;
    std::string path;
    long pass_reads;       // reads of one pass over the damage
    long reads_before_job; // how far in the job is sent
  };
  constexpr long kScanReads = (200 << 20) / 4096;  // the repair scans in pieces of 4 KiB
  constexpr long kRefills = kHole / 512;            // the search for a stream's end reads 512 bytes at a time
  const File files[] = {
      {"a repair scanning a padded file", padded, kScanReads, 3 * kScanReads},
      {"the second search through a stream's hole", holed, kRefills, kRefills + kRefills / 4},
  };
  for (const File& f : files) {
    for (const MootingJob& c : mooting_jobs()) {
      SCOPED_TRACE(std::string(f.name) + ", " + c.name);
      EventChannel channel = make_event_channel();
      PdfClient client = start_pdf_worker(std::move(channel.sender));
      ASSERT_FALSE(client.start_error().has_value());
      const long reads_before = g_reads;
      ASSERT_TRUE(client.try_send(job::Open{f.path, std::nullopt, 1}).sent());
      const SentDuringWork result =
          send_during_work(client, channel, f.path, reads_before, f.reads_before_job, PdfJob(c.job));
      EXPECT_EQ(result.stopped, kDamaged);
      // Whatever the machine's speed: the repair was stopped within a tenth of a pass of the
      // job's arrival.
      EXPECT_LT(result.reads_after_send, f.pass_reads / 10);
      EXPECT_EQ(result.answer.rfind(c.answer, 0), 0u) << result.answer;
      const auto latency = result.latency;
      std::printf("%s, %s: answered %lld ms after it was sent\n", f.name, c.name, static_cast<long long>(latency.count()));
      EXPECT_LT(latency, std::chrono::seconds(5));
    }
  }
}

// One object of 2 GiB or more makes the engine abort as it copies it; anything over 1 GiB is
// refused. A length past 2 GiB the engine reads as negative, and it then looks for the stream's
// end through all of it, 512 bytes at a time, on every job that needs the page: the gate looks
// ahead and refuses that too, at once. The page that needs it fails with its page's text, its
// size and the other page's are answered, the other page draws, and a search reads the text of
// both. The look ahead skips the hole, as the file system tells where it is. A damaged copy, which
// the engine must repair, cannot be opened: it says why.
TEST_F(ReadGateEngine, AnObjectTooLargeForTheEngineFailsItsPageAlone) {
  struct Case {
    const char* name;
    uint64_t rows;  // of 1024 bytes
  };
  const Case cases[] = {
      {"just over 1 GiB", (uint64_t{1} << 20) + 3},
      {"2.19 GB, a length the engine reads as negative", 2'138'672},
      {"2.2 GB, past the engine's own limit of 2 GiB", 2'150'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = in_dir("huge-image.pdf");
    ASSERT_TRUE(docs::write_pdf_with_hole_image(path, c.rows));
    std::unique_ptr<JobHandlers> handlers = make_engine_job_handlers();
    VectorSink sink;
    const auto run = [&](PdfJob job) { return run_meeting_the_object(*handlers, sink, std::move(job)); };
    g_blocks = 0;
    ASSERT_EQ(run(job::Open{path, std::nullopt, 1}), "opened 2 612x792");
    const std::string too_large = "1 GiB가 넘는 개체가 있어 읽을 수 없습니다";
    EXPECT_EQ(run(job::PageSizes{{0, 1}, 1, 1}), " 0:612x792 1:612x792");
    EXPECT_EQ(run(job::RenderPage{1, 1, 0, 200, 0}), "failed: " + std::string(MSG_RENDER_FAILED) + too_large);
    EXPECT_EQ(run(job::RenderPage{1, 2, 1, 200, 0}).rfind("image 200x259", 0), 0u);
    EXPECT_EQ(run(job::PageSizes{{1, 0}, 1, 2}), " 1:612x792 0:612x792");
    handlers->run_job(job::Search{"page", 1, 1}, sink);
    while (handlers->search_runnable()) handlers->search_step(sink);
    ASSERT_EQ(sink.events.size(), 2u);
    EXPECT_EQ(answer_text(sink.events.front()).rfind("hits 0 1:", 0), 0u) << answer_text(sink.events.front());
    EXPECT_EQ(last_answer(sink), "hits 1");
    // The file system tells where the hole is: the look ahead reads none of it.
    EXPECT_EQ(g_blocks, 0);

    // No cross-reference to be found: the repair meets the object and cannot go on.
    if (c.rows < 2'000'000) {
      const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      struct stat info {};
      ASSERT_EQ(::fstat(fd, &info), 0);
      const auto overwrite = [fd](off_t from, size_t span, const std::string& word, const std::string& with) {
        std::string bytes(span, '\0');
        ASSERT_EQ(::pread(fd, bytes.data(), span, from), static_cast<ssize_t>(span));
        const size_t at = bytes.find(word);
        ASSERT_NE(at, std::string::npos) << word;
        ASSERT_EQ(::pwrite(fd, with.data(), with.size(), from + static_cast<off_t>(at)), static_cast<ssize_t>(with.size()));
      };
      overwrite(0, 4096, "xref\n0 9", "xxxx");
      overwrite(info.st_size - 64, 64, "startxref", "startxxxx");
      ::close(fd);
      handlers->run_job(job::Open{path, std::nullopt, 2}, sink);
      EXPECT_EQ(last_answer(sink), "failed: " + std::string(MSG_CANNOT_OPEN) + too_large);
    }
    ::unlink(path.c_str());
  }
}

// The look ahead meets something at its first block or at a later one: its own read fails once,
// or a newer job comes. A failed read fails the job as any failed read does, at once; a newer job
// stops it, and the look ahead reads no block more. Neither keeps an answer: the next open looks
// again, and the object is refused for its size. The engine never reads on through the object
// itself, whatever the job.
TEST_F(ReadGateEngine, ALookAheadThatMeetsAFailedReadOrANewerJobKeepsNoAnswer) {
  const std::string path = in_dir("huge-written.pdf");
  // 2.19 GB of image, a length the engine reads as negative; its first 16 MiB on the disk, where
  // the look ahead reads.
  ASSERT_TRUE(docs::write_pdf_with_hole_image(path, 2'138'672, 16 * 1024));
  const std::string too_large = "1 GiB가 넘는 개체가 있어 읽을 수 없습니다";
  struct Case {
    const char* name;
    long block;
    bool job_comes;  // else the block's read fails
    std::string open_answer;
  };
  const std::string io_failure = "failed: " + std::string(MSG_CANNOT_OPEN) + "입출력 오류가 발생했습니다.";
  const Case cases[] = {
      {"the first read fails", 1, false, io_failure},
      {"a later read fails", 3, false, io_failure},
      {"a newer job comes", 3, true, kDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<JobHandlers> handlers = make_engine_job_handlers();
    handlers->watch_superseding_jobs([&] { return c.job_comes && g_blocks >= c.block; });
    VectorSink sink;
    const auto run = [&](PdfJob job) { return run_meeting_the_object(*handlers, sink, std::move(job)); };
    g_blocks = 0;
    g_fail_block = c.job_comes ? 0 : c.block;
    EXPECT_EQ(run(job::Open{path, std::nullopt, 1}), c.open_answer);
    EXPECT_EQ(g_fail_block, 0) << "the look ahead never read that far";
    if (c.job_comes) {
      EXPECT_EQ(g_blocks, c.block) << "the look ahead read on after the job came";
    }
    g_fail_block = 0;
    g_blocks = -1'000'000;  // the job has gone
    ASSERT_EQ(run(job::Open{path, std::nullopt, 2}), "opened 2 612x792");
    EXPECT_GT(g_blocks, -1'000'000) << "the open did not look again";
    for (uint64_t serial : {1, 2}) {
      EXPECT_EQ(run(job::RenderPage{2, serial, 0, 200, 0}), "failed: " + std::string(MSG_RENDER_FAILED) + too_large);
    }
    EXPECT_EQ(run(job::PageSizes{{0, 1}, 2, 1}), " 0:612x792 1:612x792");
  }
  ::unlink(path.c_str());
}

// Next door: a large stream whose length the engine cannot take (negative). It looks for the
// stream's end from its start, past the point where the gate looks ahead, and finds it within the
// bound: the page draws as with the right length. A long comment of zeros after the image keeps
// the file's end beyond the bound, so that only the word found ends the look ahead. The image's
// last MiB is written out after a hole, and in one copy it begins on a block of the file system
// such that the look ahead's first read there ends four bytes into `endstream` (the engine reads
// on until it has seen both words, `endobj` in the next block): the word cut by the block's end
// is found all the same.
TEST_F(ReadGateEngine, ALargeStreamWithALengthTheEngineCannotTakeStillDraws) {
  constexpr uint64_t kRows = 64 * 1024;  // 64 MiB of image
  constexpr uint64_t kComment = uint64_t{1100} << 20;
  constexpr uint64_t kWritten = kLookAheadBlock - 5;  // the image's bytes on the disk, up to its end
  const std::string image = in_dir("large-image.pdf");
  ASSERT_TRUE(docs::write_pdf_with_hole_image(image, kRows));
  const std::string length = "/Length " + std::to_string(kRows * 1024);
  std::string unknown = "/Length -1";
  unknown.resize(length.size(), ' ');
  const std::string head = docs::read_file(image).substr(0, 4096);
  const size_t data = head.find("stream\n", head.find("/Subtype /Image")) + 7;
  ASSERT_NE(head.find(length), std::string::npos);
  std::string tail(64, '\0');
  {
    const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const ssize_t got = ::pread(fd, tail.data(), tail.size(), static_cast<off_t>(data + kRows * 1024));
    ::close(fd);
    ASSERT_GT(got, 0);
    tail.resize(static_cast<size_t>(got));
  }
  const size_t startxref = tail.find("startxref");
  ASSERT_NE(startxref, std::string::npos);
  struct Copy {
    const char* name;
    std::string length_entry;
    bool cut;
    bool object_ends = true;  // `endobj` follows the stream
  };
  const Copy copies[] = {
      {"the right length", length, false},
      {"a length the engine cannot take", unknown, false},
      {"that, and the word cut by the look ahead's block", unknown, true},
      {"that, and no `endobj`", unknown, false, false},
  };
  const std::string grey(kWritten, '\x80');
  std::vector<std::string> paths;
  std::vector<std::string> drawn;
  for (const Copy& c : copies) {
    SCOPED_TRACE(c.name);
    const std::string path = in_dir("large-image-" + std::to_string(paths.size()) + ".pdf");
    paths.push_back(path);
    std::string start = head.substr(0, data);
    start.replace(start.find(length), length.size(), c.length_entry);
    if (c.cut) start.insert(start.rfind(">>"), (4096 - (start.size() + kRows * 1024 - kWritten) % 4096) % 4096, ' ');
    const uint64_t image_end = start.size() + kRows * 1024;
    std::string end_of_image = tail.substr(0, startxref) + "%";
    if (!c.object_ends) end_of_image.replace(end_of_image.find("endobj"), 6, "      ");
    const std::string end = "\n" + tail.substr(startxref);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    for (const auto& [bytes, at] : {std::pair{start, uint64_t{0}}, std::pair{grey, image_end - kWritten},
                                    std::pair{end_of_image, image_end}, std::pair{end, image_end + end_of_image.size() + kComment}}) {
      ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)), static_cast<ssize_t>(bytes.size()));
    }
    ::close(fd);
    std::unique_ptr<JobHandlers> handlers = make_engine_job_handlers();
    VectorSink sink;
    g_blocks = 0;
    g_last_block_end = 0;
    const long reads_before = g_reads;
    handlers->run_job(job::Open{path, std::nullopt, 1}, sink);
    ASSERT_EQ(last_answer(sink), "opened 2 612x792");
    handlers->run_job(job::RenderPage{1, 1, 0, 200, 0}, sink);
    drawn.push_back(last_answer(sink));
    if (!c.object_ends) {
      // Without its `endobj` the engine reads on to the file's end, 1.1 GB away: the object is
      // refused at once, as it would be once the reading got past 1 GiB.
      EXPECT_EQ(drawn.back(), "failed: " + std::string(MSG_RENDER_FAILED) + "1 GiB가 넘는 개체가 있어 읽을 수 없습니다");
      EXPECT_LT(g_reads - reads_before, 2 * kReadsPerJob);
      drawn.pop_back();
    }
    if (c.cut) {
      ASSERT_GT(g_blocks, 0) << "the look ahead never read a block";
      ASSERT_EQ(g_last_block_end, static_cast<off_t>(image_end + 5)) << "the block does not end in the word";
    }
  }
  EXPECT_EQ(drawn[0].rfind("image 200x", 0), 0u) << drawn[0];
  EXPECT_EQ(drawn[1], drawn[0]);
  EXPECT_EQ(drawn[2], drawn[0]);
  // Without the image the page is white: the copies must differ from it.
  const std::string blank = in_dir("blank.pdf");
  ASSERT_TRUE(docs::write_file(blank, docs::build_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                                       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"})));
  std::unique_ptr<JobHandlers> handlers = make_engine_job_handlers();
  VectorSink sink;
  handlers->run_job(job::Open{blank, std::nullopt, 1}, sink);
  handlers->run_job(job::RenderPage{1, 1, 0, 200, 0}, sink);
  EXPECT_NE(last_answer(sink), drawn[0]);
  paths.push_back(image);
  for (const std::string& path : paths) ::unlink(path.c_str());
}

// A page's stream that lacks `endstream` and runs into a hole up to the file's end: the file
// system tells that no byte follows, and the look ahead refuses the object at once, reading no
// block of the hole. A file that ends in a hole has no cross-reference at its end, and the repair
// that scans 1 GiB of it takes tens of seconds; so the document is opened while the end is still
// written, and the end is then given back to the file system as a hole (the modification time
// kept, so that the viewer still takes it for the file it opened).
TEST_F(ReadGateEngine, AStreamRunningIntoAHoleToTheFilesEndIsRefusedUnread) {
  const std::string text = "BT /F1 24 Tf 72 700 Td (Second page) Tj ET";
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 6 0 R >> >> ";
  const std::string objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n",
      "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>\nendobj\n",
      page + "/Contents 4 0 R >>\nendobj\n",
      "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream\nendobj\n",
      page + "/Contents 7 0 R >>\nendobj\n",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n",
      "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\n",  // the last: no end
  };
  std::string head = "%PDF-1.7\n";
  std::string table = "xref\n0 8\n0000000000 65535 f \n";
  for (size_t i = 0; i < std::size(objects); ++i) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", head.size());
    table += entry;
    head += std::to_string(i + 1) + " 0 obj\n" + objects[i];
  }
  // The look ahead goes 1 GiB from where the engine began to read on; the file ends past that,
  // on a block's end, so that no block of the file system keeps a written part.
  const auto tail_at = [&table](uint64_t at) {
    return table + "trailer\n<< /Size 8 /Root 1 0 R >>\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
  };
  const uint64_t end = READ_RANGE_MAX + (uint64_t{32} << 20);
  const uint64_t table_at = end - tail_at(end).size();
  const std::string tail = tail_at(table_at);
  const std::string path = in_dir("hole-to-the-end.pdf");
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
  ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(table_at)), static_cast<ssize_t>(tail.size()));

  std::unique_ptr<JobHandlers> handlers = make_engine_job_handlers();
  VectorSink sink;
  handlers->run_job(job::Open{path, std::nullopt, 1}, sink);
  ASSERT_EQ(last_answer(sink), "opened 2 612x792");
  struct stat written {};
  ASSERT_EQ(::fstat(fd, &written), 0);
  ASSERT_EQ(::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(head.size()),
                        written.st_size - static_cast<off_t>(head.size())),
            0);
  ASSERT_LT(::lseek(fd, static_cast<off_t>(head.size() + 4096), SEEK_DATA), 0) << "the end is not a hole";
  ASSERT_EQ(errno, ENXIO);
  const struct timespec times[2] = {{0, UTIME_OMIT}, written.st_mtim};
  ASSERT_EQ(::futimens(fd, times), 0);
  ::close(fd);

  g_blocks = 0;
  const long reads_before = g_reads;
  handlers->run_job(job::RenderPage{1, 1, 1, 200, 0}, sink);
  EXPECT_EQ(last_answer(sink), "failed: " + std::string(MSG_RENDER_FAILED) + "1 GiB가 넘는 개체가 있어 읽을 수 없습니다");
  EXPECT_EQ(g_blocks, 0) << "the look ahead read the hole";
  EXPECT_LT(g_reads - reads_before, kReadsPerJob);
  handlers->run_job(job::RenderPage{1, 2, 0, 200, 0}, sink);
  EXPECT_EQ(last_answer(sink).rfind("image 200x", 0), 0u);
  ::unlink(path.c_str());
}

// A later page of a million operators that each name the page's one resource, an object near the
// file's end whose first read comes right after the page's content stream was read. The engine
// keeps no object it failed to parse, so when the work is stopped before that read, it parses the
// object again at every operator, each time from what stands in for the file: zeros would be white
// space to parse through, up to the file's end or the refusal of a run of refills past 4 KiB, at
// every operator. A newer open sent through the worker thread as each read of that render after its
// first begins (the render stopped at the read after it, the last such stop at the resource's first
// read) is answered within a second of the send all the same (or six times the render alone, on a
// machine slow enough for that to be longer); the render alone takes a fifth of it.
TEST_F(ReadGateEngine, ANewerOpenIntoAPageOfAMillionOperatorsNamingAnObjectReadAfterTheStopIsAnsweredAtOnce) {
  ::setenv("PAGIX_PDFIUM_PATH", PAGIX_SOURCE_ROOT "/vendor/pdfium/linux-x64/lib", 1);
#if defined(PAGIX_SANITIZE)
  // Through the sanitizers' allocator the engine takes some hundred times as long over a million
  // operators (the render alone 16-47 s, measured): there the page holds a fifth of them, and the
  // newer open is sent at every fourth read up to the content stream's last, at each after it.
  constexpr bool kSanitized = true;
#else
  constexpr bool kSanitized = false;
#endif
  constexpr int kOperators = kSanitized ? 200'000 : 1'000'000;
  struct Row {
    std::string operation;  // one line of the page, naming the resource
    docs::HeavyPage page;
  };
  const Row rows[] = {
      // A PostScript XObject, which the engine finds and skips: the page draws as quickly as the others.
      {"/X0 Do\n",
       {.category = "XObject", .resource = "X0", .object = "<< /Type /XObject /Subtype /PS /Length 0 >>\nstream\n\nendstream",
        .before_end = 600}},
      {"/G0 gs\n", {.category = "ExtGState", .resource = "G0", .object = "<< /Type /ExtGState /LW 2 >>", .before_end = 4096}},
      {"/F0 1 Tf\n",
       {.category = "Font", .resource = "F0", .object = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        .before_end = 20480}},
      {"/C0 cs\n",
       {.category = "ColorSpace", .resource = "C0", .object = "[/CalRGB << /WhitePoint [0.9505 1 1.089] >>]",
        .before_end = 12000}},
  };
  for (const Row& row : rows) {
    const std::string name = row.operation.substr(0, row.operation.size() - 1);
    SCOPED_TRACE(name + ", the object " + std::to_string(row.page.before_end) + " bytes before the end");
    docs::HeavyPage page = row.page;
    page.contents.reserve(kOperators * row.operation.size());
    for (int i = 0; i < kOperators; ++i) page.contents += row.operation;
    const std::optional<docs::HeavyPageCopy> copy = docs::write_heavy_page_copy(g_dir.string(), "heavy-page", page);
    ASSERT_TRUE(copy);
    ReadLog reads;
    std::string reference;
    std::chrono::milliseconds alone{0};
    ASSERT_NO_FATAL_FAILURE(render_later_page(copy->path, reads, reference, &alone));
    ASSERT_EQ(reference.rfind("image 300x400 ", 0), 0u) << reference;
    // The resource's first read of its own comes right after the content stream's last read.
    size_t contents_read = reads.size();
    for (size_t i = 0; i < reads.size(); ++i) {
      const uint64_t offset = reads[i].first;
      if (copy->contents_at <= offset && offset < copy->contents_end) contents_read = i;
    }
    ASSERT_LT(contents_read + 1, reads.size()) << "the content stream is not read";
    ASSERT_EQ(uint64_t(reads[contents_read + 1].first), copy->resource_at) << "the resource is not read after it";
    std::chrono::milliseconds worst{0};
    long worst_at = 0;
    int stopped = 0;
    // A loaded machine slows the render and the stopped work alike: a second, or six times the
    // render alone when that is longer (measured on a quiet machine: the worst answer 1.3 to 3.5
    // times the render alone, with zeros standing in 12 to 110 times).
    const std::chrono::milliseconds bound = std::max<std::chrono::milliseconds>(std::chrono::seconds(1), 6 * alone);
    for (long k = 1; k < long(reads.size()); k += kSanitized && k + 4 <= long(contents_read) ? 4 : 1) {
      SCOPED_TRACE("sent at the render's read " + std::to_string(k));
      const SentDuringWork result =
          send_during_later_page(copy->path, k, job::Open{in_dir("sample.pdf"), std::nullopt, 2});
      // A send that comes after the render's last read finds it unstopped.
      if (result.stopped != reference) {
        EXPECT_EQ(result.stopped, "failed: " + kStoppedRender);
      }
      stopped += result.stopped != reference;
      EXPECT_EQ(result.answer.rfind("opened 4 ", 0), 0u) << result.answer;
      EXPECT_LT(result.latency, bound);
      if (result.latency >= worst) {
        worst = result.latency;
        worst_at = k;
      }
    }
    std::printf("%s, the object %llu bytes before the end: the render alone %lld ms, %zu reads; a newer open sent at"
                " each answered within %lld ms (the worst at read %ld; the resource's first read is read %zu), %d of"
                " the renders stopped\n",
                name.c_str(), static_cast<unsigned long long>(row.page.before_end),
                static_cast<long long>(alone.count()), reads.size(), static_cast<long long>(worst.count()), worst_at,
                contents_read + 2, stopped);
    ::unlink(copy->path.c_str());
  }
}

}  // namespace

PAGIX_ENGINE_TEST_MAIN()
