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
#include <QGuiApplication>
#include <malloc.h>
#include <sched.h>
#include <algorithm>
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
#include "pdf/pdf_client.h"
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
  Chore nothing_waits() override { return inner_->nothing_waits(); }
  Chore quiet() override {
    const auto start = Clock::now();
    const Chore chore = inner_->quiet();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::lock_guard lock(mutex_);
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
  std::mutex mutex_;
  std::condition_variable changed_;
  bool settled_ = true;
  double trim_ms_ = 0, load_ms_ = 0;
};

struct Figures {
  double render = 0;
  double search = 0;
  size_t images = 0;
  size_t matches = 0;
  double first_page = 0;  // worker only: open sent → first page's image received
};

// Waits for the next event of the kinds the bench asked for.
WorkerEvent next_event(EventReceiver& events) {
  std::optional<WorkerEvent> e = events.receive();
  if (!e) {
    std::fprintf(stderr, "the worker ended\n");
    std::exit(1);
  }
  return std::move(*e);
}

Figures run_worker(PdfClient& client, EventReceiver& events, uint64_t generation, const std::string& path,
                   int pages, uint32_t width, const std::string& word) {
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
  auto start = Clock::now();
  for (int p = 0; p < pages; ++p) handlers->run_job(job::RenderPage{1, 1, p, width, 0}, sink);
  f.render = seconds_since(start);
  start = Clock::now();
  handlers->run_job(job::Search{word, 1, 1}, sink);
  while (handlers->search_runnable()) handlers->search_step(sink);
  f.search = seconds_since(start);
  f.images = sink.images;
  f.matches = sink.matches;
  return f;
}

// The same engine work as a render job: page, bitmap, draw (the form too), copy, character boxes.
size_t render_direct(api::FPDF_DOCUMENT doc, api::FPDF_FORMHANDLE form, int index, uint32_t width) {
  PageHandle page(engine_call<&api::Api::FPDF_LoadPage>(doc, index));
  const float w = engine_call<&api::Api::FPDF_GetPageWidthF>(page.get());
  const float h = engine_call<&api::Api::FPDF_GetPageHeightF>(page.get());
  const int W = static_cast<int>(width);
  const int H = std::max(1, static_cast<int>(std::lround(static_cast<double>(h) * W / w)));
  BitmapHandle bitmap(engine_call<&api::Api::FPDFBitmap_CreateEx>(W, H, api::FPDFBitmap_BGRA, nullptr, 0));
  engine_call<&api::Api::FPDFBitmap_FillRect>(bitmap.get(), 0, 0, W, H, 0xFFFFFFFFul);
  engine_call<&api::Api::FPDF_RenderPageBitmap>(bitmap.get(), page.get(), 0, 0, W, H, 0, 0x11);
  if (form != nullptr) engine_call<&api::Api::FPDF_FFLDraw>(form, bitmap.get(), page.get(), 0, 0, W, H, 0, 0x11);
  const auto* buffer = static_cast<const uint8_t*>(engine_call<&api::Api::FPDFBitmap_GetBuffer>(bitmap.get()));
  const int stride = engine_call<&api::Api::FPDFBitmap_GetStride>(bitmap.get());
  std::vector<uint8_t> pixels(buffer, buffer + static_cast<size_t>(stride) * H);
  size_t chars = 0;
  {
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
  return pixels.size() + chars;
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

Figures run_direct(const std::string& path, int pages, uint32_t width, const std::string& word) {
  Figures f;
  auto outcome = open_document(path, std::nullopt);
  auto* opened = std::get_if<OpenSucceeded>(&outcome);
  if (opened == nullptr) std::exit(1);
  const api::FPDF_DOCUMENT doc = opened->document->document();
  const api::FPDF_FORMHANDLE form = opened->document->form();
  render_direct(doc, form, 0, width);
  auto start = Clock::now();
  for (int p = 0; p < pages; ++p) f.images += render_direct(doc, form, p, width) > 0 ? 1 : 0;
  f.render = seconds_since(start);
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
    const Figures w = run_worker(client, channel.receiver, static_cast<uint64_t>(r) + 1, path, pages, width, word);
    settle();
    const Figures h = run_handlers(path, pages, width, word);
    const Figures d = run_direct(path, pages, width, word);
    // The handlers again on a thread of their own, without channels: tells the cost of the
    // channels apart from that of running on another thread.
    Figures t;
    std::thread([&] { t = run_handlers(path, pages, width, word); }).join();
    std::printf(
        "round %d: render %.3f / %.3f / %.3f / %.3f s, search %.3f / %.3f / %.3f / %.3f s "
        "(worker / handlers / direct / handlers on a thread)\n",
        r + 1, w.render, h.render, d.render, t.render, w.search, h.search, d.search, t.search);
    keep_best(best_worker, w);
    keep_best(best_handlers, h);
    keep_best(best_direct, d);
  }
  // The worker's own cost per job, without the render behind it: round trips of a cheap job.
  {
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
  std::printf("render  worker %8.4f s  handlers %8.4f s  direct %8.4f s  (%zu/%zu/%zu images)  worker/direct %.3f\n",
              best_worker.render, best_handlers.render, best_direct.render, best_worker.images, best_handlers.images,
              best_direct.images, best_worker.render / best_direct.render);
  std::printf("search  worker %8.3f s  handlers %8.3f s  direct %8.3f s  (%zu/%zu/%zu hits)  worker/direct %.3f\n",
              best_worker.search, best_handlers.search, best_direct.search, best_worker.matches,
              best_handlers.matches, best_direct.matches, best_worker.search / best_direct.search);
  return 0;
}
