// Scenarios that bind an engine library. A binding lasts as long as the process, so CTest
// runs each test of this file in a process of its own (see CMakeLists.txt).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "fake_pdfium_control.h"
#include "pdf/document.h"
#include "pdf/engine.h"
#include "pdf/engine_memory.h"
#include "pdf/job_handlers.h"
#include "pdf/engine_locate.h"
#include "pdf/pdf_client.h"
#include "pdf/pixel_buffer.h"
#include "pdf/render.h"
#include "pdf/worker.h"
#include "worker_test_support.h"

using namespace pagix::pdf;
using namespace pagix::pdf::testing;
using pagix::pdfium::Api;
namespace fs = std::filesystem;

namespace {

struct TempTree {
  fs::path root;
  TempTree() {
    std::string pattern = (fs::temp_directory_path() / "pagix-bind-XXXXXX").string();
    root = mkdtemp(pattern.data());
  }
  ~TempTree() { fs::remove_all(root); }
  std::string put(const std::string& relative, const std::string& source_file) const {
    fs::create_directories((root / relative).parent_path());
    fs::copy_file(source_file, root / relative);
    return (root / relative).string();
  }
  // A file the fake engine opens (it reads nothing); empty when it cannot be written.
  std::string stub_pdf(const std::string& relative) const {
    fs::create_directories((root / relative).parent_path());
    const std::string path = (root / relative).string();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return {};
    std::fputs("%PDF-1.7\n", out);
    std::fclose(out);
    return path;
  }
  std::string folder(const std::string& relative) const {
    fs::create_directories(root / relative);
    return (root / relative).string();
  }
};

const std::string kLib = ENGINE_LIBRARY_FILE;

// Binds a copy of the fake engine put in `tree` and gives its controls.
fake_pdfium::Control bind_fake_engine(const TempTree& tree) {
  const std::string library = tree.put(kLib, FAKE_PDFIUM_PATH);
  if (auto error = bind_engine_library(library)) throw std::runtime_error("fake engine not bound: " + *error);
  return fake_pdfium::Control::open(library);
}

// Just enough engine work to watch the loop interleave renders with search pages.
class FakeEngineHandlers final : public JobHandlers {
 public:
  bool run_job(PdfJob job, EventSink& events) override {
    if (auto* open = std::get_if<job::Open>(&job)) {
      close_document();
      avail_ = engine_call<&Api::FPDFAvail_Create>(&gate_, &access_);
      doc_ = engine_call<&Api::FPDFAvail_GetDocument>(avail_, nullptr);
      generation_ = open->generation;
      if (doc_ == nullptr) return events.send(event::OpenFailed{"load", generation_}), true;
      return events.send(event::Opened{"fake", generation_, engine_call<&Api::FPDF_GetPageCount>(doc_), 1, 1});
    }
    if (auto* render = std::get_if<job::RenderPage>(&job)) {
      auto page = engine_call<&Api::FPDF_LoadPage>(doc_, render->page);
      const int w = static_cast<int>(render->width), h = w;
      auto bitmap = engine_call<&Api::FPDFBitmap_CreateEx>(w, h, pagix::pdfium::FPDFBitmap_BGRA, nullptr, 0);
      engine_call<&Api::FPDF_RenderPageBitmap>(bitmap, page, 0, 0, w, h, 0, 0);
      engine_call<&Api::FPDFBitmap_Destroy>(bitmap);
      engine_call<&Api::FPDF_ClosePage>(page);
      return events.send(event::PageImage{generation_, render->layout_serial, render->page, static_cast<uint32_t>(w),
                                          static_cast<uint32_t>(h), PixelBuffer(size_t(w) * h * 4), {}});
    }
    if (auto* search = std::get_if<job::Search>(&job)) {
      search_ = *search;
      next_page_ = 0;
    }
    return true;
  }
  bool search_runnable() const override { return search_.has_value() && doc_ != nullptr; }
  bool search_step(EventSink& events) override {
    if (next_page_ >= engine_call<&Api::FPDF_GetPageCount>(doc_)) {
      const auto id = search_->search_id;
      search_.reset();
      events.send(event::SearchHits{{}, generation_, id, true});
      return true;
    }
    auto page = engine_call<&Api::FPDF_LoadPage>(doc_, next_page_);
    auto text = engine_call<&Api::FPDFText_LoadPage>(page);
    const unsigned short query[] = {'w', 0};
    auto handle = engine_call<&Api::FPDFText_FindStart>(text, query, 0UL, 0);
    std::vector<SearchHit> hits;
    while (engine_call<&Api::FPDFText_FindNext>(handle)) hits.push_back({{}, static_cast<uint32_t>(next_page_)});
    engine_call<&Api::FPDFText_FindClose>(handle);
    engine_call<&Api::FPDFText_ClosePage>(text);
    engine_call<&Api::FPDF_ClosePage>(page);
    ++next_page_;
    if (hits.empty()) return true;
    return events.send(event::SearchHits{std::move(hits), generation_, search_->search_id, false});
  }
  void shutdown() override {
    search_.reset();
    close_document();
  }

 private:
  void close_document() {
    if (doc_ != nullptr) engine_call<&Api::FPDF_CloseDocument>(doc_);
    doc_ = nullptr;
    if (avail_ != nullptr) engine_call<&Api::FPDFAvail_Destroy>(avail_);
    avail_ = nullptr;
  }
  pagix::pdfium::FPDF_FILEACCESS access_{0, [](void*, unsigned long, unsigned char*, unsigned long) { return 0; },
                                         nullptr};
  pagix::pdfium::FX_FILEAVAIL gate_{1, [](pagix::pdfium::FX_FILEAVAIL*, size_t, size_t) { return 1; }};
  pagix::pdfium::FPDF_AVAIL avail_ = nullptr;
  pagix::pdfium::FPDF_DOCUMENT doc_ = nullptr;
  uint64_t generation_ = 0;
  std::optional<job::Search> search_;
  int next_page_ = 0;
};

}  // namespace

TEST(EngineBind, AbsoluteFolderInTheVariableIsBoundAndInitialisedOnce) {
  TempTree tree;
  const std::string folder = tree.folder("engine");
  const std::string library = tree.put("engine/" + kLib, FAKE_PDFIUM_PATH);
  ASSERT_EQ(setenv(ENGINE_PATH_VARIABLE, folder.c_str(), 1), 0);

  EXPECT_EQ(locate_and_bind_engine(), std::nullopt);
  ASSERT_TRUE(engine_bound());
  const auto fake = fake_pdfium::Control::open(library);
  EXPECT_EQ(fake.calls("FPDF_InitLibrary"), 1);

  // Bound once per process: later binds load nothing and initialise nothing.
  EXPECT_EQ(bind_engine_library(FAKE_PDFIUM_GARBAGE_PATH), std::nullopt);
  EXPECT_EQ(locate_and_bind_engine(), std::nullopt);
  EXPECT_EQ(fake.calls("FPDF_InitLibrary"), 1);
  fake.set_load_error(5);
  EXPECT_EQ(engine_call<&Api::FPDFAvail_GetDocument>(nullptr, nullptr), nullptr);
  EXPECT_EQ(engine_call<&Api::FPDF_GetLastError>(), 2u);  // no file access given
}

TEST(EngineBind, LibraryLackingAnExportNextToTheProgramGivesWayToTheOneInLib) {
  TempTree tree;
  const std::string program = tree.folder("app");
  tree.put("app/" + kLib, FAKE_PDFIUM_MISSING_EXPORT_PATH);
  const std::string good = tree.put("app/lib/" + kLib, FAKE_PDFIUM_PATH);

  const EngineCandidates candidates = engine_candidates(std::nullopt, program, tree.folder("src"));
  EXPECT_EQ(bind_engine_candidates(candidates, [](const std::string& p) { return bind_engine_library(p); }),
            std::nullopt);
  ASSERT_TRUE(engine_bound());
  EXPECT_EQ(fake_pdfium::Control::open(good).calls("FPDF_InitLibrary"), 1);
}

TEST(EngineBind, RealEngineFromTheVendorFolder) {
  const std::string library = std::string(PAGIX_TEST_SOURCE_ROOT) + "/vendor/pdfium/linux-x64/lib/" + kLib;
  ASSERT_TRUE(fs::is_regular_file(library)) << "run scripts/setup first: " << library;
  ASSERT_EQ(unsetenv(ENGINE_PATH_VARIABLE), 0);

  const EngineCandidates candidates = engine_candidates(std::nullopt, std::nullopt, PAGIX_TEST_SOURCE_ROOT);
  ASSERT_FALSE(candidates.paths.empty());
  EXPECT_EQ(candidates.paths.front(), library);
  EXPECT_EQ(bind_engine_candidates(candidates, [](const std::string& p) { return bind_engine_library(p); }),
            std::nullopt);
  ASSERT_TRUE(engine_bound());

  // A document the engine cannot read: refused, with an error code, through the lock.
  pagix::pdfium::FPDF_FILEACCESS empty{0, [](void*, unsigned long, unsigned char*, unsigned long) { return 0; },
                                       nullptr};
  pagix::pdfium::FX_FILEAVAIL all{1, [](pagix::pdfium::FX_FILEAVAIL*, size_t, size_t) { return 1; }};
  const auto load_empty = [&] {
    pagix::pdfium::FPDF_AVAIL avail = engine_call<&Api::FPDFAvail_Create>(&all, &empty);
    pagix::pdfium::FPDF_DOCUMENT doc = engine_call<&Api::FPDFAvail_GetDocument>(avail, nullptr);
    engine_call<&Api::FPDFAvail_Destroy>(avail);
    return doc;
  };
  EXPECT_EQ(load_empty(), nullptr);
  EXPECT_NE(engine_call<&Api::FPDF_GetLastError>(), pagix::pdfium::FPDF_ERR_SUCCESS);

  EXPECT_EQ(bind_engine_library(FAKE_PDFIUM_GARBAGE_PATH), std::nullopt);  // already bound: nothing loaded
  EXPECT_EQ(load_empty(), nullptr);
}

TEST(EngineBind, LongSearchLetsARenderThroughWithinOnePage) {
  TempTree tree;
  const auto fake = bind_fake_engine(tree);
  fake.set_page_count(300);
  fake.set_search_hits(1);
  fake.set_search_delay_us(500);
  constexpr int kHeldPage = 40;  // 0-based page whose search step the test holds
  fake.gate_arm("FPDFText_FindStart", kHeldPage + 1);

  EventChannel channel = make_event_channel();
  std::promise<void> finished;
  auto done = finished.get_future();
  {
    PdfClient client = start_worker_thread(std::move(channel.sender), [&](JobReceiver jobs, EventSender events) {
      run_pdf_worker(std::move(jobs), std::move(events), std::nullopt, std::make_unique<FakeEngineHandlers>());
      finished.set_value();
    });
    ASSERT_TRUE(client.try_send(job::Open{"/tmp/long.pdf", std::nullopt, 1}).sent());
    ASSERT_TRUE(client.try_send(job::Search{"w", 1, 7}).sent());
    fake.gate_wait();  // the worker is inside page 40's step
    ASSERT_TRUE(client.try_send(job::RenderPage{1, 3, 12, 64, 0}).sent());
    fake.gate_open();

    std::vector<std::string> order;
    for (;;) {
      auto event = channel.receiver.receive();
      ASSERT_TRUE(event.has_value());
      if (auto* hits = std::get_if<event::SearchHits>(&*event)) {
        if (hits->finished) break;
        order.push_back("hits " + std::to_string(hits->hits.front().page));
      } else if (std::holds_alternative<event::PageImage>(*event)) {
        order.push_back("image");
      }
    }
    // The render ran right after the page that was under way when it was sent.
    ASSERT_EQ(order.size(), 301u);
    EXPECT_EQ(order[kHeldPage], "hits " + std::to_string(kHeldPage));
    EXPECT_EQ(order[kHeldPage + 1], "image");
    EXPECT_EQ(order[kHeldPage + 2], "hits " + std::to_string(kHeldPage + 1));

    // The engine's own log agrees: the render came between two page steps.
    const std::string log = fake.log();
    const auto render_at = log.find("FPDF_RenderPageBitmap 12");
    ASSERT_NE(render_at, std::string::npos);
    const std::string before = log.substr(0, render_at);
    size_t starts = 0;
    for (size_t at = before.find("FPDFText_FindStart"); at != std::string::npos;
         at = before.find("FPDFText_FindStart", at + 1)) {
      ++starts;
    }
    EXPECT_EQ(starts, static_cast<size_t>(kHeldPage + 1));
  }
  done.wait();
  EXPECT_EQ(fake.calls("FPDF_CloseDocument"), 1);  // the worker closed its document on the way out
}

// The open tries a refused password once more in its prepared form, on the same file, and
// only when that form differs; one refused try is all a plain wrong password costs.
TEST(EngineBind, RefusedPasswordIsTriedOnceMoreInItsPreparedForm) {
  TempTree tree;
  const auto fake = bind_fake_engine(tree);
  const std::string file = tree.stub_pdf("docs/locked.pdf");
  ASSERT_FALSE(file.empty());
  using Password = std::optional<std::string>;
  struct Case {
    const char* name;
    Password typed;
    Password prepared;
    bool opens;
    int loads;
  };
  const Case cases[] = {
      {"right as typed", "SaSLprep", std::nullopt, true, 1},
      {"wrong, no prepared form", "wrong", std::nullopt, false, 1},
      {"wrong, prepared form the same", "wrong", "wrong", false, 1},
      {"typed unprepared, prepared right", "S\xC2\xAASL\xC2\xADprep", "SaSLprep", true, 2},
      {"both wrong", "wr\xC2\xADong", "wrong", false, 2},
      {"prepared form with a NUL", "wr\xC2\xADong", std::string("Sa\0SLprep", 9), false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.reset();
    fake.set_password("SaSLprep");
    const OpenOutcome outcome = open_document(file, c.typed, c.prepared);
    EXPECT_EQ(std::holds_alternative<OpenSucceeded>(outcome), c.opens);
    if (!c.opens) {
      EXPECT_TRUE(std::holds_alternative<OpenNeedsPassword>(outcome));
    }
    EXPECT_EQ(fake.calls("FPDFAvail_GetDocument"), c.loads);
  }
}

namespace {
uint64_t g_heap = 0;
uint64_t test_heap() { return g_heap; }

struct CollectingSink final : EventSink {
  bool send(WorkerEvent event) override {
    events.push_back(std::move(event));
    return true;
  }
  std::vector<WorkerEvent> events;
};
}  // namespace

// The engine keeps what it parsed until its document closes; once the heap has grown past the
// bound over a few jobs, the handlers swap in a fresh load of the same file, between jobs. A
// document that needed a password is never loaded again (none is kept), nor is a changed file.
TEST(EngineBind, GrownDocumentIsLoadedAfreshOnlyWithoutPasswordAndUnchanged) {
  TempTree tree;
  const auto fake = bind_fake_engine(tree);
  const std::string file = tree.stub_pdf("docs/long.pdf");
  ASSERT_FALSE(file.empty());
  struct Case {
    const char* name;
    const char* needed_password;  // what the fake engine asks for, or null
    uint64_t growth;              // heap above the reading at open
    int jobs;                     // renders before the loop finds nothing waiting
    bool touch_file;              // the file's time changes after the open
    int loads;                    // FPDFAvail_GetDocument calls in all
    bool quiet = true;            // a quiet spell follows; otherwise only the look between jobs
  };
  constexpr int kBusyJobs = ENGINE_GROWTH_MIN_JOBS * ENGINE_GROWTH_BUSY_JOBS_FACTOR;
  const Case cases[] = {
      // A quiet spell: the idle share of the bound applies.
      {"grown past the idle bound", nullptr, ENGINE_GROWTH_BOUND / 4 + 1, 4, false, 2},
      {"grown to the idle bound", nullptr, ENGINE_GROWTH_BOUND / 4, 4, false, 1},
      {"grown, too few jobs yet", nullptr, ENGINE_GROWTH_BOUND * 4, 2, false, 1},
      {"opened with a password", "secret", ENGINE_GROWTH_BOUND * 4, 8, false, 1},
      {"file changed since the open", nullptr, ENGINE_GROWTH_BOUND * 4, 8, true, 1},
      // Between jobs, whatever the pace: the full bound.
      {"between jobs, grown past the bound", nullptr, ENGINE_GROWTH_BOUND + 1, kBusyJobs, false, 2, false},
      {"between jobs, grown past the bound, too few jobs", nullptr, ENGINE_GROWTH_BOUND + 1, kBusyJobs - 1, false, 1,
       false},
      {"between jobs, grown past the idle bound only", nullptr, ENGINE_GROWTH_BOUND, kBusyJobs, false, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.reset();
    if (c.needed_password != nullptr) fake.set_password(c.needed_password);
    std::unique_ptr<JobHandlers> handlers = make_engine_job_handlers(test_heap);
    CollectingSink sink;
    g_heap = 100u << 20;
    const std::optional<std::string> password =
        c.needed_password ? std::optional<std::string>(c.needed_password) : std::nullopt;
    ASSERT_TRUE(handlers->run_job(job::Open{file, password, 1}, sink));
    ASSERT_TRUE(std::holds_alternative<event::Opened>(sink.events.front()));
    if (c.touch_file) {
      const struct timespec later[2] = {{0, UTIME_OMIT}, {1, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), later, 0), 0);
    }
    g_heap += c.growth;
    for (int i = 0; i < c.jobs; ++i) ASSERT_TRUE(handlers->run_job(job::RenderPage{1, 1, 0, 64, 0}, sink));
    if (c.quiet) {
      for (int i = 0; i < 4 && handlers->quiet() != Chore::None; ++i) {
      }
      EXPECT_EQ(handlers->quiet(), Chore::None);  // the spell has had its share
    } else {
      handlers->nothing_waits();
      EXPECT_EQ(handlers->nothing_waits(), Chore::None);  // a second look finds nothing more to do
    }
    EXPECT_EQ(fake.calls("FPDFAvail_GetDocument"), c.loads);
    EXPECT_EQ(fake.calls("FPDF_CloseDocument"), c.loads - 1);  // the grown document went, the fresh one stays
    if (c.loads > 1) {
      // The grown document closes before the availability record it was loaded through.
      const std::string log = fake.log();
      const size_t fresh = log.rfind("FPDFAvail_GetDocument");
      const size_t closed = log.find("FPDF_CloseDocument", fresh);
      ASSERT_NE(closed, std::string::npos);
      EXPECT_LT(closed, log.find("FPDFAvail_Destroy", fresh)) << log.substr(fresh);
    }
    // The document in place still renders, unless its file changed: then every job says so.
    sink.events.clear();
    ASSERT_TRUE(handlers->run_job(job::RenderPage{1, 2, 0, 64, 0}, sink));
    ASSERT_EQ(sink.events.size(), 1u);
    if (c.touch_file) {
      const auto* failed = std::get_if<event::RenderFailed>(&sink.events.front());
      ASSERT_NE(failed, nullptr) << describe_event(sink.events.front());
      EXPECT_EQ(failed->cause, FailureCause::FileChanged);
    } else {
      EXPECT_TRUE(std::holds_alternative<event::PageImage>(sink.events.front())) << describe_event(sink.events.front());
    }
  }
}

// A fresh load for memory's sake is housekeeping: a job that comes meanwhile stops it and goes
// first. The document in place stays as it was (its next job does not count it as stale), and
// the fresh load runs once nothing waits.
TEST(EngineBind, AJobThatComesDuringAFreshLoadStopsIt) {
  TempTree tree;
  const auto fake = bind_fake_engine(tree);
  const std::string file = tree.stub_pdf("docs/long.pdf");
  ASSERT_FALSE(file.empty());
  fake.reset();
  fake.set_load_reads(8, 512);
  std::unique_ptr<JobHandlers> handlers = make_engine_job_handlers(test_heap);
  bool waiting = false;
  handlers->watch_waiting_jobs([&waiting] { return waiting; });
  CollectingSink sink;
  g_heap = 100u << 20;
  ASSERT_TRUE(handlers->run_job(job::Open{file, std::nullopt, 1}, sink));
  g_heap += ENGINE_GROWTH_BOUND + 1;
  for (int i = 0; i < ENGINE_GROWTH_MIN_JOBS * ENGINE_GROWTH_BUSY_JOBS_FACTOR; ++i) {
    ASSERT_TRUE(handlers->run_job(job::RenderPage{1, 1, 0, 64, 0}, sink));
  }
  const auto render_answers = [&] {
    sink.events.clear();
    EXPECT_TRUE(handlers->run_job(job::RenderPage{1, 2, 0, 64, 0}, sink));
    return sink.events.size() == 1 && std::holds_alternative<event::PageImage>(sink.events.front());
  };
  waiting = true;
  handlers->nothing_waits();
  EXPECT_EQ(fake.calls("FPDFAvail_GetDocument"), 2);
  EXPECT_EQ(fake.calls("FPDF_CloseDocument"), 1) << "the stopped fresh load went, the document in place stays";
  waiting = false;
  EXPECT_TRUE(render_answers());
  EXPECT_EQ(fake.calls("FPDFAvail_GetDocument"), 2) << "loaded afresh as though stale";
  EXPECT_EQ(handlers->nothing_waits(), Chore::FreshLoad);
  EXPECT_EQ(fake.calls("FPDFAvail_GetDocument"), 3);
  EXPECT_EQ(fake.calls("FPDF_CloseDocument"), 2);
  EXPECT_EQ(handlers->nothing_waits(), Chore::None);
  EXPECT_TRUE(render_answers());
}

// A page's buffer may be one let go of by an earlier page of the same size, holding that page:
// when the engine cannot fill it white first, the page fails instead of showing it. Such
// buffers are kept only until the quiet spell's trim.
TEST(EngineBind, APageThatCannotBeFilledWhiteIsNotShown) {
  TempTree tree;
  const auto fake = bind_fake_engine(tree);
  const std::string file = tree.stub_pdf("docs/page.pdf");
  ASSERT_FALSE(file.empty());
  fake.reset();
  release_kept_pixel_memory();
  std::unique_ptr<JobHandlers> handlers = make_engine_job_handlers();
  CollectingSink sink;
  ASSERT_TRUE(handlers->run_job(job::Open{file, std::nullopt, 1}, sink));
  for (const bool fill_fails : {false, true}) {
    SCOPED_TRACE(fill_fails);
    fake.set_fill_fails(fill_fails ? 1 : 0);
    sink.events.clear();
    ASSERT_TRUE(handlers->run_job(job::RenderPage{1, 1, 0, 200, 0}, sink));
    ASSERT_EQ(sink.events.size(), 1u);
    if (!fill_fails) {
      auto& image = std::get<event::PageImage>(sink.events.front());
      EXPECT_TRUE(std::all_of(image.pixels.begin(), image.pixels.end(), [](uint8_t b) { return b == 255; }));
      // What a later page would find in the buffer, were it not filled.
      std::fill(image.pixels.begin(), image.pixels.end(), uint8_t{0x5a});
      sink.events.clear();
      EXPECT_EQ(kept_pixel_memory().mappings, 1u);
    } else {
      const auto* failed = std::get_if<event::RenderFailed>(&sink.events.front());
      ASSERT_NE(failed, nullptr) << describe_event(sink.events.front());
      EXPECT_EQ(failed->message.rfind(MSG_RENDER_FAILED, 0), 0u);
    }
  }
  // The quiet spell's trim gives every kept buffer back.
  ASSERT_EQ(kept_pixel_memory().mappings, 1u);
  EXPECT_EQ(handlers->quiet(), Chore::Trim);
  EXPECT_EQ(kept_pixel_memory().mappings, 0u);
}

// The worker gives the engine its system-font hook before the first document loads, and takes
// it back, with the engine's default record, only once its document is closed.
TEST(EngineBind, SystemFontHookSpansTheWorkersDocuments) {
  TempTree tree;
  const std::string library = tree.put("engine/" + kLib, FAKE_PDFIUM_PATH);
  ASSERT_EQ(setenv(ENGINE_PATH_VARIABLE, library.c_str(), 1), 0);
  const std::string file = tree.stub_pdf("docs/a.pdf");
  ASSERT_FALSE(file.empty());
  const auto fake = fake_pdfium::Control::open(library);
  std::promise<void> finished;
  auto done = finished.get_future();
  {
    EventChannel channel = make_event_channel();
    PdfClient client = start_worker_thread(std::move(channel.sender), [&](JobReceiver jobs, EventSender events) {
      pdf_worker_main(std::move(jobs), std::move(events));
      finished.set_value();
    });
    ASSERT_TRUE(client.try_send(job::Open{file, std::nullopt, 1}).sent());
    auto opened = channel.receiver.receive();
    ASSERT_TRUE(opened.has_value());
    ASSERT_TRUE(std::holds_alternative<event::Opened>(*opened)) << describe_event(*opened);
  }  // the handle goes: the worker ends
  done.wait();
  const std::string log = fake.log();

  const char* order[] = {"FPDF_InitLibrary",
                         "FPDF_GetDefaultSystemFontInfo",
                         "FPDF_SetSystemFontInfo hook",
                         "FPDFAvail_GetDocument",
                         "FPDF_CloseDocument",
                         "FPDF_SetSystemFontInfo null",
                         "DefaultSystemFontInfo.Release",
                         "FPDF_FreeDefaultSystemFontInfo"};
  size_t at = 0;
  for (const char* call : order) {
    const size_t found = log.find(std::string(call) + "\n", at);
    ASSERT_NE(found, std::string::npos) << call << " missing or out of order in:\n" << log;
    at = found;
  }
  EXPECT_EQ(fake.calls("FPDF_SetSystemFontInfo"), 2);
  EXPECT_EQ(fake.calls("FPDF_GetDefaultSystemFontInfo"), 1);
}

// ---- what one piece of engine work may read ---------------------------------------------------

namespace {

constexpr unsigned long kBlock = 1ul << 20;
constexpr uint64_t kFileLength = 2ull << 20;  // a sparse hole after the header
// The block that takes the count past the bound is still read; the next is refused.
constexpr long kBlocksWithinBound = static_cast<long>(READ_BOUND_MIN / kBlock) + 1;

// A file of `length` bytes (a sparse hole after the header) for the fake engine to read.
std::string file_of(const TempTree& tree, const std::string& relative, uint64_t length) {
  const std::string path = tree.stub_pdf(relative);
  if (path.empty() || ::truncate(path.c_str(), static_cast<off_t>(length)) != 0) return {};
  return path;
}

}  // namespace

// A damaged file can keep the engine reading it over and over: each load may read its bound
// (for a small file 1 GiB), no more, and one that met it is a damaged file whatever the engine
// made of it (the fake returns a document after a refused block). A repair's worth of reading
// is never refused.
TEST(EngineBind, OneLoadReadsAtMostItsBound) {
  TempTree tree;
  const auto fake = bind_fake_engine(tree);
  const std::string file = file_of(tree, "docs/damaged.pdf", kFileLength);
  ASSERT_FALSE(file.empty());
  using Password = std::optional<std::string>;
  const Password typed = "S\xC2\xAASL\xC2\xADprep";
  struct Case {
    const char* name;
    long blocks;  // each load call's reading; negative: until refused
    Password typed;
    Password prepared;
    bool opens;
    int loads;
    long reads;
  };
  const Case cases[] = {
      {"a repair's worth, 150 times the file", 300, std::nullopt, std::nullopt, true, 1, 300},
      {"without end", -1, std::nullopt, std::nullopt, false, 1, kBlocksWithinBound + 1},
      {"the prepared password's load counts on its own", 700, typed, "SaSLprep", true, 2, 1400},
      {"a first load without end tries no second", -1, typed, "SaSLprep", false, 1, kBlocksWithinBound + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.reset();
    fake.set_load_reads(c.blocks, kBlock);
    if (c.typed) fake.set_password("SaSLprep");
    const OpenOutcome outcome = open_document(file, c.typed, c.prepared);
    if (c.opens) {
      EXPECT_TRUE(std::holds_alternative<OpenSucceeded>(outcome));
    } else {
      const auto* refused = std::get_if<OpenRefused>(&outcome);
      ASSERT_NE(refused, nullptr);
      EXPECT_EQ(refused->message, "손상되었거나 지원하지 않는 PDF 형식입니다.");
    }
    EXPECT_EQ(fake.calls("FPDFAvail_GetDocument"), c.loads);
    EXPECT_EQ(fake.calls("FPDF_GetBlock"), c.reads);
  }
}

// A job sent while the engine reads waits in the job channel, not in the worker's list: the
// gate looks there itself, refuses at once when a newer open or a close waits, and the waiting
// job then runs as the loop orders it. Any other job lets the load read on.
TEST(EngineBind, ANewerOpenOrACloseStopsTheReadingOfALoadAtOnce) {
  TempTree tree;
  const auto fake = bind_fake_engine(tree);
  const std::string file = file_of(tree, "docs/damaged.pdf", kFileLength);
  ASSERT_FALSE(file.empty());
  constexpr int kHeldRead = 10;
  const std::string damaged = "OpenFailed gen=1 message=손상되었거나 지원하지 않는 PDF 형식입니다.";
  struct Case {
    const char* name;
    PdfJob sent;  // while the first open's 10th block is being read
    long reads;
    std::vector<std::string> answers;
  };
  const Case cases[] = {
      {"a newer open", job::Open{file, std::nullopt, 2}, kHeldRead, {damaged, "Opened gen=2"}},
      {"a close", job::CloseDocument{1}, kHeldRead, {damaged, "DocumentClosed gen=1"}},
      {"page sizes", job::PageSizes{{0}, 1, 5}, kBlocksWithinBound + 1,
       {damaged, "PageSizesFailed gen=1 request=5 message=열린 PDF 문서가 없습니다."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.reset();
    fake.set_load_reads(-1, kBlock);
    fake.gate_arm("FPDF_GetBlock", kHeldRead);
    EventChannel channel = make_event_channel();
    std::promise<void> finished;
    auto done = finished.get_future();
    {
      PdfClient client = start_worker_thread(std::move(channel.sender), [&](JobReceiver jobs, EventSender events) {
        run_pdf_worker(std::move(jobs), std::move(events), std::nullopt, make_engine_job_handlers());
        finished.set_value();
      });
      ASSERT_TRUE(client.try_send(job::Open{file, std::nullopt, 1}).sent());
      fake.gate_wait();
      fake.set_load_reads(0, kBlock);  // later loads read nothing
      ASSERT_TRUE(client.try_send(PdfJob(c.sent)).sent());
      fake.gate_open();
      std::vector<std::string> answers;
      while (answers.size() < c.answers.size()) {
        auto event = channel.receiver.receive();
        ASSERT_TRUE(event.has_value());
        answers.push_back(event_text(*event));
      }
      EXPECT_EQ(answers, c.answers);
      EXPECT_EQ(fake.calls("FPDF_GetBlock"), c.reads);
    }
    done.wait();
  }
}

// The engine's record cannot describe a file of 4 GiB or more everywhere, and its repair pass
// over a large hole reads for minutes: such a file is refused before the engine sees it.
TEST(EngineBind, FileOfFourGibibytesIsRefusedBeforeTheEngineSeesIt) {
  TempTree tree;
  const auto fake = bind_fake_engine(tree);
  constexpr uint64_t kGiB = uint64_t{1} << 30;
  struct Case {
    const char* name;
    uint64_t length;  // sparse: costs no disk
    bool refused;
  };
  const Case cases[] = {
      {"a byte short of 4 GiB", 4 * kGiB - 1, false},
      {"4 GiB", 4 * kGiB, true},
      {"4 GiB and 1 MiB", 4 * kGiB + (1u << 20), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.reset();
    const std::string file = file_of(tree, std::string("docs/") + c.name + ".pdf", c.length);
    ASSERT_FALSE(file.empty());
    const OpenOutcome outcome = open_document(file, std::nullopt);
    if (c.refused) {
      const auto* refused = std::get_if<OpenRefused>(&outcome);
      ASSERT_NE(refused, nullptr);
      EXPECT_EQ(refused->message, "PDF를 열 수 없습니다: 4 GiB 이상인 파일은 열 수 없습니다.");
      EXPECT_EQ(fake.calls("FPDFAvail_GetDocument"), 0);
    } else {
      EXPECT_TRUE(std::holds_alternative<OpenSucceeded>(outcome));
      EXPECT_EQ(fake.calls("FPDFAvail_GetDocument"), 1);
    }
  }
}
