// Damaged files and a long repair. Not a test: run it by hand.
//
//   damaged_open FILE.pdf [ROUNDS=5] [PADDED_MB=200] [HOLE_MB=256] [KEYWORD_LINES_MB=64]
//
// 1. Writes damaged copies of FILE (a comment line after the header, startxref moved by 7
//    bytes or set far past the end, LF turned into CR LF, 100 KB of zeros or 64 KiB of noise
//    appended, the last 7 bytes cut) and times opening each: through the viewer's open (the
//    data-availability gate) and through the engine alone (FPDF_LoadCustomDocument on the same
//    file), with the bytes each read as a multiple of the file's size.
// 2. Linearizes FILE with qpdf and damages the copy where only the part past the first page
//    is described (the main cross-reference's place, keyword or offsets; the page count of the
//    linearization dictionary), or the first page's own entry, each at the same length; times
//    opening each and loading every page, through the viewer and through the engine alone, with
//    the pages each loads.
// 3. Pads a copy of FILE with a sparse hole to PADDED_MB and, through the real worker thread,
//    sends a newer open and then a close while the engine repairs it: prints how long each took
//    to be answered, beside the time the repair takes when nothing stops it.
// 4. Inserts a sparse hole of HOLE_MB MiB into FILE's first stream, 200 bytes past where its data
//    begins, times the open of that freshly written copy when nothing stops it, and how soon a
//    newer open is answered when it is sent at a quarter, a half and three quarters of that time
//    (the engine searches through the hole more than once).
// 5. Writes a valid 2-page file whose first page holds a 2.19 GB image in a sparse hole (a length
//    the engine reads as negative) and times the first open of that freshly written copy, the
//    page sizes of the spread, each page's render, and a second open.
// 6. The same file with the image's first 16 MiB written out, where the gate looks ahead: times
//    the open when the look ahead's first read of the file fails once (the block reader's read is
//    made to fail here), then a second open, two renders of that page and the page sizes.
// 7. Writes a linearized 4-page copy whose first page's trailer leads to no main section, with a
//    sparse hole of HOLE_MB MiB: the engine finds a later page only after asking for the whole
//    file and scanning it. Times that page's render when nothing stops it, then another later
//    page's, and how soon a newer open is answered when it is sent at a quarter, a half and three
//    quarters of the first render.
// 8. The same copy with the hole filled with streams of 1 MiB back to back (their data sparse),
//    which the rebuild copies one after the other: the same render and the same newer opens.
// 9. The same copy with the hole filled with one stream whose /Length falls short of its data,
//    lines of 16 bytes that hold the word `stream`, laid so that each refill of the rebuild's
//    search for `endstream` begins right after one (the gate looks at no bytes: after a stop, the
//    search's steps are refused once they pass 4 KiB, wherever its lines end): the same render and
//    the same newer opens.
// 10. A 4-page copy as in 7 without the hole, whose third page's stream keyword line runs on 40 KB,
//    read as from a slow medium (the reads of that file made to wait, 0.5 MB/s): that page's render,
//    and how soon a newer open sent into it is answered.
// 11. 4-page copies as in 7 (the hole only as long as the objects laid in it need), whose third page
//    holds a million operators each naming the page's one resource (`/X0 Do` of a PostScript
//    XObject, which the engine skips, `/G0 gs`, `/F0 1 Tf`, `/C0 cs`), an object 600 bytes, 4 KB and
//    20 KB before the file's end whose first read comes right after the page's content stream was
//    read (the engine keeps no object it failed to parse, and parses it again at every operator),
//    and one whose 20 MB content stream (text rows of the other pages', not compressed) is copied
//    after the stop: times that page's render when nothing stops it (the median of 3, each on a
//    fresh load), and, through the real worker thread, a newer open sent as each read of that
//    render begins (counted by the block reader; when it makes more than 64 reads, at 32 spread over
//    all but its last 32 and at each of those): the worst and the median time from the send to the
//    answer, the read the worst was sent at, and how many of the renders answered as stopped.
// From 7 to 10, each newer open prints the reads and bytes of the file made after it was sent, until
// the work it was sent into answered.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "pdf/channel.h"
#include "pdf/document.h"
#include "pdf/engine.h"
#include "pdf/engine_locate.h"
#include "pdf/job_handlers.h"
#include "pdf/pdf_client.h"
#include "test_documents.h"

namespace fs = std::filesystem;
using namespace pagix::pdf;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_all(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::pair<std::string, std::string>> damaged_copies(const std::string& d) {
  std::vector<std::pair<std::string, std::string>> out;
  const size_t at = d.rfind("startxref");
  if (at != std::string::npos) {
    const size_t number = d.find_first_of("0123456789", at);
    const size_t end = d.find_first_not_of("0123456789", number);
    if (number != std::string::npos && end != std::string::npos) {
      const uint64_t value = std::stoull(d.substr(number, end - number));
      out.push_back({"startxref + 7", d.substr(0, number) + std::to_string(value + 7) + d.substr(end)});
      out.push_back({"startxref 999999999999", d.substr(0, number) + "999999999999" + d.substr(end)});
    }
  }
  const size_t line = d.find('\n') + 1;
  out.push_back({"comment after the header", d.substr(0, line) + "%a comment line\n" + d.substr(line)});
  std::string crlf;
  for (char c : d) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  out.push_back({"LF turned into CR LF", crlf});
  out.push_back({"100 KB of zeros appended", d + std::string(100 * 1024, '\0')});
  std::string noise(64 * 1024, '\0');
  std::mt19937 random(7);
  for (char& c : noise) c = static_cast<char>(random());
  out.push_back({"64 KiB of noise appended", d + noise});
  out.push_back({"last 7 bytes cut", d.substr(0, d.size() - 7)});
  return out;
}

// The engine alone: the same file through FPDF_LoadCustomDocument, every block counted.
struct Plain {
  using Load = pagix::pdfium::FPDF_DOCUMENT (*)(pagix::pdfium::FPDF_FILEACCESS*, const char*);
  Load load = nullptr;
  int fd = -1;
  uint64_t read = 0;
  static int block(void* param, unsigned long position, unsigned char* buffer, unsigned long size) {
    auto* self = static_cast<Plain*>(param);
    self->read += size;
    return ::pread(self->fd, buffer, size, static_cast<off_t>(position)) == static_cast<ssize_t>(size) ? 1 : 0;
  }
  int pages_loaded = 0;
  // Milliseconds and the page count (0 when refused); with `every_page`, each page is loaded
  // too and the pages that load are counted in pages_loaded.
  std::pair<double, int> open(const std::string& path, bool every_page = false) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    ::fstat(fd, &info);
    pagix::pdfium::FPDF_FILEACCESS access{static_cast<unsigned long>(info.st_size), &Plain::block, this};
    read = 0;
    const auto start = Clock::now();
    pagix::pdfium::FPDF_DOCUMENT doc = engine_call_raw(access);
    int pages = 0;
    pages_loaded = 0;
    if (doc != nullptr) {
      pages = engine_call<&pagix::pdfium::Api::FPDF_GetPageCount>(doc);
      for (int page = 0; every_page && page < pages; ++page) {
        if (pagix::pdfium::FPDF_PAGE loaded = engine_call<&pagix::pdfium::Api::FPDF_LoadPage>(doc, page)) {
          ++pages_loaded;
          engine_call<&pagix::pdfium::Api::FPDF_ClosePage>(loaded);
        }
      }
      engine_call<&pagix::pdfium::Api::FPDF_CloseDocument>(doc);
    }
    const double ms = ms_since(start);
    ::close(fd);
    return {ms, pages};
  }
  pagix::pdfium::FPDF_DOCUMENT engine_call_raw(pagix::pdfium::FPDF_FILEACCESS& access) {
    std::lock_guard<std::mutex> guard(engine_mutex());
    return load(&access, "");
  }
};

// The viewer's open, its page count and the bytes it read (counted through /proc/self/io).
uint64_t bytes_read_so_far() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

void time_damaged(const std::string& file, int rounds, const std::string& dir, Plain& plain) {
  std::printf("%-28s %12s %8s %12s %8s\n", "damaged copy", "viewer ms", "read x", "engine ms", "read x");
  for (const auto& [name, bytes] : damaged_copies(read_all(file))) {
    const std::string path = dir + "/damaged.pdf";
    write_all(path, bytes);
    std::vector<double> ours, theirs;
    int our_pages = 0, their_pages = 0;
    double our_multiple = 0, their_multiple = 0;
    for (int r = 0; r < rounds; ++r) {
      const uint64_t before = bytes_read_so_far();
      const auto start = Clock::now();
      OpenOutcome outcome = open_document(path, std::nullopt);
      ours.push_back(ms_since(start));
      our_multiple = static_cast<double>(bytes_read_so_far() - before) / static_cast<double>(bytes.size());
      auto* opened = std::get_if<OpenSucceeded>(&outcome);
      our_pages = opened != nullptr ? opened->page_count : 0;
      const auto [ms, pages] = plain.open(path);
      theirs.push_back(ms);
      their_pages = pages;
      their_multiple = static_cast<double>(plain.read) / static_cast<double>(bytes.size());
    }
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    std::printf("%-28s %9.1f %2d %8.1f %9.1f %2d %8.1f\n", name.c_str(), ours[ours.size() / 2], our_pages,
                our_multiple, theirs[theirs.size() / 2], their_pages, their_multiple);
  }
  std::printf("(median of %d rounds; the number beside the time is the page count, 0 when refused)\n", rounds);
}

// Copies of a linearized document, each as long as the document, damaged past its first page.
std::vector<std::pair<std::string, std::string>> damaged_linearized_copies(const std::string& d) {
  std::vector<std::pair<std::string, std::string>> out{{"whole", d}};
  const auto number_after = [&d](const std::string& key) -> std::pair<size_t, size_t> {
    const size_t at = d.find(key);
    if (at == std::string::npos) return {std::string::npos, 0};
    return {at + key.size(), d.find_first_not_of("0123456789", at + key.size()) - at - key.size()};
  };
  const auto with = [&d](size_t at, const std::string& bytes) { return std::string(d).replace(at, bytes.size(), bytes); };
  const auto [prev, digits] = number_after("/Prev ");
  if (prev != std::string::npos && digits > 0) {
    std::string moved = d.substr(prev, digits);
    moved.back() = moved.back() == '9' ? '8' : static_cast<char>(moved.back() + 1);
    out.push_back({"/Prev one digit off", with(prev, moved)});
    const uint64_t main_xref = std::stoull(d.substr(prev, digits));
    if (d.compare(main_xref, 4, "xref") == 0) {
      out.push_back({"main xref keyword broken", with(main_xref, "xjef")});
      std::string shifted = d;
      for (size_t at = shifted.find('\n', shifted.find("65535 f", main_xref)) + 1;
           at + 20 <= shifted.size() && shifted[at + 17] == 'n'; at += 20) {
        char offset[11];
        std::snprintf(offset, sizeof offset, "%010llu", std::stoull(shifted.substr(at, 10)) + 3);
        shifted.replace(at, 10, offset);
      }
      out.push_back({"main xref offsets + 3", shifted});
    }
  }
  const auto [count, count_digits] = number_after("/N ");
  if (count != std::string::npos && count_digits > 0) {
    out.push_back({"/N first digit +1 (9 to 8)", with(count, std::string(1, d[count] == '9' ? '8' : char(d[count] + 1)))});
    if (d.compare(count, count_digits, "1") != 0) {
      out.push_back({"/N first digit one lower", with(count, std::string(1, char(d[count] - 1)))});
    }
  }
  // The first page's own entry in the first section, its offset one byte on.
  const auto [first_page, first_page_digits] = number_after("/O ");
  const size_t section = d.find("xref\n");
  unsigned long first = 0;
  unsigned long objects = 0;
  int rows = 0;
  if (first_page != std::string::npos && section != std::string::npos &&
      std::sscanf(d.c_str() + section, "xref\n%lu %lu\n%n", &first, &objects, &rows) == 2) {
    const unsigned long object = std::stoul(d.substr(first_page, first_page_digits));
    if (object >= first && object - first < objects) {
      const size_t entry = section + rows + 20 * (object - first);
      char moved[11];
      std::snprintf(moved, sizeof moved, "%010llu", std::stoull(d.substr(entry, 10)) + 1);
      out.push_back({"first page's entry + 1", with(entry, moved)});
    }
  }
  return out;
}

void time_linearized(const std::string& file, int rounds, const std::string& dir, Plain& plain) {
  const std::string linearized = dir + "/linearized.pdf";
  const std::string command = "qpdf --linearize '" + file + "' '" + linearized + "'";
  if (std::system(command.c_str()) != 0) {  // exit 3: warnings, the copy is written
    if (!fs::exists(linearized)) {
      std::printf("\nqpdf could not linearize the file\n");
      return;
    }
  }
  std::printf("\n%-28s %12s %10s %12s %10s\n", "linearized copy", "viewer ms", "pages", "engine ms", "pages");
  for (const auto& [name, bytes] : damaged_linearized_copies(read_all(linearized))) {
    const std::string path = dir + "/damaged.pdf";
    write_all(path, bytes);
    std::vector<double> ours, theirs;
    int our_pages = 0, our_loaded = 0, their_pages = 0;
    for (int r = 0; r < rounds; ++r) {
      const auto start = Clock::now();
      OpenOutcome outcome = open_document(path, std::nullopt);
      auto* opened = std::get_if<OpenSucceeded>(&outcome);
      our_pages = opened != nullptr ? opened->page_count : 0;
      our_loaded = 0;
      for (int page = 0; page < our_pages; ++page) {
        opened->document->start_work();
        const PageHandle loaded = opened->document->load_page(page);
        our_loaded += loaded && opened->document->work_verdict() == ReadVerdict::Whole;
      }
      ours.push_back(ms_since(start));
      const auto [ms, pages] = plain.open(path, true);
      theirs.push_back(ms);
      their_pages = pages;
    }
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    std::printf("%-28s %9.1f %4d/%-4d %10.1f %4d/%-4d\n", name.c_str(), ours[ours.size() / 2], our_loaded, our_pages,
                theirs[theirs.size() / 2], plain.pages_loaded, their_pages);
  }
  std::printf("(median of %d rounds of the open and every page's load; pages: loaded/count)\n", rounds);
}

void time_stopped_repair(const std::string& file, uint64_t padded_mb, const std::string& dir) {
  const std::string padded = dir + "/padded.pdf";
  fs::copy_file(file, padded, fs::copy_options::overwrite_existing);
  if (::truncate(padded.c_str(), static_cast<off_t>(padded_mb << 20)) != 0) return;
  const auto start = Clock::now();
  OpenOutcome whole = open_document(padded, std::nullopt);
  const double repair = ms_since(start);
  const auto* opened = std::get_if<OpenSucceeded>(&whole);
  std::printf("\n%llu MB padded copy: the repair alone takes %.0f ms (%d pages)\n",
              static_cast<unsigned long long>(padded_mb), repair, opened != nullptr ? opened->page_count : 0);
  const struct {
    const char* name;
    PdfJob job;
  } sends[] = {{"a newer open", job::Open{file, std::nullopt, 2}}, {"a close", job::CloseDocument{1}}};
  for (const auto& send : sends) {
    for (double delay_ms : {200.0, 2000.0}) {
      EventChannel channel = make_event_channel();
      PdfClient client = start_pdf_worker(std::move(channel.sender));
      client.try_send(job::Open{padded, std::nullopt, 1});
      std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(delay_ms));
      const auto sent = Clock::now();
      client.try_send(PdfJob(send.job));
      channel.receiver.receive();  // the stopped open's answer
      channel.receiver.receive();  // the answer to what was sent
      std::printf("  %-13s sent %5.0f ms into the repair: answered after %6.1f ms\n", send.name, delay_ms,
                  ms_since(sent));
    }
  }
}

// Every read of the block reader (counted by the pread below), and how many came between a send
// and the answer of the work it was sent into.
std::atomic<long> g_reads{0};
long g_reads_after_send = 0;
// The reads of the file the work was sent into (by its inode) while they are counted: the job sent
// may begin reading its own before the count is taken.
std::atomic<ino_t> g_counted_file{0};
std::atomic<long> g_file_reads{0};
std::atomic<uint64_t> g_file_bytes{0};
uint64_t g_bytes_after_send = 0;
// Reads of this file wait as on a medium of this many bytes a second (0: none).
std::atomic<ino_t> g_slow_file{0};
std::atomic<double> g_slow_rate{0};
// Every read's offset and size while logged (the search's refills are found in it).
std::atomic<bool> g_logging{false};
std::mutex g_log_mutex;
std::vector<std::pair<off_t, size_t>> g_log;

// Answers through the real worker: the open of `path` (and, once it is answered, the render of
// `render_page`), then `job` sent `delay_ms` into that work; how long until `job` was answered.
double answered_after(const std::string& path, double delay_ms, PdfJob job, std::optional<int32_t> render_page = {}) {
  EventChannel channel = make_event_channel();
  PdfClient client = start_pdf_worker(std::move(channel.sender));
  client.try_send(job::Open{path, std::nullopt, 1});
  if (render_page) {
    channel.receiver.receive();
    client.try_send(job::RenderPage{1, 1, *render_page, 600, 0});
  }
  std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(delay_ms));
  struct stat info {};
  ::stat(path.c_str(), &info);
  g_counted_file = info.st_ino;
  const auto sent = Clock::now();
  client.try_send(std::move(job));
  // From when the job waits where the gate looks.
  const long reads_at_send = g_file_reads;
  const uint64_t bytes_at_send = g_file_bytes;
  channel.receiver.receive();  // the answer of the work it was sent into, stopped or not
  g_reads_after_send = g_file_reads - reads_at_send;
  g_bytes_after_send = g_file_bytes - bytes_at_send;
  g_counted_file = 0;
  channel.receiver.receive();  // the answer to what was sent
  return ms_since(sent);
}

void time_hole_in_stream(const std::string& file, uint64_t hole_mb, const std::string& dir) {
  const std::string bytes = read_all(file);
  const size_t stream = bytes.find("stream");
  if (stream == std::string::npos) return;
  const size_t at = std::min(bytes.find('\n', stream) + 1 + 200, bytes.size());
  const std::string holed = dir + "/hole-in-a-stream.pdf";
  {
    std::ofstream out(holed, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(at));
    out.seekp(static_cast<std::streamoff>(at + (hole_mb << 20)));
    out.write(bytes.data() + at, static_cast<std::streamsize>(bytes.size() - at));
  }
  const auto start = Clock::now();
  OpenOutcome outcome = open_document(holed, std::nullopt);
  const double alone = ms_since(start);
  const auto* refused = std::get_if<OpenRefused>(&outcome);
  std::printf("\n%llu MB hole in the first stream: the first open of the copy just written takes %.0f ms (%s)\n",
              static_cast<unsigned long long>(hole_mb), alone,
              refused != nullptr ? refused->message.c_str() : "opened");
  for (double share : {0.25, 0.5, 0.75}) {
    std::printf("  a newer open sent %6.0f ms into it: answered after %6.1f ms\n", alone * share,
                answered_after(holed, alone * share, job::Open{file, std::nullopt, 2}));
  }
}

struct LastEvent final : EventSink {
  bool send(WorkerEvent event) override {
    last = describe_event(event);
    return true;
  }
  std::string last;
};

struct NamedJob {
  const char* name;
  PdfJob job;
};

// Runs each job on one set of handlers and prints how long it took and what it answered; the
// times, in ms.
std::vector<double> time_jobs(const std::vector<NamedJob>& jobs) {
  LastEvent sink;
  std::unique_ptr<JobHandlers> handlers = make_engine_job_handlers();
  std::vector<double> times;
  for (const NamedJob& j : jobs) {
    const auto start = Clock::now();
    handlers->run_job(PdfJob(j.job), sink);
    times.push_back(ms_since(start));
    std::printf("  %-34s %8.1f ms  %s\n", j.name, times.back(), sink.last.c_str());
  }
  return times;
}

void time_object_too_large(const std::string& dir) {
  const std::string path = dir + "/huge-image.pdf";
  if (!pagix::testdocs::write_pdf_with_hole_image(path, 2'138'672)) return;
  std::printf("\nA page holding a 2.19 GB image, in a file just written:\n");
  time_jobs({
      {"first open", job::Open{path, std::nullopt, 1}},
      {"page sizes of the spread", job::PageSizes{{0, 1}, 1, 1}},
      {"render of that page", job::RenderPage{1, 1, 0, 600, 0}},
      {"render of the other page", job::RenderPage{1, 2, 1, 600, 0}},
      {"second open", job::Open{path, std::nullopt, 2}},
  });
  ::unlink(path.c_str());
}

}  // namespace

// The block reader's reads of 1 MiB (the look ahead's blocks; the engine asks for none such in
// these files) are counted, and the one numbered g_fail_block fails once with EIO. This
// definition stands in for the C library's in this program only.
static std::atomic<long> g_blocks{0};
static std::atomic<long> g_fail_block{0};
extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  ++g_reads;
  const ino_t counted = g_counted_file.load();
  const ino_t slow = g_slow_file.load();
  if (counted != 0 || slow != 0) {
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_ino == counted) {
      ++g_file_reads;
      g_file_bytes += count;
    }
    if (slow != 0 && info.st_ino == slow) {
      std::this_thread::sleep_for(std::chrono::duration<double>(double(count) / g_slow_rate.load()));
    }
  }
  if (g_logging) {
    std::lock_guard<std::mutex> guard(g_log_mutex);
    g_log.emplace_back(offset, count);
  }
  if (count == (size_t{1} << 20)) {
    long block = ++g_blocks;
    if (g_fail_block.compare_exchange_strong(block, 0)) {
      errno = EIO;
      return -1;
    }
  }
  return ::syscall(SYS_pread64, fd, buffer, count, offset);
}

namespace {

void time_failed_look_ahead(const std::string& dir) {
  const std::string path = dir + "/huge-written.pdf";
  if (!pagix::testdocs::write_pdf_with_hole_image(path, 2'138'672, 16 * 1024)) return;
  std::printf("\nThe same with its first 16 MiB written, the look ahead's first read failing once:\n");
  g_blocks = 0;
  g_fail_block = 1;
  time_jobs({
      {"open", job::Open{path, std::nullopt, 1}},
      {"second open", job::Open{path, std::nullopt, 2}},
      {"render of that page", job::RenderPage{2, 1, 0, 600, 0}},
      {"render of that page again", job::RenderPage{2, 2, 0, 600, 0}},
      {"page sizes of the spread", job::PageSizes{{0, 1}, 2, 1}},
  });
  g_fail_block = 0;
  ::unlink(path.c_str());
}

// Times `jobs` (an open of `path`, then the render of its third page, then any others), then sends
// a newer open of `file` into that render at a quarter, a half and three quarters of its time.
void time_newer_opens(const std::string& path, const std::string& file, const std::vector<NamedJob>& jobs) {
  const double alone = time_jobs(jobs)[1];
  for (double share : {0.25, 0.5, 0.75}) {
    const double answered = answered_after(path, alone * share, job::Open{file, std::nullopt, 2}, 2);
    std::printf("  a newer open sent %6.0f ms into that render: answered after %6.1f ms, %ld reads of the file after it"
                " was sent, %llu bytes\n",
                alone * share, answered, g_reads_after_send, static_cast<unsigned long long>(g_bytes_after_send));
  }
}

void time_whole_file_question(const std::string& file, uint64_t hole_mb, const std::string& dir, uint64_t streams_of = 0) {
  const std::string path = pagix::testdocs::write_linearized_fallback_copy(
      dir, "rebuilt", false, {.first_kid = true, .no_prev = true, .hole = hole_mb << 20, .streams_of = streams_of});
  if (path.empty()) return;
  std::printf("\nA linearized copy with no main section and a %llu MB hole%s:\n", static_cast<unsigned long long>(hole_mb),
              streams_of > 0 ? " filled with streams of 1 MiB back to back" : "");
  time_newer_opens(path, file,
                   {{"open", job::Open{path, std::nullopt, 1}},
                    {"render of a later page", job::RenderPage{1, 1, 2, 600, 0}},
                    {"render of another one after it", job::RenderPage{1, 2, 3, 600, 0}}});
  ::unlink(path.c_str());
}

// The search's refills through lines that hold the keyword, each right after one's end.
void time_search_through_keyword_lines(const std::string& file, uint64_t hole_mb, const std::string& dir) {
  const std::string line = "% stream 123456\n";
  pagix::testdocs::FallbackDamage damage{.first_kid = true, .no_prev = true, .hole = hole_mb << 20, .stream_of_lines = line};
  // Laid as it comes first, to see where the search's refills begin; then a first line that puts a
  // line's end right before each of them.
  std::string path = pagix::testdocs::write_linearized_fallback_copy(dir, "searched", false, damage);
  if (path.empty()) return;
  const std::string bytes = read_all(path);
  const uint64_t data_at = bytes.find("stream\n", bytes.find("1000 0 obj")) + 7;
  {
    LastEvent sink;
    std::unique_ptr<JobHandlers> handlers = make_engine_job_handlers();
    handlers->run_job(job::Open{path, std::nullopt, 1}, sink);
    g_logging = true;
    handlers->run_job(job::RenderPage{1, 1, 2, 600, 0}, sink);
    g_logging = false;
  }
  constexpr size_t kRebuildRefill = 4096;  // the parser's buffer while it rebuilds a cross-reference
  uint64_t refill = 0;
  for (const auto& [offset, count] : g_log) {
    if (count == kRebuildRefill && uint64_t(offset) > data_at && uint64_t(offset) < data_at + (hole_mb << 20)) {
      refill = offset;
      break;
    }
  }
  g_log.clear();
  if (refill == 0) {
    std::printf("\nthe rebuild does not search the stream of lines\n");
    return;
  }
  damage.lines_lead = (refill - data_at) % line.size();
  if (damage.lines_lead < 2) damage.lines_lead += line.size();
  path = pagix::testdocs::write_linearized_fallback_copy(dir, "searched", false, damage);
  std::printf("\nA linearized copy with no main section and a %llu MB hole holding a stream searched for its end"
              " through lines holding the keyword, each of the search's refills right after one:\n",
              static_cast<unsigned long long>(hole_mb));
  time_newer_opens(path, file,
                   {{"open", job::Open{path, std::nullopt, 1}}, {"render of a later page", job::RenderPage{1, 1, 2, 600, 0}}});
  ::unlink(path.c_str());
}

// The third page's stream after a keyword line of 40 KB, the file read at 0.5 MB/s.
void time_slow_keyword_line(const std::string& file, const std::string& dir) {
  const std::string data = "BT /F1 18 Tf 72 720 Td (Page 3) Tj ET\n";
  pagix::testdocs::FallbackDamage damage{.first_kid = true, .no_prev = true, .lines_per_page = 1900};
  damage.third_page_contents = "<< /Length " + std::to_string(data.size()) + " >>\nstream" + std::string(40000, ' ') +
                               "\n" + data + "\nendstream\nendobj\n";
  const std::string path = pagix::testdocs::write_linearized_fallback_copy(dir, "slow-keyword-line", false, damage);
  if (path.empty()) return;
  struct stat info {};
  ::stat(path.c_str(), &info);
  constexpr double kRate = 0.5e6;
  g_slow_rate = kRate;
  g_slow_file = info.st_ino;
  std::printf("\nA linearized copy with no main section whose third page's stream keyword line runs 40 KB, read at"
              " %.1f MB/s:\n", kRate / 1e6);
  time_newer_opens(path, file,
                   {{"open", job::Open{path, std::nullopt, 1}}, {"render of that page", job::RenderPage{1, 1, 2, 600, 0}}});
  g_slow_file = 0;
  ::unlink(path.c_str());
}

// Through the real worker, the open of `path` and the render of its third page, then `job` sent once
// that render has made `reads` reads of the block reader: how long from the send until `job` was
// answered (a negative time when the render never read that far), and what the render answered.
double answered_at_read(const std::string& path, long reads, PdfJob job, std::string* render_answer) {
  EventChannel channel = make_event_channel();
  PdfClient client = start_pdf_worker(std::move(channel.sender));
  client.try_send(job::Open{path, std::nullopt, 1});
  channel.receiver.receive();
  const long reads_before = g_reads;
  client.try_send(job::RenderPage{1, 1, 2, 600, 0});
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (g_reads - reads_before < reads && Clock::now() < deadline) std::this_thread::yield();
  if (g_reads - reads_before < reads) return -1;
  const auto sent = Clock::now();
  client.try_send(std::move(job));
  std::optional<WorkerEvent> stopped = channel.receiver.receive();
  channel.receiver.receive();
  *render_answer = stopped ? describe_event(*stopped) : std::string("no answer");
  return ms_since(sent);
}

void time_heavy_pages(const std::string& file, const std::string& dir) {
  constexpr int kOperators = 1'000'000;
  struct Heavy {
    const char* name;
    std::string operation;
    pagix::testdocs::HeavyPage page;
  };
  std::vector<Heavy> heavy;
  for (uint64_t before_end : {600, 4096, 20480}) {
    const auto named = [before_end](const char* category, const char* resource, const char* object) {
      return pagix::testdocs::HeavyPage{.category = category, .resource = resource, .object = object, .before_end = before_end};
    };
    heavy.push_back({"Do", "/X0 Do\n", named("XObject", "X0", "<< /Type /XObject /Subtype /PS /Length 0 >>\nstream\n\nendstream")});
    heavy.push_back({"gs", "/G0 gs\n", named("ExtGState", "G0", "<< /Type /ExtGState /LW 2 >>")});
    heavy.push_back({"Tf", "/F0 1 Tf\n", named("Font", "F0", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")});
    heavy.push_back({"cs", "/C0 cs\n", named("ColorSpace", "C0", "[/CalRGB << /WhitePoint [0.9505 1 1.089] >>]")});
  }
  heavy.push_back({"20 MB stream", "",
                   {.category = "Font", .resource = "F1", .object = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                    .before_end = 4096, .compressed = false}});
  std::printf("\nA later page of a million operators naming an object near the file's end, or of a 20 MB content"
              " stream, and a newer open sent at its render's reads:\n");
  std::printf("%-13s %10s %11s %6s %6s %8s %10s %8s %10s\n", "page", "object at", "render ms", "reads", "sends",
              "stopped", "worst ms", "at read", "median ms");
  for (Heavy& h : heavy) {
    pagix::testdocs::HeavyPage& page = h.page;
    if (h.operation.empty()) {
      for (int row = 0; page.contents.size() < (size_t{20} << 20); ++row) {
        page.contents += "BT /F1 6 Tf 20 " + std::to_string(700 - row % 600) + " Td (.) Tj ET\n";
      }
    } else {
      page.contents.reserve(kOperators * h.operation.size());
      for (int i = 0; i < kOperators; ++i) page.contents += h.operation;
    }
    const std::optional<pagix::testdocs::HeavyPageCopy> copy = pagix::testdocs::write_heavy_page_copy(dir, "heavy", page);
    if (!copy) {
      std::printf("%-13s could not be written\n", h.name);
      continue;
    }
    std::vector<double> alone;
    long reads = 0;
    for (int round = 0; round < 3; ++round) {
      LastEvent sink;
      std::unique_ptr<JobHandlers> handlers = make_engine_job_handlers();
      handlers->run_job(job::Open{copy->path, std::nullopt, 1}, sink);
      const long reads_before = g_reads;
      const auto start = Clock::now();
      handlers->run_job(job::RenderPage{1, 1, 2, 600, 0}, sink);
      alone.push_back(ms_since(start));
      reads = g_reads - reads_before;
    }
    std::sort(alone.begin(), alone.end());
    std::vector<long> at;
    constexpr long kEvery = 64, kSpread = 32;
    if (reads <= kEvery) {
      for (long k = 1; k < reads; ++k) at.push_back(k);
    } else {
      for (long i = 0; i < kSpread; ++i) at.push_back(1 + i * (reads - kSpread - 1) / kSpread);
      for (long k = reads - kSpread; k < reads; ++k) at.push_back(k);
    }
    std::vector<double> answered;
    double worst = 0;
    long worst_at = 0;
    int stopped = 0;
    for (long k : at) {
      std::string render_answer;
      const double ms = answered_at_read(copy->path, k, job::Open{file, std::nullopt, 2}, &render_answer);
      if (ms < 0) continue;
      answered.push_back(ms);
      stopped += render_answer.find("PageImage") == std::string::npos;
      if (ms >= worst) {
        worst = ms;
        worst_at = k;
      }
    }
    std::sort(answered.begin(), answered.end());
    const std::string object_at =
        h.operation.empty() ? std::string("-") : std::to_string(page.before_end) + " B";
    std::printf("%-13s %10s %11.1f %6ld %6zu %8d %10.1f %8ld %10.1f\n", h.name, object_at.c_str(),
                alone[alone.size() / 2], reads, answered.size(), stopped, worst, worst_at,
                answered.empty() ? 0.0 : answered[answered.size() / 2]);
    ::unlink(copy->path.c_str());
  }
  std::printf("(object at: its distance from the file's end; reads: the render's when nothing stops it; sends: the"
              " newer opens sent, each at one of its reads; stopped: the renders they stopped)\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE.pdf [ROUNDS=5] [PADDED_MB=200] [HOLE_MB=256] [KEYWORD_LINES_MB=64]\n", argv[0]);
    return 2;
  }
  const std::string file = fs::absolute(argv[1]).string();
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const uint64_t padded_mb = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 200;
  const uint64_t hole_mb = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 256;
  const uint64_t keyword_lines_mb = argc > 5 ? std::strtoull(argv[5], nullptr, 10) : 64;
  const std::string library = PAGIX_SOURCE_ROOT "/vendor/pdfium/linux-x64/lib/libpdfium.so";
  ::setenv("PAGIX_PDFIUM_PATH", PAGIX_SOURCE_ROOT "/vendor/pdfium/linux-x64/lib", 1);
  if (const auto error = bind_engine_library(library)) {
    std::fprintf(stderr, "cannot bind the engine: %s\n", error->c_str());
    return 1;
  }
  // The engine's own loader, which the viewer no longer calls: the same library, already loaded.
  Plain plain;
  void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  plain.load = handle != nullptr ? reinterpret_cast<Plain::Load>(::dlsym(handle, "FPDF_LoadCustomDocument")) : nullptr;
  if (plain.load == nullptr) {
    std::fprintf(stderr, "FPDF_LoadCustomDocument not found\n");
    return 1;
  }
  char pattern[] = "/tmp/pagix-damaged-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const std::string dir = pattern;
  time_damaged(file, rounds, dir, plain);
  time_linearized(file, rounds, dir, plain);
  if (padded_mb > 0) time_stopped_repair(file, padded_mb, dir);
  if (hole_mb > 0) time_hole_in_stream(file, hole_mb, dir);
  time_object_too_large(dir);
  time_failed_look_ahead(dir);
  if (hole_mb > 0) time_whole_file_question(file, hole_mb, dir);
  if (hole_mb > 0) time_whole_file_question(file, hole_mb, dir, uint64_t{1} << 20);
  if (keyword_lines_mb > 0) time_search_through_keyword_lines(file, keyword_lines_mb, dir);
  time_slow_keyword_line(file, dir);
  time_heavy_pages(file, dir);
  fs::remove_all(dir);
  std::fflush(stdout);
  ::_exit(0);  // the worker threads are detached
}
