// Renders every page of a PDF at a given width, and searches it for a word, three ways: through
// the worker thread (PdfClient and the channels, one render in flight as the UI sends them),
// through the job handlers on this thread, and through direct engine calls doing the same
// work; prints the times and the ratio to the direct calls. Not a test: run it by hand.
//
//   worker_bench --make-fixture OUT.pdf [PAGES=100]
//   worker_bench FILE.pdf [WIDTH=1000] [WORD=fox] [ROUNDS=3]
//
// The process is pinned to the CPU it starts on, and large blocks are kept in the heap
// instead of being mapped and unmapped per page: on a virtual machine the vCPUs differ in
// speed from moment to moment and page faults dominate, which would measure the machine,
// not the worker. Set PAGIX_BENCH_UNPINNED to run without either, PAGIX_BENCH_APP_ALLOCATOR
// to keep the pinning but run under the program's own allocator settings.
//
// The worker's housekeeping (the trim, a fresh load) runs once it has had no job for a quiet
// spell, that is while the other ways are timed: after each worker round the bench waits
// until its worker has done it, and prints how long it took and the longest a small
// allocation on this thread waited meanwhile (a trim locks every arena, this thread's too).
// The trim gives the heap's free pages back, so a way timed after it pays for touching them
// again: the handlers and the direct calls each start from a trimmed heap as well, and take
// turns at going first. PAGIX_BENCH_UNTRIMMED leaves their trims out, PAGIX_BENCH_HANDLERS_FIRST
// puts the handlers first in every round, PAGIX_BENCH_NO_QUIET leaves out the worker's
// quiet-spell chores (and so the others' trims). Each worker round also says how many chores
// ran while its pages were timed.
//
// The direct calls draw into the engine's own bitmap; PAGIX_BENCH_DIRECT adds to them one
// difference at a time from a render job (see DirectWork), and PAGIX_BENCH_CALL_TIMES prints
// the time each way spent in each engine call. PAGIX_BENCH_NO_TRIPS leaves out the round trips
// of a cheap job at the end.
#include <QGuiApplication>
#include <dlfcn.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sched.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "pdf/document.h"
#include "pdf/engine_memory.h"
#include "pdf/engine.h"
#include "pdf/engine_objects.h"
#include "pdf/job_handlers.h"
#include "next_event.h"
#include "pdf/pdf_client.h"
#include "pdf/pixel_buffer.h"
#include "pdf/render.h"
#include "pdf/system_fonts.h"
#include "pdf/worker.h"
#include "pdf/text_codec.h"
#include "pdf/text_layer.h"
#include "test_documents.h"

using namespace pagix::pdf;
namespace api = pagix::pdfium;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// PAGIX_BENCH_CALL_TIMES: the time spent in each of the engine calls a page costs is summed, on
// whatever thread, and printed for each way after its pages, so that where a way's extra time
// goes can be told apart (the engine's work, or the bench's own between the calls).
constexpr const char* CALL_NAMES[] = {"LoadPage",   "RenderPageBitmap", "FFLDraw",       "FillRect",
                                      "CreateEx",   "Text_LoadPage",    "ClosePage",     "Text_ClosePage",
                                      "Bitmap_Destroy", "IsPageAvail",  "text calls"};
constexpr int CALLS = sizeof CALL_NAMES / sizeof *CALL_NAMES;
std::atomic<int64_t> call_ns[CALLS];
bool call_times = false;

template <auto Member, int Slot, class F = decltype(Member)>
struct Timed;
template <auto Member, int Slot, class R, class... A>
struct Timed<Member, Slot, R (*api::Api::*)(A...)> {
  static inline R (*original)(A...) = nullptr;
  static R call(A... a) {
    const auto start = Clock::now();
    struct Add {
      Clock::time_point start;
      ~Add() { call_ns[Slot] += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count(); }
    } add{start};
    return original(a...);
  }
  static void install(api::Api& table) {
    original = table.*Member;
    table.*Member = &call;
  }
};

void time_engine_calls() {
  auto& table = const_cast<api::Api&>(engine_api());
  Timed<&api::Api::FPDF_LoadPage, 0>::install(table);
  Timed<&api::Api::FPDF_RenderPageBitmap, 1>::install(table);
  Timed<&api::Api::FPDF_FFLDraw, 2>::install(table);
  Timed<&api::Api::FPDFBitmap_FillRect, 3>::install(table);
  Timed<&api::Api::FPDFBitmap_CreateEx, 4>::install(table);
  Timed<&api::Api::FPDFText_LoadPage, 5>::install(table);
  Timed<&api::Api::FPDF_ClosePage, 6>::install(table);
  Timed<&api::Api::FPDFText_ClosePage, 7>::install(table);
  Timed<&api::Api::FPDFBitmap_Destroy, 8>::install(table);
  Timed<&api::Api::FPDFAvail_IsPageAvail, 9>::install(table);
  Timed<&api::Api::FPDFText_GetUnicode, 10>::install(table);
  Timed<&api::Api::FPDFText_GetLooseCharBox, 10>::install(table);
  Timed<&api::Api::FPDF_PageToDevice, 10>::install(table);
  call_times = true;
}

void restart_call_times() {
  for (auto& ns : call_ns) ns = 0;
}

void print_call_times(const char* way, double render_s) {
  if (!call_times) return;
  std::printf("  %s engine calls (ms):", way);
  int64_t sum = 0;
  for (int i = 0; i < CALLS; ++i) {
    sum += call_ns[i];
    std::printf(" %s %.1f", CALL_NAMES[i], call_ns[i] / 1e6);
  }
  std::printf("; outside them %.1f of %.1f\n", render_s * 1e3 - sum / 1e6, render_s * 1e3);
}

class CountingSink final : public EventSink {
 public:
  bool send(WorkerEvent event) override {
    if (auto* image = std::get_if<event::PageImage>(&event)) {
      ++images;
      bytes += image->pixels.size();
    } else if (auto* hits = std::get_if<event::SearchHits>(&event)) {
      matches += hits->hits.size();
      finished = finished || hits->finished;
    } else if (std::holds_alternative<event::Opened>(event)) {
      opened = true;
    } else {
      ++failures;
    }
    return true;
  }
  size_t images = 0, bytes = 0, matches = 0, failures = 0;
  bool opened = false, finished = false;
};

// The engine handlers as the worker runs them, telling the bench when the worker's quiet-spell
// housekeeping is over (it asked for a chore and got none), and how long the chores took.
class WatchedHandlers final : public JobHandlers {
 public:
  explicit WatchedHandlers(std::unique_ptr<JobHandlers> inner) : inner_(std::move(inner)) {}
  bool run_job(PdfJob job, EventSink& events) override {
    busy();
    return inner_->run_job(std::move(job), events);
  }
  bool search_runnable() const override { return inner_->search_runnable(); }
  bool search_step(EventSink& events) override {
    busy();
    return inner_->search_step(events);
  }
  Chore nothing_waits() override {
    const Chore chore = inner_->nothing_waits();
    if (chore != Chore::None) {
      std::lock_guard lock(mutex_);
      ++chores_;
    }
    return chore;
  }
  Chore quiet() override {
    const auto start = Clock::now();
    const Chore chore = no_quiet_chores_ ? Chore::None : inner_->quiet();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::lock_guard lock(mutex_);
    if (chore != Chore::None) ++chores_;
    if (chore == Chore::None) {
      settled_ = true;
      changed_.notify_all();
    } else {
      (chore == Chore::Trim ? trim_ms_ : load_ms_) += ms;
    }
    return chore;
  }
  void watch_superseding_jobs(SupersedingJobProbe probe) override { inner_->watch_superseding_jobs(std::move(probe)); }
  void watch_waiting_jobs(SupersedingJobProbe probe) override { inner_->watch_waiting_jobs(std::move(probe)); }
  void shutdown() override { inner_->shutdown(); }

  // Fresh loads and trims so far, between jobs and in quiet spells.
  int chores() {
    std::lock_guard lock(mutex_);
    return chores_;
  }

  struct Housekeeping {
    double wait_ms = 0, trim_ms = 0, load_ms = 0, longest_malloc_ms = 0;
  };
  // Waits until the worker's housekeeping after its last job is over, allocating a little on
  // this thread all along.
  Housekeeping settle() {
    Housekeeping h;
    const auto start = Clock::now();
    std::unique_lock lock(mutex_);
    while (!settled_) {
      lock.unlock();
      const auto before = Clock::now();
      void* volatile block = std::malloc(64 + static_cast<size_t>(before.time_since_epoch().count() & 1023));
      std::free(block);
      h.longest_malloc_ms =
          std::max(h.longest_malloc_ms, std::chrono::duration<double, std::milli>(Clock::now() - before).count());
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      lock.lock();
    }
    h.wait_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    h.trim_ms = std::exchange(trim_ms_, 0.0);
    h.load_ms = std::exchange(load_ms_, 0.0);
    return h;
  }

 private:
  void busy() {
    std::lock_guard lock(mutex_);
    settled_ = false;
  }
  std::unique_ptr<JobHandlers> inner_;
  // PAGIX_BENCH_NO_QUIET: the worker trims and loads afresh only between jobs, never in a quiet
  // spell, to time what its quiet-spell housekeeping costs the ways timed after it.
  const bool no_quiet_chores_ = std::getenv("PAGIX_BENCH_NO_QUIET") != nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool settled_ = true;
  double trim_ms_ = 0, load_ms_ = 0;
  int chores_ = 0;
};

struct Figures {
  double render = 0;
  double search = 0;
  size_t images = 0;
  size_t matches = 0;
  double first_page = 0;  // worker only: open sent → first page's image received
  int chores = 0;         // worker only: fresh loads and trims while its pages were timed
};

using pagix::bench::next_event;

Figures run_worker(PdfClient& client, EventReceiver& events, WatchedHandlers& watched, uint64_t generation,
                   const std::string& path, int pages, uint32_t width, const std::string& word) {
  Figures f;
  auto start = Clock::now();
  (void)client.try_send(job::Open{path, std::nullopt, generation});
  if (!std::holds_alternative<event::Opened>(next_event(events))) {
    std::fprintf(stderr, "open failed\n");
    std::exit(1);
  }
  (void)client.try_send(job::RenderPage{generation, 0, 0, width, 0});
  if (!std::holds_alternative<event::PageImage>(next_event(events))) {
    std::fprintf(stderr, "first page failed\n");
    std::exit(1);
  }
  f.first_page = seconds_since(start);
  const int chores_before = watched.chores();
  restart_call_times();
  start = Clock::now();
  for (int p = 0; p < pages; ++p) {
    const ClientSendResult sent = client.try_send(job::RenderPage{generation, static_cast<uint64_t>(p), p, width, 0});
    if (!sent.sent()) {
      std::fprintf(stderr, "%s\n", send_failure_text(sent).c_str());
      std::exit(1);
    }
    WorkerEvent e = next_event(events);
    if (std::holds_alternative<event::PageImage>(e)) ++f.images;
  }
  f.render = seconds_since(start);
  f.chores = watched.chores() - chores_before;
  print_call_times("worker", f.render);
  start = Clock::now();
  (void)client.try_send(job::Search{word, generation, 1});
  for (;;) {
    WorkerEvent e = next_event(events);
    auto* hits = std::get_if<event::SearchHits>(&e);
    if (hits == nullptr) break;
    f.matches += hits->hits.size();
    if (hits->finished) break;
  }
  f.search = seconds_since(start);
  return f;
}

Figures run_handlers(const std::string& path, int pages, uint32_t width, const std::string& word) {
  Figures f;
  auto handlers = make_engine_job_handlers();
  CountingSink sink;
  handlers->run_job(job::Open{path, std::nullopt, 1}, sink);
  if (!sink.opened) {
    std::fprintf(stderr, "open failed\n");
    std::exit(1);
  }
  // The first page drawn untimed, as the worker's round draws it with the open.
  handlers->run_job(job::RenderPage{1, 1, 0, width, 0}, sink);
  sink.images = 0;
  restart_call_times();
  auto start = Clock::now();
  for (int p = 0; p < pages; ++p) handlers->run_job(job::RenderPage{1, 1, p, width, 0}, sink);
  f.render = seconds_since(start);
  print_call_times("handlers", f.render);
  start = Clock::now();
  handlers->run_job(job::Search{word, 1, 1}, sink);
  while (handlers->search_runnable()) handlers->search_step(sink);
  f.search = seconds_since(start);
  f.images = sink.images;
  f.matches = sink.matches;
  return f;
}

// The direct path draws as a render job does, each page into a buffer of its own, with the form
// and the character boxes, and nothing more. PAGIX_BENCH_DIRECT (a comma list) adds to it one
// difference at a time from what a job does, to time each alone:
//   copy       the pixels copied into a new vector afterwards
//   pixel      drawn into the job's own pixel buffer (mapped, a freed one kept for the next page)
//   mapped     drawn into a new populated mapping per page, unmapped afterwards
//   faulted    drawn into a new mapping per page that is written the first time as it is drawn
//   zeroed     drawn into a zero-filled vector per page
//   noform     the form is not drawn
//   loadpage   the page loaded as a job loads it (the availability question of a linearized load)
//   gate       the read gate restarted and its verdict read for every page, as a job does
//   textlayer  the job's own text layer in place of the bare engine calls
//   notext     no character boxes at all
//   ownread    the engine reads the file itself instead of through the read callback
// Without any of them the engine draws into a bitmap of its own, which is what the job's buffer
// stands for.
struct DirectWork {
  enum class Buffer { Engine, Pixel, Mapped, Faulted, Zeroed };
  Buffer buffer = Buffer::Engine;
  bool copy = false, no_form = false, load_page = false, gate = false, text_layer = false, no_text = false,
       own_read = false;
};

DirectWork direct_work_from_env() {
  DirectWork w;
  const char* list = std::getenv("PAGIX_BENCH_DIRECT");
  std::string rest = list != nullptr ? list : "";
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    const std::string name = rest.substr(0, comma);
    rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
    if (name.empty()) continue;
    if (name == "copy") w.copy = true;
    else if (name == "pixel") w.buffer = DirectWork::Buffer::Pixel;
    else if (name == "mapped") w.buffer = DirectWork::Buffer::Mapped;
    else if (name == "faulted") w.buffer = DirectWork::Buffer::Faulted;
    else if (name == "zeroed") w.buffer = DirectWork::Buffer::Zeroed;
    else if (name == "noform") w.no_form = true;
    else if (name == "loadpage") w.load_page = true;
    else if (name == "gate") w.gate = true;
    else if (name == "textlayer") w.text_layer = true;
    else if (name == "notext") w.no_text = true;
    else if (name == "ownread") w.own_read = true;
    else {
      std::fprintf(stderr, "PAGIX_BENCH_DIRECT: no such difference: %s\n", name.c_str());
      std::exit(2);
    }
  }
  return w;
}

const DirectWork DIRECT = direct_work_from_env();

// A buffer for one page's pixels, as DIRECT says.
class DirectBuffer {
 public:
  explicit DirectBuffer(size_t bytes) : bytes_(bytes) {
    switch (DIRECT.buffer) {
      case DirectWork::Buffer::Engine: break;
      case DirectWork::Buffer::Pixel:
        keep_freed_pixel_memory();
        pixel_.resize(bytes);
        data_ = pixel_.data();
        break;
      case DirectWork::Buffer::Mapped:
      case DirectWork::Buffer::Faulted: {
        const int populate = DIRECT.buffer == DirectWork::Buffer::Mapped ? MAP_POPULATE : 0;
        void* m = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | populate, -1, 0);
        if (m == MAP_FAILED) std::exit(1);
        data_ = static_cast<uint8_t*>(m);
        mapped_ = true;
        break;
      }
      case DirectWork::Buffer::Zeroed:
        zeroed_.resize(bytes);
        data_ = zeroed_.data();
        break;
    }
  }
  ~DirectBuffer() {
    if (mapped_) ::munmap(data_, bytes_);
  }
  uint8_t* data() const { return data_; }

 private:
  size_t bytes_;
  uint8_t* data_ = nullptr;
  bool mapped_ = false;
  PixelBuffer pixel_;
  std::vector<uint8_t> zeroed_;
};

// The engine's own load of the file, with its form, for the ownread difference.
struct OwnLoad {
  DocumentHandle document;
  std::unique_ptr<api::FPDF_FORMFILLINFO> info;
  FormHandle form;
};

OwnLoad load_own(const std::string& path, const std::string& library) {
  using LoadDocument = api::FPDF_DOCUMENT (*)(const char*, const char*);
  void* engine = ::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
  auto* load = engine != nullptr ? reinterpret_cast<LoadDocument>(::dlsym(engine, "FPDF_LoadDocument")) : nullptr;
  if (load == nullptr) std::exit(1);
  OwnLoad own;
  own.document = DocumentHandle(load(path.c_str(), nullptr));
  if (!own.document) std::exit(1);
  own.info = std::make_unique<api::FPDF_FORMFILLINFO>();
  std::memset(own.info.get(), 0, sizeof *own.info);
  own.info->version = 2;
  own.form = FormHandle(engine_call<&api::Api::FPDFDOC_InitFormFillEnvironment>(own.document.get(), own.info.get()));
  if (own.form && engine_call<&api::Api::FPDF_GetFormType>(own.document.get()) == 0) own.form = FormHandle();
  return own;
}

// The same engine work as a render job: page, bitmap, draw (the form too), character boxes.
size_t render_direct(OpenDocument& document, api::FPDF_DOCUMENT doc, api::FPDF_FORMHANDLE form, int index,
                     uint32_t width) {
  if (DIRECT.gate) document.start_work();
  PageHandle page = DIRECT.load_page ? document.load_page(index)
                                     : PageHandle(engine_call<&api::Api::FPDF_LoadPage>(doc, index));
  const float w = engine_call<&api::Api::FPDF_GetPageWidthF>(page.get());
  const float h = engine_call<&api::Api::FPDF_GetPageHeightF>(page.get());
  const int W = static_cast<int>(width);
  const int H = std::max(1, static_cast<int>(std::lround(static_cast<double>(h) * W / w)));
  DirectBuffer own(static_cast<size_t>(W) * 4 * static_cast<size_t>(H));
  BitmapHandle bitmap(engine_call<&api::Api::FPDFBitmap_CreateEx>(W, H, api::FPDFBitmap_BGRA, own.data(),
                                                                  own.data() != nullptr ? W * 4 : 0));
  engine_call<&api::Api::FPDFBitmap_FillRect>(bitmap.get(), 0, 0, W, H, 0xFFFFFFFFul);
  engine_call<&api::Api::FPDF_RenderPageBitmap>(bitmap.get(), page.get(), 0, 0, W, H, 0, 0x11);
  if (form != nullptr && !DIRECT.no_form) {
    engine_call<&api::Api::FPDF_FFLDraw>(form, bitmap.get(), page.get(), 0, 0, W, H, 0, 0x11);
  }
  const auto* buffer = static_cast<const uint8_t*>(engine_call<&api::Api::FPDFBitmap_GetBuffer>(bitmap.get()));
  const int stride = engine_call<&api::Api::FPDFBitmap_GetStride>(bitmap.get());
  size_t pixels = static_cast<size_t>(stride) * H;
  if (DIRECT.copy) pixels = std::vector<uint8_t>(buffer, buffer + pixels).size();
  size_t chars = 0;
  if (DIRECT.no_text) {
  } else if (DIRECT.text_layer) {
    chars = extract_page_chars(page.get(), width, static_cast<uint32_t>(H), 0).size();
  } else {
    TextPageHandle text(engine_call<&api::Api::FPDFText_LoadPage>(page.get()));
    const int n = engine_call<&api::Api::FPDFText_CountChars>(text.get());
    for (int i = 0; i < n; ++i) {
      const unsigned int c = engine_call<&api::Api::FPDFText_GetUnicode>(text.get(), i);
      if (c == 0) continue;
      std::string utf8 = encode_utf8(static_cast<char32_t>(c));
      api::FS_RECTF box{};
      engine_call<&api::Api::FPDFText_GetLooseCharBox>(text.get(), i, &box);
      const double xs[2] = {box.left, box.right};
      const double ys[2] = {box.top, box.bottom};
      int dx = 0, dy = 0;
      for (double x : xs)
        for (double y : ys) engine_call<&api::Api::FPDF_PageToDevice>(page.get(), 0, 0, W, H, 0, x, y, &dx, &dy);
      chars += utf8.empty() ? 0 : 1;
    }
  }
  if (DIRECT.gate && document.reading_failure()) std::exit(1);
  return pixels + chars;
}

size_t search_direct(api::FPDF_DOCUMENT doc, int index, const std::u16string& query) {
  PageHandle page(engine_call<&api::Api::FPDF_LoadPage>(doc, index));
  TextPageHandle text(engine_call<&api::Api::FPDFText_LoadPage>(page.get()));
  SearchHandle find(engine_call<&api::Api::FPDFText_FindStart>(
      text.get(), reinterpret_cast<api::FPDF_WIDESTRING>(query.c_str()), 0ul, 0));
  size_t matches = 0;
  while (engine_call<&api::Api::FPDFText_FindNext>(find.get())) {
    const int first = engine_call<&api::Api::FPDFText_GetSchResultIndex>(find.get());
    const int count = engine_call<&api::Api::FPDFText_GetSchCount>(find.get());
    const int rects = engine_call<&api::Api::FPDFText_CountRects>(text.get(), first, count);
    for (int r = 0; r < rects && r < 128; ++r) {
      double l = 0, t = 0, rt = 0, b = 0;
      engine_call<&api::Api::FPDFText_GetRect>(text.get(), r, &l, &t, &rt, &b);
      int dx = 0, dy = 0;
      for (double x : {l, rt})
        for (double y : {t, b}) engine_call<&api::Api::FPDF_PageToDevice>(page.get(), 0, 0, 8192, 8192, 0, x, y, &dx, &dy);
    }
    ++matches;
  }
  return matches;
}

Figures run_direct(const std::string& path, const std::string& library, int pages, uint32_t width,
                   const std::string& word) {
  Figures f;
  auto outcome = open_document(path, std::nullopt);
  auto* opened = std::get_if<OpenSucceeded>(&outcome);
  if (opened == nullptr) std::exit(1);
  OpenDocument& document = *opened->document;
  OwnLoad own;
  if (DIRECT.own_read) own = load_own(path, library);
  const api::FPDF_DOCUMENT doc = DIRECT.own_read ? own.document.get() : document.document();
  const api::FPDF_FORMHANDLE form = DIRECT.own_read ? own.form.get() : document.form();
  render_direct(document, doc, form, 0, width);
  restart_call_times();
  auto start = Clock::now();
  for (int p = 0; p < pages; ++p) f.images += render_direct(document, doc, form, p, width) > 0 ? 1 : 0;
  f.render = seconds_since(start);
  print_call_times("direct", f.render);
  const std::u16string query = to_utf16_nul_terminated(decode_utf8_lossy(word));
  start = Clock::now();
  for (int p = 0; p < pages; ++p) f.matches += search_direct(doc, p, query);
  f.search = seconds_since(start);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--make-fixture") == 0) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int pages = argc >= 4 ? std::atoi(argv[3]) : 100;
    if (!pagix::testdocs::write_text_pages_pdf(argv[2], pages)) return 1;
    std::printf("wrote %s (%d pages)\n", argv[2], pages);
    return 0;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE.pdf [WIDTH] [WORD] [ROUNDS] | --make-fixture OUT.pdf [PAGES]\n", argv[0]);
    return 2;
  }
  const std::string path = argv[1];
  const uint32_t width = argc >= 3 ? static_cast<uint32_t>(std::atoi(argv[2])) : 1000;
  const std::string word = argc >= 4 ? argv[3] : "fox";
  const int rounds = argc >= 5 ? std::max(1, std::atoi(argv[4])) : 3;

  if (std::getenv("PAGIX_BENCH_UNPINNED") == nullptr) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(static_cast<unsigned>(std::max(0, sched_getcpu())), &one);
    sched_setaffinity(0, sizeof one, &one);
  }
  if (std::getenv("PAGIX_BENCH_APP_ALLOCATOR") != nullptr) {
    configure_allocator();
  } else if (std::getenv("PAGIX_BENCH_UNPINNED") == nullptr) {
    mallopt(M_MMAP_THRESHOLD, 128 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
  }
  const char* library = std::getenv("PAGIX_PDFIUM_PATH");
  const std::string engine = library != nullptr ? library : PAGIX_SOURCE_ROOT "/vendor/pdfium/linux-x64/lib/libpdfium.so";
  if (const auto error = bind_engine_library(engine)) {
    std::fprintf(stderr, "cannot bind %s: %s\n", engine.c_str(), error->c_str());
    return 1;
  }
  if (std::getenv("PAGIX_BENCH_CALL_TIMES") != nullptr) time_engine_calls();
  int pages = 0;
  {
    auto outcome = open_document(path, std::nullopt);
    auto* opened = std::get_if<OpenSucceeded>(&outcome);
    if (opened == nullptr) {
      std::fprintf(stderr, "cannot open %s\n", path.c_str());
      return 1;
    }
    pages = opened->page_count;
  }

  EventChannel channel = make_event_channel();
  // The worker as the program starts it, with its handlers watched.
  auto watched_handlers = std::make_shared<std::unique_ptr<WatchedHandlers>>(
      std::make_unique<WatchedHandlers>(make_engine_job_handlers()));
  WatchedHandlers& watched = **watched_handlers;
  PdfClient client =
      start_worker_thread(std::move(channel.sender), [watched_handlers](JobReceiver jobs, EventSender events) {
        auto fonts = SystemFontHook::install();
        run_pdf_worker(std::move(jobs), std::move(events), std::nullopt, std::move(*watched_handlers));
      });
  if (client.start_error()) {
    std::fprintf(stderr, "%s\n", client.start_error()->c_str());
    return 1;
  }

  // Alternate the ways and keep each one's best round, so that none profits from a warmer
  // cache than the others.
  const Figures none{1e30, 1e30, 0, 0, 1e30};
  Figures best_worker = none, best_handlers = none, best_direct = none;
  const auto keep_best = [](Figures& best, const Figures& f) {
    best = {std::min(best.render, f.render), std::min(best.search, f.search), f.images, f.matches,
            std::min(best.first_page, f.first_page)};
  };
  WatchedHandlers::Housekeeping worst_housekeeping;
  const auto settle = [&watched, &worst_housekeeping] {
    const WatchedHandlers::Housekeeping h = watched.settle();
    worst_housekeeping = {std::max(worst_housekeeping.wait_ms, h.wait_ms),
                          std::max(worst_housekeeping.trim_ms, h.trim_ms),
                          std::max(worst_housekeeping.load_ms, h.load_ms),
                          std::max(worst_housekeeping.longest_malloc_ms, h.longest_malloc_ms)};
    std::printf("  worker housekeeping: over %.0f ms after its last job; trim %.1f ms, fresh load %.1f ms; "
                "longest allocation here meanwhile %.2f ms\n",
                h.wait_ms, h.trim_ms, h.load_ms, h.longest_malloc_ms);
  };
  for (int r = 0; r < rounds; ++r) {
    const Figures w = run_worker(client, channel.receiver, watched, static_cast<uint64_t>(r) + 1, path, pages, width, word);
    settle();
    // The worker's trim has just given the heap's free pages back, and a way run after it pays
    // for touching them again: each of the other ways starts from a trimmed heap too, as the
    // worker's round does after its quiet spell, and they take turns at going first.
    const bool trims = std::getenv("PAGIX_BENCH_NO_QUIET") == nullptr && std::getenv("PAGIX_BENCH_UNTRIMMED") == nullptr;
    const auto handlers_way = [&] {
      if (trims) trim_heap();
      return run_handlers(path, pages, width, word);
    };
    const auto direct_way = [&] {
      if (trims) trim_heap();
      return run_direct(path, engine, pages, width, word);
    };
    Figures h, d;
    if (r % 2 == 0 && std::getenv("PAGIX_BENCH_HANDLERS_FIRST") == nullptr) {
      d = direct_way();
      h = handlers_way();
    } else {
      h = handlers_way();
      d = direct_way();
    }
    // The handlers again on a thread of their own, without channels: tells the cost of the
    // channels apart from that of running on another thread.
    Figures t;
    std::thread([&] { t = run_handlers(path, pages, width, word); }).join();
    std::printf(
        "round %d: render %.3f / %.3f / %.3f / %.3f s, search %.3f / %.3f / %.3f / %.3f s "
        "(worker / handlers / direct / handlers on a thread); worker housekeeping while its pages were timed: %d\n",
        r + 1, w.render, h.render, d.render, t.render, w.search, h.search, d.search, t.search, w.chores);
    keep_best(best_worker, w);
    keep_best(best_handlers, h);
    keep_best(best_direct, d);
  }
  // The worker's own cost per job, without the render behind it: round trips of a cheap job
  // (PAGIX_BENCH_NO_TRIPS leaves them out).
  if (std::getenv("PAGIX_BENCH_NO_TRIPS") == nullptr) {
    constexpr int TRIPS = 2000;
    const uint64_t generation = static_cast<uint64_t>(rounds) + 1;
    (void)client.try_send(job::Open{path, std::nullopt, generation});
    next_event(channel.receiver);
    auto start = Clock::now();
    for (int i = 0; i < TRIPS; ++i) {
      (void)client.try_send(job::PageSizes{{static_cast<uint32_t>(i % pages)}, generation, static_cast<uint64_t>(i)});
      next_event(channel.receiver);
    }
    const double worker_trip = seconds_since(start) / TRIPS;
    settle();
    auto handlers = make_engine_job_handlers();
    CountingSink sink;
    handlers->run_job(job::Open{path, std::nullopt, 1}, sink);
    start = Clock::now();
    for (int i = 0; i < TRIPS; ++i) {
      handlers->run_job(job::PageSizes{{static_cast<uint32_t>(i % pages)}, 1, static_cast<uint64_t>(i)}, sink);
    }
    const double handler_trip = seconds_since(start) / TRIPS;
    std::printf("page-size job round trip: worker %.1f us, handlers %.1f us, worker cost %.1f us a job\n",
                worker_trip * 1e6, handler_trip * 1e6, (worker_trip - handler_trip) * 1e6);
  }
  std::printf("%s: %d pages at %u px, search \"%s\", best of %d rounds\n", path.c_str(), pages, width, word.c_str(),
              rounds);
  std::printf("worker housekeeping, worst of the rounds: trim %.1f ms, fresh load %.1f ms, longest allocation on "
              "another thread meanwhile %.2f ms\n",
              worst_housekeeping.trim_ms, worst_housekeeping.load_ms, worst_housekeeping.longest_malloc_ms);
  std::printf("first page through the worker (open + render of page 1): %.1f ms\n", best_worker.first_page * 1e3);
  std::printf("render  worker %8.4f s  handlers %8.4f s  direct %8.4f s  (%zu/%zu/%zu images)  worker/direct %.3f"
              "  handlers/direct %.3f\n",
              best_worker.render, best_handlers.render, best_direct.render, best_worker.images, best_handlers.images,
              best_direct.images, best_worker.render / best_direct.render, best_handlers.render / best_direct.render);
  std::printf("search  worker %8.3f s  handlers %8.3f s  direct %8.3f s  (%zu/%zu/%zu hits)  worker/direct %.3f\n",
              best_worker.search, best_handlers.search, best_direct.search, best_worker.matches,
              best_handlers.matches, best_direct.matches, best_worker.search / best_direct.search);
  return 0;
}
