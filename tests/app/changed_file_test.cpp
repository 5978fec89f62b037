// The controller and the engine's job handlers together (the engine a fake one), over a file
// that changes on disk while it is open: the user is told once, in the change's own words,
// the status line stops calling the view healthy, and what was shown stays.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "app/app.h"
#include "app_fakes.h"
#include "fake_pdfium_control.h"
#include "pdf/engine.h"
#include "pdf/job_handlers.h"

using namespace pagix::app;
using namespace pagix::app::testing;
namespace pdf = pagix::pdf;
namespace fs = std::filesystem;

namespace {

constexpr const char* kChanged = "문서 파일이 열린 뒤에 바뀌었습니다. 파일을 다시 여세요.";
constexpr std::size_t kLength = 4096;

struct CollectingSink final : pdf::EventSink {
  bool send(pdf::WorkerEvent event) override {
    events.push_back(std::move(event));
    return true;
  }
  std::deque<pdf::WorkerEvent> events;
};

void write_bytes(const std::string& path, char fill, std::size_t length, std::ios::openmode mode) {
  std::ofstream out(path, std::ios::binary | mode);
  out << std::string(length, fill);
}

// Sets the modification time to a fixed second far from now: the kernel's coarse timestamps
// could leave a quick rewrite with the time it had.
void set_mtime(const std::string& path, time_t seconds) {
  const struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class ChangedFile : public ::testing::Test, protected FakedApp {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/pagix-changed-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    library_ = (dir_ / pdf::ENGINE_LIBRARY_FILE).string();
    fs::copy_file(FAKE_PDFIUM_PATH, library_);
    ASSERT_EQ(pdf::bind_engine_library(library_), std::nullopt);
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  // A six-page document in `file` as it was before any change, and a worker that has seen none.
  void start_afresh(const std::string& file) {
    fake.reset();
    fake.set_page_count(6);
    write_bytes(file, '%', kLength, std::ios::trunc);
    set_mtime(file, 1'500'000'000);
    handlers = pdf::make_engine_job_handlers();
  }

  // Runs every job the controller sent through the handlers and hands their answers back to
  // the controller, until nothing more moves.
  void settle() {
    for (int round = 0; round < 64; ++round) {
      clock.advance_ms(45);
      app.poll_worker_events(w, events);
      for (const PageRow& row : w.pages_model.rows)
        if (row.image) last_shown[row.page_number] = row.image;
      if (log.jobs.empty() && events.queue.empty() && app.pending_renders().empty() && !app.page_size_job()) return;
      for (pdf::PdfJob& job : std::exchange(log.jobs, {})) ASSERT_TRUE(handlers->run_job(std::move(job), sink));
      while (handlers->search_runnable()) ASSERT_TRUE(handlers->search_step(sink));
      for (pdf::WorkerEvent& event : std::exchange(sink.events, {})) events.queue.push_back(std::move(event));
    }
    FAIL() << "the controller and the worker did not settle";
  }

  inline static fs::path dir_;
  inline static std::string library_;
  fake_pdfium::Control fake = fake_pdfium::Control::open(library_);
  std::unique_ptr<pdf::JobHandlers> handlers = pdf::make_engine_job_handlers();
  CollectingSink sink;
  std::map<int32_t, SharedPage> last_shown;  // by 1-based page, what its row last showed
};

TEST_F(ChangedFile, FailuresAfterTheChangeAreToldOnceAndWhatWasShownStays) {
  const std::string file = (dir_ / "long.pdf").string();
  struct Case {
    const char* name;
    std::function<void()> change;
    bool changed;
  };
  const Case cases[] = {
      {"appended to", [&] { write_bytes(file, 'a', 100, std::ios::app); }, true},
      {"overwritten in place, same size",
       [&] {
         write_bytes(file, 'o', kLength, std::ios::trunc);
         set_mtime(file, 1'000'000'000);
       },
       true},
      {"truncated", [&] { ASSERT_EQ(::truncate(file.c_str(), kLength / 2), 0); }, true},
      {"left alone", [] {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_afresh(file);
    app.open_document(w, file, std::nullopt);
    settle();
    ASSERT_TRUE(w.has_document);
    ASSERT_EQ(w.pages_model.rows.size(), 1u);
    const SharedPage first_page = w.pages_model.rows[0].image;
    ASSERT_TRUE(first_page);
    EXPECT_EQ(w.status_text, "1 / 6 페이지 · 1장 보기 · 내 PC에서 열람 중");

    c.change();
    fake.set_pages_unreadable(1);  // what the engine finds at the old offsets

    app.go_to_page(w, 3);  // page sizes fail
    settle();
    const std::string sizes_failure = "3페이지 크기를 읽을 수 없습니다: PDFium이 페이지를 불러오지 못했습니다";
    EXPECT_EQ(w.error_text, c.changed ? kChanged : sizes_failure);
    app.dismiss_error(w);

    app.submit_search(w, "fox");  // the search fails on its first page
    settle();
    EXPECT_EQ(w.search_status, "검색 중단");
    EXPECT_EQ(w.error_text, c.changed ? "" : "1페이지 검색 실패: PDFium이 페이지를 불러오지 못했습니다");
    app.dismiss_error(w);

    app.go_to_page(w, 1);  // shown from the cache, no engine work
    settle();
    ASSERT_EQ(w.pages_model.rows.size(), 1u);
    EXPECT_EQ(w.pages_model.rows[0].image, first_page);
    app.rotate_clockwise(w);  // a render that fails
    settle();
    EXPECT_EQ(w.error_text, c.changed ? "" : "1페이지를 렌더링하지 못했습니다: 페이지를 읽을 수 없습니다.");
    EXPECT_FALSE(w.busy);
    if (c.changed) {
      EXPECT_EQ(w.status_text, kChanged);
    } else {
      EXPECT_EQ(w.status_text, "1 / 6 페이지 · 1장 보기 · 내 PC에서 열람 중");
    }
    EXPECT_EQ(fake.calls("FPDFAvail_GetDocument"), 1);
    app.dismiss_error(w);
  }
}

// A relayout after the change asks for renders that cannot be made: the page keeps the last
// picture it had, drawn at its new size, and the loading mark does not come back.
TEST_F(ChangedFile, ARelayoutKeepsThePagesLastPicture) {
  const std::string file = (dir_ / "relayout.pdf").string();
  struct Case {
    const char* name;
    std::function<void()> before;  // on the file as it was opened
    std::function<void()> after;   // once it has changed
    int32_t page;                  // shown at the end, 1-based
  };
  const Case cases[] = {
      {"the view narrows under the shown page", [] {},
       [&] {
         app.viewport_resized(w, 600, 560);
         settle();
       },
       1},
      {"a failure's banner narrows the view, then the page that was shown comes back", [] {},
       [&] {
         app.go_to_page(w, 3);  // page sizes fail: the banner
         settle();
         app.viewport_resized(w, 720, 590);
         settle();
         app.go_to_page(w, 1);
         // At once, not only once its render has failed.
         ASSERT_EQ(w.pages_model.rows.size(), 1u);
         EXPECT_EQ(w.pages_model.rows[0].image, last_shown[1]);
         EXPECT_FALSE(w.pages_model.rows[0].loading);
         settle();
       },
       1},
      {"a page last shown at another width comes back, and its render tells of the change",
       [&] {
         app.go_to_page(w, 2);
         settle();
         app.go_to_page(w, 1);
         settle();
         app.viewport_resized(w, 600, 560);
         settle();
       },
       [&] {
         app.go_to_page(w, 2);
         settle();
       },
       2},
  };
  // The engine reading the changed file at the old offsets may fail, or "succeed" with a page
  // that is not the document's: the answer is the change either way.
  for (const bool engine_fails : {true, false})
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SCOPED_TRACE(engine_fails ? "the engine fails" : "the engine draws something");
    start_afresh(file);
    app.viewport_resized(w, 720, 650);
    app.open_document(w, file, std::nullopt);
    last_shown.clear();
    settle();
    c.before();
    const SharedPage last = last_shown[c.page];
    ASSERT_TRUE(last);

    write_bytes(file, 'a', 100, std::ios::app);
    if (engine_fails) fake.set_pages_unreadable(1);
    c.after();

    EXPECT_EQ(w.error_text, kChanged);
    EXPECT_EQ(w.status_text, kChanged);
    EXPECT_FALSE(w.busy);
    ASSERT_EQ(w.pages_model.rows.size(), 1u);
    const PageRow& row = w.pages_model.rows[0];
    EXPECT_EQ(row.page_number, c.page);
    EXPECT_EQ(row.image, last);
    EXPECT_FALSE(row.loading);
    EXPECT_GT(std::abs(row.width - static_cast<float>(last->width)), 1.0f) << "drawn at a size of its own";
    // A drag selects among its characters, which stand where the picture shows them.
    const auto shown = app.spread_images().find(static_cast<uint32_t>(c.page - 1));
    EXPECT_TRUE(shown != app.spread_images().end() && shown->second == last);
    app.dismiss_error(w);
  }
}

}  // namespace
