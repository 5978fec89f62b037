/*
 * Drives App through FakedApp's ports and checks what it writes to the fake window and which jobs
 * reach the fake worker. Time moves only through clock.advance_ms, and worker answers arrive only
 * when a test queues them with deliver and then calls poll. That fixes the order in which every
 * debounce, stale answer and refusal is reached. The helpers build on each other: open applies an
 * Opened event, answer_sizes replies to the page-size request that a poll sends, render_all
 * answers renders until none is left, and open_rendered chains open and render_all.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app_fakes.h"

using namespace pagix::app;
using namespace pagix::app::testing;
namespace pdf = pagix::pdf;
namespace ev = pagix::pdf::event;
namespace job = pagix::pdf::job;

namespace {

pdf::CharBox box(const char* text, float left, float top, float right, float bottom) {
  return {text, left, top, right, bottom};
}

class AppTest : public ::testing::Test, protected FakedApp {
 protected:
  void poll() { app.poll_worker_events(w, events); }
  void deliver(pdf::WorkerEvent event) { events.queue.push_back(std::move(event)); }

  template <class J>
  std::vector<J> jobs() const {
    std::vector<J> found;
    for (const pdf::PdfJob& j : log.jobs)
      if (const J* typed = std::get_if<J>(&j)) found.push_back(*typed);
    return found;
  }
  template <class J>
  J last() const {
    auto all = jobs<J>();
    EXPECT_FALSE(all.empty());
    // Returns a default J when none was sent, so the test goes on after the failed expectation.
    return all.empty() ? J{} : all.back();
  }

  // Opens a document of `pages` equal pages and applies the opened event.
  void open(int32_t pages, float width = 612, float height = 792) {
    app.open_document(w, "/docs/doc.pdf", std::nullopt);
    // Uses the current generation so the event matches this open and is not dropped as stale.
    deliver(ev::Opened{"doc.pdf", app.generation(), pages, width, height});
    poll();
  }

  // Answers a waiting page-size request (sent by the poll) with `width` x `height` pages.
  void answer_sizes(float width = 612, float height = 792) {
    // The poll is what sends the waiting PageSizes job, so it must run before last reads the
    // request.
    poll();  // sends the job
    const auto request = last<job::PageSizes>();
    std::vector<pdf::PageSize> sizes;
    // One size for each page the request asked about, all of them equal.
    for (uint32_t p : request.pages) sizes.push_back({p, width, height});
    deliver(ev::PageSizes{sizes, app.generation(), request.request_id});
    poll();
  }

  ev::PageImage image_for(const job::RenderPage& r, std::vector<pdf::CharBox> chars = {}) {
    ev::PageImage image;
    image.generation = r.generation;
    image.layout_serial = r.layout_serial;
    image.page = r.page;
    image.width = 4;
    image.height = 6;
    // Width times height times 4 bytes, which is 96 here. The wrong-size test shows that one byte
    // short is rejected.
    image.pixels.assign(4 * 6 * 4, 255);
    image.chars = std::move(chars);
    return image;
  }

  // Lets the debounce pass and answers every render until none is waiting.
  void render_all(std::vector<pdf::CharBox> chars = {}) {
    // The guard bounds the loop if renders never stop coming.
    for (int guard = 0; guard < 16; ++guard) {
      // 45 ms is when a queued render becomes due; the first-render test shows that 44 ms is not
      // enough.
      clock.advance_ms(45);
      const std::size_t before = jobs<job::RenderPage>().size();
      poll();
      // If no new render was sent, nothing is waiting and the loop ends.
      if (jobs<job::RenderPage>().size() == before) return;
      deliver(image_for(last<job::RenderPage>(), chars));
      poll();
    }
  }

  void open_rendered(int32_t pages, std::vector<pdf::CharBox> chars = {}) {
    open(pages);
    render_all(std::move(chars));
  }
};

TEST_F(AppTest, StartsWithTheDefaultsAndSendsNothing) {
  EXPECT_EQ(app.page_count(), 0u);
  EXPECT_EQ(app.current_page(), 0u);
  EXPECT_EQ(app.pages_per_view(), 1u);
  EXPECT_FLOAT_EQ(app.zoom(), 1.0f);
  EXPECT_TRUE(app.fit_mode());
  EXPECT_EQ(app.rotation(), 0);
  EXPECT_FLOAT_EQ(app.viewport_width(), 720);
  EXPECT_FLOAT_EQ(app.viewport_height(), 650);
  EXPECT_TRUE(app.search_done());
  // All three counters start at zero before any open.
  EXPECT_EQ(app.generation() + app.layout_epoch() + app.search_id(), 0u);
  poll();
  EXPECT_TRUE(log.jobs.empty());
}

TEST_F(AppTest, OpenShowsTheFirstPageOnceTheDebouncedRenderArrives) {
  w.scale = 2.0;
  app.open_document(w, "/docs/doc.pdf", std::nullopt);
  // A single open raises the generation, the layout epoch and the search id from 0 to 1.
  EXPECT_EQ(app.generation(), 1u);
  EXPECT_EQ(app.layout_epoch(), 1u);
  EXPECT_EQ(app.search_id(), 1u);
  EXPECT_TRUE(w.busy);
  EXPECT_EQ(w.status_text, "문서를 여는 중입니다.");
  const auto open_job = last<job::Open>();
  EXPECT_EQ(open_job.path, "/docs/doc.pdf");
  EXPECT_FALSE(open_job.password.has_value());

  deliver(ev::Opened{"doc.pdf", 1, 3, 612, 792});
  poll();
  EXPECT_TRUE(w.has_document);
  EXPECT_EQ(w.document_title, "doc.pdf");
  EXPECT_EQ(w.page_count, 3);
  ASSERT_EQ(w.pages_model.rows.size(), 1u);
  EXPECT_TRUE(w.pages_model.rows[0].loading);
  EXPECT_EQ(w.pages_model.rows[0].page_number, 1);
  EXPECT_TRUE(w.busy);
  EXPECT_EQ(w.status_text, "1 / 3 페이지 · 1장 보기 · 렌더링 중");
  // Fitted into 720 x 650 less the margin: 610 / 792 points.
  EXPECT_NEAR(app.zoom(), 610.0f / 792.0f, 1e-5);
  // The window shows the zoom as a percentage: 100 × 610 / 792 ≈ 77.02.
  EXPECT_NEAR(w.zoom_percent, 61000.0f / 792.0f, 1e-3);
  EXPECT_TRUE(jobs<job::RenderPage>().empty());

  clock.advance_ms(44);
  poll();
  EXPECT_TRUE(jobs<job::RenderPage>().empty()) << "44 ms is not due yet";
  clock.advance_ms(1);
  poll();
  ASSERT_EQ(jobs<job::RenderPage>().size(), 1u);
  const auto render = last<job::RenderPage>();
  EXPECT_EQ(render.page, 0);
  // The render size is computed from the row's size at scale 2.0 with one page per view, and is
  // checked to exceed 1.9 times the row width.
  EXPECT_EQ(render.width, render_width(w.pages_model.rows[0].width, w.pages_model.rows[0].height, 2.0, 1));
  EXPECT_GT(render.width, static_cast<uint32_t>(w.pages_model.rows[0].width * 1.9f)) << "rendered for the screen's pixels";

  deliver(image_for(render));
  poll();
  EXPECT_FALSE(w.pages_model.rows[0].loading);
  ASSERT_TRUE(w.pages_model.rows[0].image);
  EXPECT_EQ(w.pages_model.rows[0].image->width, 4u);
  EXPECT_FALSE(w.busy);
  EXPECT_EQ(w.status_text, "1 / 3 페이지 · 1장 보기 · 내 PC에서 열람 중");
  EXPECT_EQ(app.page_cache().size(), 1u);
}

TEST_F(AppTest, ABurstOfZoomStepsSendsOneRenderAfterThePause) {
  open_rendered(1);
  const std::size_t renders = jobs<job::RenderPage>().size();
  for (int i = 0; i < 3; ++i) {
    // Each step restarts the debounce. After three steps 30 ms apart, only 30 ms have passed since
    // the last one, so no render is sent.
    app.zoom_in(w);
    clock.advance_ms(30);
    poll();
  }
  EXPECT_EQ(jobs<job::RenderPage>().size(), renders);
  // The page keeps its earlier picture meanwhile.
  EXPECT_FALSE(w.pages_model.rows[0].loading);
  EXPECT_TRUE(w.pages_model.rows[0].image);
  // 30 + 15 = 45 ms since the last step makes the single render due.
  clock.advance_ms(15);
  poll();
  EXPECT_EQ(jobs<job::RenderPage>().size(), renders + 1);
  EXPECT_EQ(app.pending_renders().size(), 0u);
}

TEST_F(AppTest, OneRenderAndOneThumbnailInFlightAndThePageViewFirst) {
  open(5);
  app.set_pages_per_view(w, 2);
  answer_sizes();
  // A two-page spread queues one render per page, but only one is sent at a time.
  EXPECT_EQ(app.pending_renders().size(), 2u);
  clock.advance_ms(45);
  poll();
  poll();
  EXPECT_EQ(jobs<job::RenderPage>().size(), 1u);
  // Thumbnails wait until every page render of the view has been answered.
  EXPECT_TRUE(jobs<job::Thumbnail>().empty()) << "no thumbnail while a render waits";
  deliver(image_for(last<job::RenderPage>()));
  poll();
  EXPECT_EQ(jobs<job::RenderPage>().size(), 2u);
  deliver(image_for(last<job::RenderPage>()));
  poll();
  ASSERT_EQ(jobs<job::Thumbnail>().size(), 1u);
  // Thumbnails are requested at size 120, starting from page 0.
  EXPECT_EQ(last<job::Thumbnail>().size, 120u);
  EXPECT_EQ(last<job::Thumbnail>().page, 0);
  poll();
  EXPECT_EQ(jobs<job::Thumbnail>().size(), 1u) << "one thumbnail at a time";
  // The fields are generation, page 0, then 2 × 3 pixels with 2 × 3 × 4 bytes, all of them 9.
  ev::Thumbnail thumb{app.generation(), 0, 2, 3, pdf::PixelBuffer(2 * 3 * 4, 9)};
  deliver(thumb);
  poll();
  EXPECT_EQ(jobs<job::Thumbnail>().size(), 2u);
  EXPECT_EQ(last<job::Thumbnail>().page, 1);
  EXPECT_TRUE(w.thumbnails_model.rows[0].image);
}

TEST_F(AppTest, StaleAnswersChangeNothing) {
  open_rendered(3);
  const uint64_t old_generation = app.generation() - 1;
  // Each event is stale in one way: an older generation, a search id 7 past the current one, page
  // sizes nobody awaits, a render answer with nothing in flight, or a close of a document that is
  // still open.
  const std::vector<pdf::WorkerEvent> stale = {
      ev::Opened{"other.pdf", old_generation, 9, 100, 100},
      ev::PasswordRequired{old_generation},
      ev::OpenFailed{"bad", old_generation},
      ev::RenderFailed{"bad", old_generation, app.layout_epoch(), 0},
      ev::ThumbnailFailed{"bad", old_generation, 0},
      ev::SearchFailed{"bad", old_generation, app.search_id()},
      ev::PageSizesFailed{"bad", old_generation, app.layout_epoch()},
      ev::SearchHits{{pdf::SearchHit{{{0, 0, 1, 1}}, 0}}, app.generation(), app.search_id() + 7, true},
      ev::SearchFailed{"bad", app.generation(), app.search_id() + 7},
      ev::PageSizesFailed{"not awaited", app.generation(), app.layout_epoch()},
      ev::RenderFailed{"nothing in flight", app.generation(), app.layout_epoch(), 0},
      ev::DocumentClosed{app.generation()},
  };
  for (const pdf::WorkerEvent& event : stale) {
    const int writes = w.writes;
    deliver(event);
    poll();
    // The write count is unchanged after each event, which proves it touched no window property.
    EXPECT_EQ(w.writes, writes) << pdf::describe_event(event);
  }
  EXPECT_EQ(w.error_text, "");
  EXPECT_EQ(app.page_count(), 3u);
}

TEST_F(AppTest, RenderAnswersOfAnOlderLayoutAreCachedNotShown) {
  open(3);
  clock.advance_ms(45);
  poll();
  const auto first = last<job::RenderPage>();
  // Zooming starts a new layout epoch while the first render is still in flight.
  app.zoom_in(w);  // new layout epoch; the render stays in flight
  EXPECT_TRUE(w.busy);
  // Another page than the one in flight is ignored.
  auto wrong_page = image_for(first);
  // Only the page in flight is accepted; page 2 leaves the render in flight.
  wrong_page.page = 2;
  deliver(wrong_page);
  poll();
  EXPECT_TRUE(app.render_in_flight().has_value());
  deliver(image_for(first));
  poll();
  EXPECT_FALSE(app.render_in_flight().has_value());
  // The answer for the old epoch goes into the cache, but the row of the new layout keeps loading.
  EXPECT_EQ(app.page_cache().size(), 1u);
  EXPECT_TRUE(w.pages_model.rows[0].loading) << "made for the old layout";
  EXPECT_TRUE(w.busy);
}

TEST_F(AppTest, EightEventsPerPoll) {
  open_rendered(20);
  // 20 failures are queued at once, for pages 0 to 19.
  for (int page = 0; page < 20; ++page) deliver(ev::ThumbnailFailed{"x", app.generation(), page});
  // Eight events are handled per poll, so the banner shows the last failure of each batch: pages
  // 8, 16 and 20 in 1-based numbering.
  const std::vector<std::string> expected = {"8페이지 미리보기를 만들지 못했습니다: x",
                                             "16페이지 미리보기를 만들지 못했습니다: x",
                                             "20페이지 미리보기를 만들지 못했습니다: x"};
  for (const std::string& text : expected) {
    poll();
    EXPECT_EQ(w.error_text, text);
  }
}

TEST_F(AppTest, PasswordCancelWrongAndRight) {
  // With no document ever opened, a password has nothing to open and no job is sent.
  app.submit_password(w, "secret");
  EXPECT_TRUE(log.jobs.empty()) << "no document was ever opened";

  app.open_document(w, "/docs/locked.pdf", std::nullopt);
  deliver(ev::PasswordRequired{app.generation()});
  poll();
  EXPECT_TRUE(w.password_dialog_visible);
  EXPECT_FALSE(w.busy);
  EXPECT_EQ(w.status_text, "문서 비밀번호를 입력하세요.");

  app.cancel_password(w);
  EXPECT_FALSE(w.password_dialog_visible);
  EXPECT_FALSE(w.has_document);
  EXPECT_EQ(w.status_text, "문서 열기를 취소했습니다.");
  EXPECT_EQ(last<job::CloseDocument>().generation, app.generation());

  // After the cancel, the path is still kept, so submitting reopens the same file.
  app.submit_password(w, "");
  const auto empty = last<job::Open>();
  EXPECT_EQ(empty.path, "/docs/locked.pdf");
  ASSERT_TRUE(empty.password.has_value()) << "an empty password is still a password";
  EXPECT_EQ(*empty.password, "");
  deliver(ev::PasswordRequired{app.generation()});
  poll();
  EXPECT_TRUE(w.password_dialog_visible);

  const uint64_t wrong_generation = app.generation();
  app.submit_password(w, "right");
  // Each submit is a new open with a new generation. The earlier PasswordRequired then carries an
  // outdated generation and is ignored.
  EXPECT_EQ(app.generation(), wrong_generation + 1);
  EXPECT_EQ(*last<job::Open>().password, "right");
  EXPECT_FALSE(w.password_dialog_visible);
  deliver(ev::PasswordRequired{wrong_generation});  // the earlier try, outdated
  deliver(ev::Opened{"locked.pdf", app.generation(), 2, 612, 792});
  poll();
  EXPECT_FALSE(w.password_dialog_visible);
  EXPECT_TRUE(w.has_document);
  EXPECT_EQ(w.document_title, "locked.pdf");
}

TEST_F(AppTest, FailedOpenAndUnusablePages) {
  app.open_document(w, "/docs/broken.pdf", std::nullopt);
  deliver(ev::OpenFailed{"PDF 파일이 손상되었습니다.", app.generation()});
  poll();
  EXPECT_FALSE(w.busy);
  EXPECT_EQ(w.error_text, "PDF 파일이 손상되었습니다.");
  EXPECT_EQ(w.status_text, "문서를 처리하지 못했습니다. 다시 열거나 다른 문서를 선택하세요.");
  EXPECT_FALSE(w.has_document);

  // A page of 0 x 0 points in a 2-page spread cannot be shown.
  open(4);
  // Switching to two pages per view makes the next poll ask for page sizes.
  app.set_pages_per_view(w, 2);
  poll();
  const auto request = last<job::PageSizes>();
  // Page 1 reports 0 × 0 points, so the whole spread is refused and its rows are cleared.
  deliver(ev::PageSizes{{{0, 612, 792}, {1, 0, 0}}, app.generation(), request.request_id});
  poll();
  EXPECT_EQ(w.error_text, "표시할 수 없는 페이지 크기가 포함되어 있습니다.");
  EXPECT_TRUE(w.pages_model.rows.empty());
  EXPECT_FALSE(w.busy);
  EXPECT_EQ(w.status_text.find("렌더링 중"), std::string::npos);
  EXPECT_TRUE(app.pending_renders().empty());
}

TEST_F(AppTest, AnOpenedFirstPageWithoutSizeCountsAsOnePoint) {
  app.open_document(w, "/d.pdf", std::nullopt);
  // A width of 0 and a NaN height are both turned into 1 point.
  deliver(ev::Opened{"d.pdf", app.generation(), 1, 0, std::nanf("")});
  poll();
  ASSERT_TRUE(app.page_sizes().count(0));
  EXPECT_FLOAT_EQ(app.page_sizes().at(0).first, 1.0f);
  EXPECT_FLOAT_EQ(app.page_sizes().at(0).second, 1.0f);
}

TEST_F(AppTest, ImagesOfTheWrongSizeAndFailedRenders) {
  open(6);
  clock.advance_ms(45);
  poll();
  auto bad = image_for(last<job::RenderPage>());
  // One byte fewer than width × height × 4 makes the image fail its size check.
  bad.pixels.pop_back();
  deliver(bad);
  poll();
  EXPECT_EQ(w.error_text, "PDF 이미지 크기가 올바르지 않습니다.");
  EXPECT_FALSE(w.busy);
  EXPECT_FALSE(app.render_in_flight().has_value());

  // Page number 5 is 1-based, so the render that is sent is for page index 4, and the error text
  // counts the page as 5.
  app.go_to_page(w, 5);
  answer_sizes();
  clock.advance_ms(45);
  poll();
  const auto render = last<job::RenderPage>();
  ASSERT_EQ(render.page, 4);
  deliver(ev::RenderFailed{"boom", app.generation(), render.layout_serial, 4});
  poll();
  EXPECT_EQ(w.error_text, "5페이지를 렌더링하지 못했습니다: boom");
  EXPECT_FALSE(w.pages_model.rows[0].loading);
  EXPECT_FALSE(w.busy);
}

TEST_F(AppTest, PagingBySpreads) {
  open(5);
  app.set_pages_per_view(w, 2);
  answer_sizes();
  struct Step {
    bool next;
    uint32_t current;  // 0-based after the step
  };
  // With 5 pages in spreads of 2, the spreads start at 0, 2 and 4. Next from 4 and previous from 0
  // both stay where they are.
  const std::vector<Step> steps = {{true, 2}, {true, 4}, {true, 4}, {false, 2}, {false, 0}, {false, 0}};
  for (const Step& s : steps) {
    s.next ? app.next_pages(w) : app.previous_pages(w);
    // A step onto a spread whose sizes are not known yet sends a size request, which must be
    // answered before checking the step.
    if (app.page_size_job()) answer_sizes();
    EXPECT_EQ(app.current_page(), s.current);
    EXPECT_EQ(w.current_page, static_cast<int32_t>(s.current + 1));
  }
  EXPECT_FALSE(w.has_previous_page);
  EXPECT_TRUE(w.has_next_page);

  app.set_pages_per_view(w, 4);
  // 6 is past the 5 pages, so it clamps to index 4. In spreads of 4, that index starts the second
  // spread, shown 1-based as page 5.
  app.go_to_page(w, 6);  // clamped to the last page
  if (app.page_size_job()) answer_sizes();
  EXPECT_EQ(app.current_page(), 4u);
  EXPECT_EQ(w.spread_first_page, 5);
  app.previous_pages(w);
  EXPECT_EQ(app.current_page(), 0u);
}

TEST_F(AppTest, GoToPageClampsAndStaysInTheSpreadWithoutARender) {
  open(10);
  app.set_pages_per_view(w, 2);
  answer_sizes();
  render_all();
  const std::size_t renders = jobs<job::RenderPage>().size();
  const int resets = w.pages_model.resets;
  // Page 2 is index 1, inside the spread 0–1 already shown, so only the current mark moves. The
  // rows are not reset and no render is sent.
  app.go_to_page(w, 2);  // same spread
  EXPECT_EQ(w.current_page, 2);
  EXPECT_EQ(w.pages_model.resets, resets);
  EXPECT_FALSE(w.pages_model.rows[0].current);
  EXPECT_TRUE(w.pages_model.rows[1].current);
  clock.advance_ms(100);
  poll();
  EXPECT_EQ(jobs<job::RenderPage>().size(), renders);

  const int writes = w.writes;
  app.go_to_page(w, 2);
  EXPECT_EQ(w.writes, writes) << "the current page changes nothing";
  // With 10 pages, numbers of 0 or below clamp to index 0 and anything past the end clamps to 9,
  // with no overflow even at the int64 limits.
  for (auto [number, expected] : std::vector<std::pair<int64_t, uint32_t>>{
           {0, 0}, {-5, 0}, {99, 9}, {INT64_MIN, 0}, {INT64_MAX, 9}}) {
    app.go_to_page(w, number);
    EXPECT_EQ(app.current_page(), expected) << number;
  }
}

TEST_F(AppTest, ZoomStepsNeverMoveAgainstTheirDirection) {
  // Without a document only the factor changes.
  const std::vector<float> ins = {1.2f, 1.44f, 1.728f, 2.0736f};
  for (float expected : ins) {
    app.zoom_in(w);
    EXPECT_NEAR(app.zoom(), expected, 1e-5);
  }
  EXPECT_FALSE(app.fit_mode());

  // A small page fitted into a large viewport is shown above the zoom range.
  open(1, 50, 50);
  EXPECT_GT(app.zoom(), 4.0f);
  const float fitted = app.zoom();
  app.zoom_in(w);
  // Zooming in from above the range keeps the fitted zoom and stays in fit mode.
  EXPECT_FLOAT_EQ(app.zoom(), fitted) << "zoom in must not shrink the page";
  EXPECT_TRUE(app.fit_mode());
  app.zoom_out(w);
  EXPECT_FLOAT_EQ(app.zoom(), 4.0f) << "smaller, within the range";
  // A huge page fitted below the range: zoom out leaves it, zoom in enlarges it.
  open(1, 900000, 900000);
  const float tiny = app.zoom();
  ASSERT_LT(tiny, 0.05f);
  app.zoom_out(w);
  EXPECT_FLOAT_EQ(app.zoom(), tiny);
  app.zoom_in(w);
  // Zooming in from below the range goes to 0.05, and three more steps give 0.05 × 1.728.
  EXPECT_FLOAT_EQ(app.zoom(), 0.05f);
  for (int i = 0; i < 3; ++i) app.zoom_in(w);
  EXPECT_NEAR(app.zoom(), 0.05f * 1.728f, 1e-5);
  for (int i = 0; i < 40; ++i) app.zoom_out(w);
  // Zooming out stops at 0.05, however many steps are taken.
  EXPECT_FLOAT_EQ(app.zoom(), 0.05f);
}

TEST_F(AppTest, RotationFindsCachedImagesAgain) {
  open_rendered(1);
  const std::size_t renders = jobs<job::RenderPage>().size();
  for (int i = 0; i < 3; ++i) {
    app.rotate_clockwise(w);
    render_all();
  }
  // Each of the three new rotations renders once.
  EXPECT_EQ(jobs<job::RenderPage>().size(), renders + 3);
  // The fourth turn wraps back to rotation 0, whose image is still cached from the first render.
  app.rotate_clockwise(w);
  EXPECT_EQ(app.rotation(), 0);
  EXPECT_FALSE(w.pages_model.rows[0].loading) << "rotation 0 comes from the cache";
  EXPECT_FALSE(w.busy);
}

TEST_F(AppTest, ViewportChangesAboveTwoPixels) {
  open(1);
  const uint64_t epoch = app.layout_epoch();
  // Changes of 2 px or less (722 − 720 and 652 − 650) are ignored. 723 is a change of 3 px and
  // starts a new layout epoch.
  app.viewport_resized(w, 722, 652);
  EXPECT_EQ(app.layout_epoch(), epoch) << "2 px is ignored";
  EXPECT_FLOAT_EQ(app.viewport_width(), 720);
  app.viewport_resized(w, 723, 650);
  EXPECT_EQ(app.layout_epoch(), epoch + 1);
  app.zoom_in(w);
  const uint64_t zoomed = app.layout_epoch();
  // Outside fit mode the new size is only stored; the layout epoch stays the same.
  app.viewport_resized(w, 900, 800);
  EXPECT_EQ(app.layout_epoch(), zoomed) << "outside fit mode the size waits for the next layout";
  EXPECT_FLOAT_EQ(app.viewport_width(), 900);
}

// The first layout of a document is made at the size the window gives the page area once it
// shows the document, and the window's own report of that size afterwards lays nothing out
// again, so the first render is sent one delay after the open. A window that answers nothing
// usable leaves the size the controller had.
TEST_F(AppTest, FirstLayoutTakesThePageAreaTheWindowMadeForTheDocument) {
  using Area = std::optional<std::pair<float, float>>;
  struct Case {
    const char* name;
    Area welcome;        // the page area before the document is shown
    Area with_document;  // once it is
    float width, height;  // the first layout's viewport
  };
  // Case one is fitted with min((864 − 40)/612, (750 − 40)/792) ≈ 0.896. The last two cases keep
  // the default 720 × 650.
  const Case cases[] = {
      {"room made for the thumbnails", std::pair{1026.f, 750.f}, std::pair{864.f, 750.f}, 864, 750},
      {"same size either way", std::pair{900.f, 700.f}, std::nullopt, 900, 700},
      {"no window to ask", std::nullopt, std::nullopt, 720, 650},
      {"not laid out yet", std::pair{0.f, 0.f}, std::pair{0.f, 0.f}, 720, 650},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakedApp f;
    f.w.page_area = c.welcome;
    f.w.page_area_with_document = c.with_document;
    f.app.open_document(f.w, "/docs/doc.pdf", std::nullopt);
    f.events.queue.push_back(ev::Opened{"doc.pdf", f.app.generation(), 3, 612, 792});
    f.app.poll_worker_events(f.w, f.events);
    EXPECT_FLOAT_EQ(f.app.viewport_width(), c.width);
    EXPECT_FLOAT_EQ(f.app.viewport_height(), c.height);
    // Fitted into the page area less the margin.
    const float fitted = std::min((c.width - 40) / 612, (c.height - 40) / 792);
    EXPECT_NEAR(f.app.zoom(), fitted, 1e-5);
    ASSERT_EQ(f.app.pending_renders().size(), 1u);
    const uint64_t epoch = f.app.layout_epoch();
    const auto due = f.app.pending_renders().front().due;
    // Only a window that reports a positive width is asked again; the no-window and 0 × 0 cases
    // skip this check.
    if (const Area shown = f.w.page_area_size(); shown && shown->first > 0) {
      // The window's report, after its layout pass.
      f.clock.advance_ms(10);
      f.app.viewport_resized(f.w, shown->first, shown->second);
      EXPECT_EQ(f.app.layout_epoch(), epoch) << "laid out twice";
      ASSERT_EQ(f.app.pending_renders().size(), 1u);
      EXPECT_EQ(f.app.pending_renders().front().due, due) << "the render was put off";
    }
  }
}

TEST_F(AppTest, ThumbnailRowsFollowTheGroupOfTheCurrentPage) {
  open(40);
  // 40 pages are shown as a group of 8 thumbnail rows, and 8 thumbnails are queued.
  ASSERT_EQ(w.thumbnails_model.rows.size(), 8u);
  EXPECT_EQ(app.thumbnail_queue().size(), 8u);
  app.go_to_page(w, 14);
  ASSERT_EQ(w.thumbnails_model.rows.size(), 8u);
  // Page 14 falls in the group of pages 9–16, where it is row 14 − 9 = 5.
  EXPECT_EQ(w.thumbnails_model.rows.front().page_number, 9);
  EXPECT_EQ(w.thumbnails_model.rows.back().page_number, 16);
  EXPECT_TRUE(w.thumbnails_model.rows[5].current);
  const int resets = w.thumbnails_model.resets;
  app.go_to_page(w, 11);
  // Page 11 is row 2 of the same group, so the rows are not reset.
  EXPECT_EQ(w.thumbnails_model.resets, resets) << "inside the group only the mark moves";
  EXPECT_TRUE(w.thumbnails_model.rows[2].current);
  app.go_to_page(w, 17);
  EXPECT_EQ(w.thumbnails_model.rows.front().page_number, 17);
  // Page 17 starts the next group, and its queue begins at page index 16.
  EXPECT_EQ(app.thumbnail_queue().front(), 16u);
  EXPECT_EQ(app.thumbnail_queue().size(), 8u);
  app.go_to_page(w, 40);
  EXPECT_EQ(w.thumbnails_model.rows.size(), 8u);
  // The thumbnail list holds 8 rows even on the last page; the header still counts all 40 pages.
  EXPECT_EQ(w.page_count, 40) << "the header counts every page";
}

TEST_F(AppTest, SearchHitsHighlightInEveryRotation) {
  open_rendered(3);
  // Spaces and the newline around the query are trimmed before the search is sent.
  app.submit_search(w, "  fox \n");
  EXPECT_EQ(w.search_query, "fox");
  EXPECT_EQ(w.search_status, "검색 중…");
  EXPECT_EQ(last<job::Search>().query, "fox");
  deliver(ev::SearchHits{{pdf::SearchHit{{{0.1f, 0.2f, 0.3f, 0.25f}}, 0}, pdf::SearchHit{{{0, 0, 0.5f, 0.5f}}, 2}},
                         app.generation(), app.search_id(), false});
  poll();
  // The first hit is current, and the status says the search is still running until a finished
  // answer comes.
  EXPECT_EQ(w.search_status, "1 / 2 · 검색 중");
  ASSERT_EQ(w.pages_model.rows[0].highlights.size(), 1u);

  struct Expected {
    float x, y, width, height;
  };
  // The hit runs from left 0.1, top 0.2 to right 0.3, bottom 0.25, so it is 0.2 wide and 0.05
  // high. At 90° x = 1 − 0.25 = 0.75 and y = 0.1. At 180° x = 1 − 0.3 = 0.7 and y = 1 − 0.25 =
  // 0.75. At 270° x = 0.2 and y = 1 − 0.3 = 0.7. Width and height swap at 90° and 270°.
  const std::vector<Expected> rotations = {
      {0.1f, 0.2f, 0.2f, 0.05f}, {0.75f, 0.1f, 0.05f, 0.2f}, {0.7f, 0.75f, 0.2f, 0.05f}, {0.2f, 0.7f, 0.05f, 0.2f}};
  for (std::size_t r = 0; r < rotations.size(); ++r) {
    if (r > 0) app.rotate_clockwise(w);
    ASSERT_EQ(w.pages_model.rows.size(), 1u);
    ASSERT_EQ(w.pages_model.rows[0].highlights.size(), 1u) << r;
    const HighlightRow& h = w.pages_model.rows[0].highlights[0];
    EXPECT_NEAR(h.x, rotations[r].x, 1e-6) << r;
    EXPECT_NEAR(h.y, rotations[r].y, 1e-6) << r;
    EXPECT_NEAR(h.width, rotations[r].width, 1e-6) << r;
    EXPECT_NEAR(h.height, rotations[r].height, 1e-6) << r;
    EXPECT_TRUE(h.current);
  }

  deliver(ev::SearchHits{{}, app.generation(), app.search_id(), true});
  poll();
  EXPECT_EQ(w.search_status, "1 / 2");
  // Stepping to the next hit moves to its page, index 2.
  app.step_search_hit(w, +1);
  EXPECT_EQ(app.current_page(), 2u);
  EXPECT_EQ(w.search_status, "2 / 2");
  // Stepping wraps in both directions: forward from the last hit goes to hit 0, backward from hit
  // 0 goes to hit 1.
  app.step_search_hit(w, +1);
  EXPECT_EQ(*app.current_hit(), 0u);
  app.step_search_hit(w, -1);
  EXPECT_EQ(*app.current_hit(), 1u);

  // A blank query clears the search and still sends an empty Search job.
  app.submit_search(w, "   ");
  EXPECT_EQ(w.search_query, "");
  EXPECT_EQ(w.search_status, "");
  EXPECT_TRUE(app.search_done());
  EXPECT_EQ(last<job::Search>().query, "");
}

TEST_F(AppTest, FinishedSearchWithoutHitsAndFailures) {
  open_rendered(2);
  app.submit_search(w, "없음");
  deliver(ev::SearchHits{{}, app.generation(), app.search_id(), true});
  poll();
  EXPECT_EQ(w.search_status, "결과 없음");
  app.submit_search(w, "fox");
  deliver(ev::SearchFailed{"검색하지 못했습니다.", app.generation(), app.search_id()});
  poll();
  // A failed search stops the search, shows the worker's message in the banner, and marks the
  // search done.
  EXPECT_EQ(w.search_status, "검색 중단");
  EXPECT_EQ(w.error_text, "검색하지 못했습니다.");
  EXPECT_TRUE(app.search_done());
}

TEST_F(AppTest, DragSelectsCharactersAndCopiesThemInOrder) {
  open(1);
  // The page has no image yet, so copy leaves even the status text as it was.
  app.copy_selection(w);
  EXPECT_EQ(w.status_text, "1 / 1 페이지 · 1장 보기 · 렌더링 중") << "no image yet: copy does nothing";
  // The four boxes form two rows: 가 and b on top, c and d below.
  render_all({box("가", 0.1f, 0.1f, 0.2f, 0.2f), box("b", 0.2f, 0.1f, 0.3f, 0.2f), box("c", 0.1f, 0.5f, 0.2f, 0.6f),
              box("d", 0.2f, 0.5f, 0.3f, 0.6f)});
  app.copy_selection(w);
  EXPECT_EQ(w.status_text, "복사할 텍스트를 드래그해 선택하세요.");

  app.selection_start(w, 1, 0.0, 0.0);
  EXPECT_TRUE(app.selection_dragging());
  // A drag from the page corner to (0.25, 0.15) selects the first two boxes.
  app.selection_drag(w, 1, 0.25, 0.15);
  EXPECT_EQ(app.selected_chars(), (std::vector<uint64_t>{0, 1}));
  // A drag on another page than the one where the selection started is ignored.
  app.selection_drag(w, 2, 1.0, 1.0);  // another page: ignored
  EXPECT_EQ(app.selected_chars(), (std::vector<uint64_t>{0, 1}));
  app.clear_selection(w);
  EXPECT_FALSE(app.selection_dragging());
  ASSERT_EQ(w.pages_model.rows[0].highlights.size(), 2u) << "release keeps the selection";
  EXPECT_TRUE(w.pages_model.rows[0].highlights[0].current);
  app.selection_drag(w, 1, 1.0, 1.0);
  EXPECT_EQ(app.selected_chars().size(), 2u) << "no drag after the release";

  app.selection_start(w, 1, 0.15, 0.15);
  // A drag that starts and ends at one point inside 가 selects only that box.
  app.selection_drag(w, 1, 0.15, 0.15);
  EXPECT_EQ(app.selected_chars(), (std::vector<uint64_t>{0})) << "a point strictly inside one box";
  app.selection_drag(w, 1, 5.0, 5.0);  // beyond the page: clamped to its corner
  EXPECT_EQ(app.selected_chars(), (std::vector<uint64_t>{0, 1, 2, 3}));
  app.copy_selection(w);
  // The characters are copied in box order, whatever order they were selected in.
  EXPECT_EQ(clipboard.text, "가bcd");
  EXPECT_EQ(w.status_text, "선택한 텍스트를 클립보드에 복사했습니다.");

  clipboard.failure = "거부됨";
  app.copy_selection(w);
  EXPECT_EQ(w.error_text, "클립보드 복사 실패: 거부됨");
}

TEST_F(AppTest, ALostWorkerLeavesNothingInProgress) {
  log.refuse_all = pdf::ClientSendStatus::Disconnected;
  // Every send answers Disconnected, so the open itself fails at once.
  app.open_document(w, "/d.pdf", std::nullopt);
  EXPECT_EQ(w.error_text, "PDF 작업 스레드가 종료되었습니다. 앱을 다시 실행하세요.");
  EXPECT_FALSE(w.busy);
  EXPECT_EQ(w.status_text, "문서를 처리하지 못했습니다. 다시 열거나 다른 문서를 선택하세요.");

  // The worker ends after the document opened: renders and searches give up.
  log.refuse_all.reset();
  open(3);
  log.refuse_all = pdf::ClientSendStatus::Disconnected;
  clock.advance_ms(45);
  // The due render cannot be sent: it is dropped, and the page is no longer shown as rendering.
  poll();
  EXPECT_TRUE(app.pending_renders().empty());
  EXPECT_FALSE(w.busy);
  EXPECT_EQ(w.status_text, "1 / 3 페이지 · 1장 보기 · 내 PC에서 열람 중");
  w.error_text.clear();
  poll();
  app.submit_search(w, "fox");
  EXPECT_EQ(w.search_status, "검색 중단");
  EXPECT_TRUE(app.search_done());

  // Page sizes that cannot be sent to a worker that never started.
  log.refuse_all = pdf::ClientSendStatus::StartFailed;
  // Paging on needs page sizes, and a worker that never started cannot take the request, so the
  // wait is dropped and the start error is shown.
  app.next_pages(w);
  poll();
  EXPECT_FALSE(app.awaited_page_sizes().has_value());
  EXPECT_FALSE(w.busy);
  EXPECT_EQ(w.error_text, "PDF 작업 스레드를 시작할 수 없습니다: x");
}

TEST_F(AppTest, AFullQueueIsRetriedByALaterPoll) {
  open(3);
  app.next_pages(w);
  // A full queue leaves the size request waiting, without an error, and a later poll sends it.
  log.refusals = {pdf::ClientSendStatus::Full};
  poll();
  EXPECT_TRUE(app.page_size_job().has_value());
  EXPECT_EQ(w.error_text, "") << "page sizes are retried silently";
  answer_sizes();
  clock.advance_ms(45);
  log.refusals = {pdf::ClientSendStatus::Full};
  poll();
  // A full queue for a render shows the banner but keeps the render queued; the next poll sends
  // it.
  EXPECT_EQ(w.error_text, "PDF 작업 대기열이 가득 찼습니다. 잠시 후 다시 시도하세요.");
  EXPECT_EQ(app.pending_renders().size(), 1u);
  poll();
  EXPECT_TRUE(app.render_in_flight().has_value());
}

TEST_F(AppTest, OpeningAgainForgetsTheFirstDocument) {
  open_rendered(4);
  app.set_pages_per_view(w, 2);
  app.zoom_in(w);
  const float zoom = app.zoom();
  clock.advance_ms(45);
  poll();  // a render of the first document is in flight
  // Opening again forgets the cache, the rows and the render in flight, but keeps the pages per
  // view and the zoom value, and turns fit mode back on.
  app.open_document(w, "/docs/second.pdf", std::nullopt);
  EXPECT_EQ(app.page_cache().size(), 0u);
  EXPECT_TRUE(w.pages_model.rows.empty());
  EXPECT_TRUE(w.thumbnails_model.rows.empty());
  EXPECT_FALSE(app.render_in_flight().has_value());
  EXPECT_EQ(app.pages_per_view(), 2u);
  EXPECT_FLOAT_EQ(app.zoom(), zoom);
  EXPECT_TRUE(app.fit_mode());
  // The late render belongs to the earlier generation, so it is not cached.
  deliver(image_for(last<job::RenderPage>()));
  poll();
  EXPECT_EQ(app.page_cache().size(), 0u);
}

TEST_F(AppTest, ThemeAndErrorBanner) {
  app.toggle_theme(w);
  EXPECT_TRUE(w.dark_mode);
  app.toggle_theme(w);
  EXPECT_FALSE(w.dark_mode);
  w.error_text = "x";
  // Dismissing clears the banner, even text a test put there directly.
  app.dismiss_error(w);
  EXPECT_EQ(w.error_text, "");
}

}  // namespace
