/*
 * Turns window commands into jobs for a PDF worker and applies the worker's events back to the
 * window. Each public command takes a Borrow guard and updates the view state. It then either lays
 * the spread out at once or parks a page-size job and render requests. poll_worker_events applies
 * up to EVENTS_PER_POLL events, then calls dispatch, which sends the parked page-size job and at
 * most one render or one thumbnail. Three counters keep stale answers out: generation_ per open,
 * layout_epoch_ per relayout and search_id_ per search. Pictures go into byte-budgeted caches,
 * while spread_images_ holds what the current spread shows.
 */
#include "app/app.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <utility>

#include "app/view_texts.h"
#include "pdf/timeline.h"

namespace pagix::app {
namespace {

// Upper bound for saturating_add.
constexpr uint32_t U32_MAX = std::numeric_limits<uint32_t>::max();

// Clamps instead of wrapping: a = U32_MAX - 3 and b = 8 gives U32_MAX, where plain addition would
// give 4.
uint32_t saturating_add(uint32_t a, uint32_t b) { return a > U32_MAX - b ? U32_MAX : a + b; }

// Each alternative of WorkerEvent must carry a `generation` member for this visit to compile.
std::optional<uint64_t> event_generation(const pdf::WorkerEvent& event) {
  return std::visit([](const auto& e) -> std::optional<uint64_t> { return e.generation; }, event);
}

// Pixel buffers come from another thread: check their size in 64 bits before trusting it.
bool pixel_size_ok(uint32_t width, uint32_t height, std::size_t bytes) {
  if (width == 0 || height == 0) return false;
  // In 128 bits the product cannot wrap: 65536 × 65536 × 4 is 2^34, which would already overflow
  // 32 bits. Width 3 and height 2 expect exactly 24 bytes of four-byte pixels.
  const unsigned __int128 expected = static_cast<unsigned __int128>(width) * height * 4u;
  return expected == static_cast<unsigned __int128>(bytes);
}

// Event page indices travel as signed integers; a negative one names no page.
std::optional<uint32_t> event_page(int32_t page) {
  // For example -1 gives nothing, and 0 gives page index 0.
  if (page < 0) return std::nullopt;
  return static_cast<uint32_t>(page);
}

// Packs one rendered picture into a shared pointer, so the cache, the model rows and
// spread_images_ can all hold the same page.
SharedPage shared_page(pdf::PixelBuffer pixels, std::vector<pdf::CharBox> chars, uint32_t width,
                       uint32_t height) {
  auto rendered = std::make_shared<pdf::RenderedPage>();
  rendered->pixels = std::move(pixels);
  rendered->chars = std::move(chars);
  rendered->width = width;
  rendered->height = height;
  return rendered;
}

}  // namespace

// Only one guard may exist at a time. A nested command would find borrowed_ set and end the
// process, which is why internal paths call the *_borrowed variants instead.
App::Borrow::Borrow(App& app) : app_(app) {
  if (app_.borrowed_) {
    std::fputs("fatal: App borrowed twice\n", stderr);
    std::abort();
  }
  app_.borrowed_ = true;
}

// Clears the flag on every exit of the guarded command, including early returns.
App::Borrow::~Borrow() { app_.borrowed_ = false; }

App::App(std::unique_ptr<WorkerPort> worker, const ClockPort& clock, ClipboardPort& clipboard)
    : worker_(std::move(worker)), clock_(clock), clipboard_(clipboard) {}

// ---- Busy flag and status -------------------------------------------------------------

bool App::busy_rule() const {
  // Busy while renders wait, page sizes are awaited, or a render for the current layout is out. A
  // render left over from an older epoch does not count: its answer is cached but never shown.
  return !pending_renders_.empty() || awaited_page_sizes_.has_value() ||
         (render_in_flight_.has_value() && render_in_flight_->layout_epoch == layout_epoch_);
}

std::string App::status_text(bool busy) const {
  // Once a failure reported a changed file, this text replaces the page status until the next open
  // resets file_changed_.
  if (file_changed_) return pdf::MSG_FILE_CHANGED;
  return status_line(page_count_, current_page_, pages_per_view_, busy);
}

void App::update_busy_status(WindowPort& w) {
  const bool busy = busy_rule();
  w.set_busy(busy);
  w.set_status_text(status_text(busy));
}

void App::update_search_status(WindowPort& w) {
  w.set_search_status(search_status_text(search_query_, search_hits_.size(), current_hit_, search_done_));
}

// On a failed send the failure text goes to the error banner and false is returned, so the caller
// decides what the status line says.
bool App::send_job(WindowPort& w, pdf::PdfJob job) {
  const pdf::ClientSendResult result = worker_->try_send(std::move(job));
  if (result.sent()) return true;
  w.set_error_text(pdf::send_failure_text(result));
  return false;
}

// ---- Opening ----------------------------------------------------------------------------

void App::open_document(WindowPort& w, const std::string& path, std::optional<std::string> password,
                        std::optional<std::string> prepared_password) {
  Borrow borrow(*this);
  open_document_borrowed(w, path, std::move(password), std::move(prepared_password));
}

void App::open_document_borrowed(WindowPort& w, const std::string& path, std::optional<std::string> password,
                                 std::optional<std::string> prepared_password) {
  // Raising all three counters makes every event still under way for the previous document, layout
  // or search fail its check and be dropped.
  ++generation_;
  ++layout_epoch_;
  ++search_id_;
  document_path_ = path;
  file_changed_ = false;

  page_count_ = 0;
  current_page_ = 0;
  rotation_ = 0;
  fit_mode_ = true;

  // Clearing the in-flight marks lets dispatch send work for the new document at once, rather than
  // wait for answers that will be discarded.
  pending_renders_.clear();
  awaited_page_sizes_.reset();
  page_size_job_.reset();
  page_sizes_.clear();
  render_in_flight_.reset();
  thumbnail_queue_.clear();
  thumbnail_in_flight_.reset();

  // Cache keys include the generation, so old entries could never match again; clearing them
  // releases their byte budget.
  page_cache_.clear();
  thumbnail_cache_.clear();
  w.thumbnails().reset({});
  thumbnail_first_page_ = 0;
  spread_images_.clear();
  w.pages().reset({});

  search_hits_.clear();
  search_query_.clear();
  current_hit_.reset();
  selected_chars_.clear();
  selection_drag_.reset();

  w.set_has_document(false);
  w.set_password_dialog_visible(false);
  w.set_error_text("");
  w.set_page_count(0);
  w.set_current_page(1);
  w.set_search_query("");
  w.set_search_status("");
  // Set directly, since busy_rule would report idle here: nothing is queued until the open
  // answers.
  w.set_busy(true);
  w.set_status_text(MSG_OPENING);

  // The password (and its prepared form) lives only inside the job from here on.
  if (!send_job(w, pdf::job::Open{path, std::move(password), generation_, std::move(prepared_password)})) {
    // send_job has already put the reason into the error banner.
    w.set_busy(false);
    w.set_status_text(MSG_OPEN_FAILED);
  }
}

// Takes no guard of its own; open_document takes it.
void App::submit_password(WindowPort& w, std::string password, std::optional<std::string> prepared_password) {
  // Without a document path the secret bytes are overwritten with zeros and nothing is sent.
  if (!document_path_) {
    password.assign(password.size(), '\0');
    if (prepared_password) prepared_password->assign(prepared_password->size(), '\0');
    return;
  }
  // Copies the stored path before reopening it, which replaces the document state.
  const std::string path = *document_path_;
  open_document(w, path, std::move(password), std::move(prepared_password));
}

// Asks the worker to close the current generation. apply_event discards the DocumentClosed answer.
void App::cancel_password(WindowPort& w) {
  Borrow borrow(*this);
  send_job(w, pdf::job::CloseDocument{generation_});
  w.set_password_dialog_visible(false);
  w.set_busy(false);
  w.set_status_text(MSG_OPEN_CANCELLED);
}

// ---- View commands ------------------------------------------------------------------------

uint32_t App::spread_start(uint32_t page) const { return spread_range(page_count_, page, pages_per_view_).first; }

// First page, end and neighbour spreads around current_page_.
SpreadRange App::current_spread() const { return spread_range(page_count_, current_page_, pages_per_view_); }

void App::go_to_page(WindowPort& w, int64_t number) {
  Borrow borrow(*this);
  go_to_page_borrowed(w, number);
}

// `number` is 1-based and clamped into range. With 10 pages, 0 becomes page index 0 and 999
// becomes index 9. Asking for the page already shown changes nothing.
void App::go_to_page_borrowed(WindowPort& w, int64_t number) {
  if (page_count_ == 0) return;
  const int64_t clamped = std::clamp<int64_t>(number, 1, page_count_);
  const auto target = static_cast<uint32_t>(clamped - 1);
  if (target == current_page_) return;

  const uint32_t old_start = spread_start(current_page_);
  current_page_ = target;
  // Selected characters belong to the page being left.
  selection_drag_.reset();
  selected_chars_.clear();
  const uint32_t new_start = spread_start(current_page_);

  // A move inside the same spread needs no new layout, only the current marks, the thumbnails, the
  // highlights and the status line.
  if (old_start == new_start) {
    w.set_current_page(static_cast<int32_t>(target + 1));
    refresh_thumbnails(w);
    refresh_highlights(w);
    update_busy_status(w);
    return;
  }
  // A different spread starts without old pictures; refresh_visible_pages also writes the current
  // page number.
  spread_images_.clear();
  refresh_visible_pages(w);
}

void App::next_pages(WindowPort& w) {
  timeline::mark("next pages");
  Borrow borrow(*this);
  const SpreadRange spread = current_spread();
  // spread.next is a 0-based page index, and go_to_page_borrowed expects a 1-based number.
  if (spread.next) go_to_page_borrowed(w, static_cast<int64_t>(*spread.next) + 1);
}

void App::previous_pages(WindowPort& w) {
  Borrow borrow(*this);
  const SpreadRange spread = current_spread();
  if (spread.previous) go_to_page_borrowed(w, static_cast<int64_t>(*spread.previous) + 1);
}

// A step never moves against its direction, also after a fit outside the zoom range: the
// layout clamps a zoom to the range, so a step beyond its end leaves the view as it is.
void App::zoom_in(WindowPort& w) {
  Borrow borrow(*this);
  // Leaving fit mode makes the layout use zoom_ as given. update_layout later writes back the
  // scale it actually used.
  if (zoom_ >= ZOOM_MAX) return;
  fit_mode_ = false;
  zoom_ = std::max(zoom_, std::min(zoom_ * ZOOM_STEP, ZOOM_MAX));
  refresh_visible_pages(w);
}

void App::zoom_out(WindowPort& w) {
  Borrow borrow(*this);
  // Multiplying by a step and dividing by one are inverses, so zoom_in followed by zoom_out
  // returns to the same zoom when neither hit a bound.
  if (zoom_ <= ZOOM_MIN) return;
  fit_mode_ = false;
  zoom_ = std::min(zoom_, std::max(zoom_ / ZOOM_STEP, ZOOM_MIN));
  refresh_visible_pages(w);
}

void App::fit_page(WindowPort& w) {
  Borrow borrow(*this);
  fit_mode_ = true;
  refresh_visible_pages(w);
}

void App::rotate_clockwise(WindowPort& w) {
  Borrow borrow(*this);
  // 270 turns into 0. Old pictures are for the old rotation, so they are dropped, and new cache
  // keys carry the new angle.
  rotation_ = static_cast<uint16_t>((rotation_ + 90) % 360);
  spread_images_.clear();
  refresh_visible_pages(w);
}

void App::set_pages_per_view(WindowPort& w, int64_t count) {
  Borrow borrow(*this);
  // Any count other than 2 or 4, for example 3, means a single page. A new count switches fit mode
  // back on.
  const uint32_t n = count == 2 ? 2 : count == 4 ? 4 : 1;
  if (n == pages_per_view_) return;
  pages_per_view_ = n;
  fit_mode_ = true;
  refresh_visible_pages(w);
}

void App::viewport_resized(WindowPort& w, double width, double height) {
  Borrow borrow(*this);
  const auto new_width = static_cast<float>(width);
  const auto new_height = static_cast<float>(height);
  // Changes up to VIEWPORT_THRESHOLD are ignored: 720 to 721.5 keeps the old size, while 720 to
  // 723 stores both new sizes. The stored size also serves later fixed-zoom layouts.
  if (!(std::fabs(new_width - viewport_width_) > VIEWPORT_THRESHOLD ||
        std::fabs(new_height - viewport_height_) > VIEWPORT_THRESHOLD))
    return;
  viewport_width_ = new_width;
  viewport_height_ = new_height;
  if (fit_mode_) refresh_visible_pages(w);
}

void App::toggle_theme(WindowPort& w) {
  Borrow borrow(*this);
  w.toggle_dark_mode();
}

void App::dismiss_error(WindowPort& w) {
  Borrow borrow(*this);
  w.set_error_text("");
}

// ---- Search, selection and copy -------------------------------------------------------

void App::submit_search(WindowPort& w, const std::string& query) {
  Borrow borrow(*this);
  // Search needs an opened document.
  if (page_count_ == 0) return;
  search_query_ = trim_query(query);
  // A new id makes hits still arriving for the previous query fail the check in on_event.
  ++search_id_;
  search_hits_.clear();
  current_hit_.reset();
  // An empty query has nothing to wait for, yet it is still sent under the new id.
  search_done_ = search_query_.empty();
  w.set_search_query(search_query_);
  if (send_job(w, pdf::job::Search{search_query_, generation_, search_id_})) {
    update_search_status(w);
  } else {
    // Nothing will answer a search that was never sent: do not claim it is running.
    search_done_ = true;
    w.set_search_status(search_query_.empty() ? "" : MSG_SEARCH_STOPPED);
  }
  // Removes the previous query's highlights at once.
  refresh_highlights(w);
}

void App::step_search_hit(WindowPort& w, int32_t step) {
  Borrow borrow(*this);
  step_search_hit_borrowed(w, step);
}

void App::step_search_hit_borrowed(WindowPort& w, int32_t step) {
  if (search_hits_.empty()) return;
  const auto count = static_cast<int64_t>(search_hits_.size());
  const int64_t base = current_hit_ ? static_cast<int64_t>(*current_hit_) : 0;
  // C++ % keeps the sign of the dividend, so the count is added back. With 5 hits, base 0 and step
  // -1, this gives (-1 + 5) % 5 = 4, the last hit. With no current hit the step starts from 0, so
  // +1 lands on index 1.
  const int64_t index = ((base + step) % count + count) % count;
  current_hit_ = static_cast<std::size_t>(index);
  go_to_page_borrowed(w, static_cast<int64_t>(search_hits_[*current_hit_].page) + 1);
  update_search_status(w);
  refresh_highlights(w);
}

// Moving to the page first matters, because go_to_page_borrowed clears selection_drag_. The anchor
// must be set after it.
void App::selection_start(WindowPort& w, int64_t page_number, double x, double y) {
  Borrow borrow(*this);
  go_to_page_borrowed(w, page_number);
  selection_drag_ = std::make_pair(static_cast<float>(x), static_cast<float>(y));
  selected_chars_.clear();
  refresh_highlights(w);
}

void App::selection_drag(WindowPort& w, int64_t page_number, double x, double y) {
  Borrow borrow(*this);
  // Drags over another page than the current one, or without an anchor, are ignored.
  if (page_number != static_cast<int64_t>(current_page_) + 1 || !selection_drag_) return;
  selected_chars_.clear();
  const auto image = spread_images_.find(current_page_);
  // Characters come from the shown picture, so a page still loading yields no selection.
  if (image != spread_images_.end() && image->second) {
    selected_chars_ = select_chars(image->second->chars, selection_drag_->first, selection_drag_->second,
                                   static_cast<float>(x), static_cast<float>(y));
  }
  refresh_highlights(w);
}

// Ends the drag but keeps the selected characters, so the selection can still be copied.
void App::clear_selection(WindowPort&) {
  Borrow borrow(*this);
  selection_drag_.reset();
}

void App::copy_selection(WindowPort& w) {
  Borrow borrow(*this);
  const auto image = spread_images_.find(current_page_);
  if (image == spread_images_.end() || !image->second) return;
  const std::string text = selection_text(image->second->chars, selected_chars_);
  if (text.empty()) {
    w.set_status_text(MSG_NOTHING_SELECTED);
    return;
  }
  // The clipboard port returns its error text on failure, and nothing on success.
  if (const auto error = clipboard_.set_text(text)) {
    w.set_error_text("클립보드 복사 실패: " + *error);
    return;
  }
  w.set_status_text(MSG_COPIED);
}

// ---- Layout -----------------------------------------------------------------------------

void App::refresh_visible_pages(WindowPort& w) {
  // Raising the epoch makes any queued or outstanding render and page-size answer of the old
  // layout fail its check. The selection goes with the old layout.
  if (page_count_ == 0) return;
  ++layout_epoch_;
  selection_drag_.reset();
  selected_chars_.clear();
  pending_renders_.clear();

  w.set_pages_per_view(static_cast<int32_t>(pages_per_view_));
  w.set_current_page(static_cast<int32_t>(current_page_ + 1));
  const SpreadRange spread = current_spread();
  w.set_spread_first_page(static_cast<int32_t>(spread.first + 1));
  w.set_has_previous_page(spread.previous.has_value());
  w.set_has_next_page(spread.next.has_value());

  refresh_thumbnails(w);

  // All page sizes of the spread must be known before a layout can be computed.
  bool all_known = true;
  for (uint32_t p = spread.first; p < spread.end; ++p) {
    if (!page_sizes_.count(p)) {
      all_known = false;
      break;
    }
  }
  if (all_known) {
    awaited_page_sizes_.reset();
    page_size_job_.reset();
    update_layout(w);
    return;
  }
  // Rows are emptied so pictures at old positions are not shown while sizes are awaited. The job
  // waits in page_size_job_ until dispatch sends it on the next poll.
  w.pages().reset({});
  // Busy is set directly here; the same epoch is the request id the answer must carry.
  awaited_page_sizes_ = layout_epoch_;
  PageSizeJob job{layout_epoch_, {}};
  for (uint32_t p = spread.first; p < spread.end; ++p) job.pages.push_back(p);
  page_size_job_ = std::move(job);
  w.set_busy(true);
  w.set_status_text(status_text(true));
}

// Lays the current spread out from the known sizes, shows cached pictures at once and queues
// renders for the rest.
void App::update_layout(WindowPort& w) {
  timeline::mark("layout");
  const SpreadRange spread = current_spread();
  std::vector<pdf::PageSize> sizes;
  for (uint32_t p = spread.first; p < spread.end; ++p) {
    const auto found = page_sizes_.find(p);
    if (found != page_sizes_.end()) sizes.push_back({p, found->second.first, found->second.second});
  }
  const SpreadLayout layout =
      compute_spread_layout(spread, sizes, viewport_width_, viewport_height_, !fit_mode_, zoom_, rotation_);
  // compute_spread_layout returns fewer rects than pages when it rejects a size. The whole spread
  // is then cleared and an error shown, instead of drawing part of it.
  if (layout.rects.size() < spread.end - spread.first) {
    w.pages().reset({});
    spread_images_.clear();
    pending_renders_.clear();
    w.set_busy(false);
    // The line may still say "렌더링 중" from the wait for the sizes.
    w.set_status_text(status_text(false));
    w.set_error_text(MSG_BAD_PAGE_SIZE);
    return;
  }

  // In fit mode this is the fitted scale, which later zoom steps start from.
  zoom_ = layout.scale;
  std::erase_if(spread_images_, [&](const auto& entry) { return entry.first < spread.first || entry.first >= spread.end; });
  w.set_page_layout_size(layout.width, layout.height);
  w.set_zoom_percent(zoom_ * 100.0f);

  // Every request of this layout becomes due RENDER_DEBOUNCE later. A burst of relayouts clears or
  // outdates earlier requests before they are sent, so only the last layout renders.
  const auto due = clock_.now() + RENDER_DEBOUNCE;
  const double scale_factor = w.scale_factor();
  std::vector<PageRow> rows;
  rows.reserve(layout.rects.size());
  for (const PageRect& rect : layout.rects) {
    const uint32_t width = render_width(rect.width, rect.height, scale_factor, layout.rects.size());
    // Width, rotation and generation are part of the key, so a picture made for another size or
    // angle is never reused as an exact hit.
    const cache::PageCacheKey key{generation_, rect.page, width, rotation_};
    // A cache hit needs no job and is shown in this same pass.
    if (SharedPage hit = page_cache_.get(key)) {
      spread_images_[rect.page] = std::move(hit);
    } else {
      pending_renders_.push_back({key, layout_epoch_, due});
      // A changed file gives no new picture: the page keeps the one it had, scaled, rather
      // than standing empty while its render fails.
      if (file_changed_ && !spread_images_.count(rect.page)) {
        if (SharedPage last = last_image_of(rect.page)) spread_images_[rect.page] = std::move(last);
      }
    }
    PageRow row;
    const auto shown = spread_images_.find(rect.page);
    if (shown != spread_images_.end()) row.image = shown->second;
    // A row without a picture shows as loading until PageImage or RenderFailed updates it.
    row.loading = !row.image;
    row.current = rect.page == current_page_;
    row.x = rect.x;
    row.y = rect.y;
    row.width = rect.width;
    row.height = rect.height;
    row.page_number = static_cast<int32_t>(rect.page + 1);
    rows.push_back(std::move(row));
  }
  w.pages().reset(std::move(rows));
  refresh_highlights(w);
  update_busy_status(w);
}

// Rebuilds the highlight list of every row: search-hit rects on that page turned to the view's
// rotation, plus the selected characters on the current page.
void App::refresh_highlights(WindowPort& w) {
  PagesModel& model = w.pages();
  for (std::size_t i = 0; i < model.size(); ++i) {
    PageRow row = model.row(i);
    row.current = row.page_number == static_cast<int64_t>(current_page_) + 1;
    const int64_t page = static_cast<int64_t>(row.page_number) - 1;
    std::vector<HighlightRow> highlights;
    for (std::size_t h = 0; h < search_hits_.size(); ++h) {
      if (static_cast<int64_t>(search_hits_[h].page) != page) continue;
      const bool current = current_hit_ && *current_hit_ == h;
      for (const pdf::UnitRect& rect : search_hits_[h].rects) {
        const UnitBox box = rotate_hit_rect(rect, rotation_);
        highlights.push_back({box.x, box.y, box.width, box.height, current});
      }
    }
    if (page == static_cast<int64_t>(current_page_)) {
      const auto image = spread_images_.find(current_page_);
      if (image != spread_images_.end() && image->second) {
        const auto& chars = image->second->chars;
        for (const uint64_t index : selected_chars_) {
          // Indices beyond the picture's characters are skipped.
          if (index >= chars.size()) continue;
          const pdf::CharBox& c = chars[index];
          highlights.push_back({c.left, c.top, c.right - c.left, c.bottom - c.top, true});
        }
      }
    }
    row.highlights = std::move(highlights);
    model.set_row(i, std::move(row));
  }
}

void App::refresh_thumbnails(WindowPort& w) {
  ThumbnailsModel& model = w.thumbnails();
  // Thumbnails come in groups of THUMBNAIL_GROUP pages. current_page_ 13 gives group 8, covering
  // page indices 8 to 15.
  const uint32_t group = current_page_ - current_page_ % THUMBNAIL_GROUP;
  // The size check makes the first call after an open build rows, even though the open left
  // thumbnail_first_page_ at group 0.
  if (group == thumbnail_first_page_ && model.size() > 0) {
    for (std::size_t i = 0; i < model.size(); ++i) {
      ThumbnailRow row = model.row(i);
      row.current = row.page_number == static_cast<int64_t>(current_page_) + 1;
      model.set_row(i, std::move(row));
    }
    return;
  }
  thumbnail_first_page_ = group;
  // Requests still queued for the old group are dropped.
  thumbnail_queue_.clear();
  // With 10 pages, group 8 ends at 10 instead of 16.
  const uint32_t end = std::min(saturating_add(group, THUMBNAIL_GROUP), page_count_);
  std::vector<ThumbnailRow> rows;
  for (uint32_t p = group; p < end; ++p) {
    ThumbnailRow row;
    // Pages without a cached thumbnail are queued; dispatch sends them one at a time.
    row.image = thumbnail_cache_.get({generation_, p});
    if (!row.image) thumbnail_queue_.push_back(p);
    row.page_number = static_cast<int32_t>(p + 1);
    row.current = p == current_page_;
    rows.push_back(std::move(row));
  }
  model.reset(std::move(rows));
}

// ---- Worker events ------------------------------------------------------------------

void App::poll_worker_events(WindowPort& w, EventSource& events) {
  Borrow borrow(*this);
  // The cap bounds the work of one poll; events left over wait in the source for the next poll.
  for (std::size_t i = 0; i < EVENTS_PER_POLL; ++i) {
    std::optional<pdf::WorkerEvent> event = events.try_receive();
    if (!event) break;
    apply_event(w, std::move(*event));
  }
  // Runs even when no event arrived, so debounced renders are sent once they are due.
  dispatch(w);
}

void App::apply_event(WindowPort& w, pdf::WorkerEvent event) {
  // DocumentClosed is dropped before the generation check; every other event must belong to the
  // current open.
  if (std::holds_alternative<pdf::event::DocumentClosed>(event)) return;
  if (event_generation(event) != generation_) return;
  std::visit([&](auto& e) { on_event(w, e); }, event);
}

void App::on_event(WindowPort& w, pdf::event::Opened& e) {
  timeline::mark("opened");
  // NaN and sizes below 1 become 1, for example 0 becomes 1. Page 0's size then needs no page-size
  // job.
  auto usable = [](float v) { return std::isnan(v) ? 1.0f : std::max(v, 1.0f); };
  page_sizes_[0] = {usable(e.first_page_width), usable(e.first_page_height)};
  // A negative count from the worker becomes 0.
  page_count_ = static_cast<uint32_t>(std::max<int32_t>(e.page_count, 0));
  w.set_document_title(e.title);
  w.set_page_count(static_cast<int32_t>(page_count_));
  w.set_has_document(true);
  w.set_password_dialog_visible(false);
  // The window has made room for the document (the thumbnail panel) by now: the first layout
  // is made at the page area's new size, rather than at the old one and again once the
  // window reports the new one, which would put the first render off by another delay.
  if (const auto area = w.page_area_size(); area && area->first > 0 && area->second > 0) {
    viewport_width_ = area->first;
    viewport_height_ = area->second;
  }
  // With one page per view, page 0's size suffices for an immediate layout. With two or four, the
  // other pages' sizes are requested first.
  refresh_visible_pages(w);
}

void App::on_event(WindowPort& w, pdf::event::PasswordRequired&) {
  w.set_busy(false);
  w.set_password_dialog_visible(true);
  w.set_status_text(MSG_PASSWORD);
}

void App::on_event(WindowPort& w, pdf::event::PageSizes& e) {
  // The answer must match both the awaited request and the current epoch; otherwise it is dropped
  // without a word.
  if (!awaited_page_sizes_ || *awaited_page_sizes_ != e.request_id || e.request_id != layout_epoch_) return;
  // Only the answer that is laid out: an older one is no step towards the page shown.
  timeline::mark("page sizes");
  awaited_page_sizes_.reset();
  page_size_job_.reset();
  const SpreadRange spread = current_spread();
  // Sizes outside the spread are forgotten, except page 0's size from the open event.
  std::erase_if(page_sizes_, [&](const auto& entry) {
    return entry.first != 0 && (entry.first < spread.first || entry.first >= spread.end);
  });
  for (const pdf::PageSize& size : e.sizes) page_sizes_[size.page] = {size.width, size.height};
  update_layout(w);
}

// The page of an answer to the render in flight (same layout epoch and page), else nothing.
std::optional<uint32_t> App::answers_render_in_flight(uint64_t layout_serial, int32_t event_page_index) const {
  // The event must match both the outstanding render's epoch and its page. A negative page never
  // matches.
  const auto page = event_page(event_page_index);
  if (!render_in_flight_ || render_in_flight_->layout_epoch != layout_serial || !page ||
      render_in_flight_->key.page != *page)
    return std::nullopt;
  return page;
}

void App::on_event(WindowPort& w, pdf::event::PageImage& e) {
  timeline::mark("image received");
  const auto page = answers_render_in_flight(e.layout_serial, e.page);
  if (!page) return;
  const cache::PageCacheKey key = render_in_flight_->key;
  // The render slot is freed before the size check, so a bad image does not block the next render.
  render_in_flight_.reset();
  if (!pixel_size_ok(e.width, e.height, e.pixels.size())) {
    w.set_error_text(MSG_BAD_IMAGE);
    w.set_busy(false);
    w.set_status_text(status_text(false));
    return;
  }
  SharedPage shared = shared_page(std::move(e.pixels), std::move(e.chars), e.width, e.height);
  // Cached even when the layout has moved on, so a later layout at the same width can show it at
  // once.
  page_cache_.insert(key, shared);

  const SpreadRange spread = current_spread();
  // Only an answer to the current layout, for a page of the current spread, changes the view.
  if (e.layout_serial != layout_epoch_ || *page < spread.first || *page >= spread.end) return;
  PagesModel& model = w.pages();
  for (std::size_t i = 0; i < model.size(); ++i) {
    PageRow row = model.row(i);
    if (row.page_number != static_cast<int64_t>(*page) + 1) continue;
    row.image = shared;
    row.loading = false;
    model.set_row(i, std::move(row));
    break;
  }
  spread_images_[*page] = std::move(shared);
  refresh_highlights(w);
  update_busy_status(w);
}

void App::on_event(WindowPort& w, pdf::event::Thumbnail& e) {
  timeline::mark("thumbnail received");
  const auto page = event_page(e.page);
  if (!page) return;
  // Frees the thumbnail slot even when the pixels then prove unusable.
  if (thumbnail_in_flight_ == *page) thumbnail_in_flight_.reset();
  if (!pixel_size_ok(e.width, e.height, e.pixels.size())) return;
  SharedPage shared = shared_page(std::move(e.pixels), {}, e.width, e.height);
  thumbnail_cache_.insert({generation_, *page}, shared);
  ThumbnailsModel& model = w.thumbnails();
  // The row index is the page's offset in the shown group. First page 8 and page 10 give row 2;
  // pages outside the group are only cached.
  if (*page >= thumbnail_first_page_ && *page - thumbnail_first_page_ < model.size()) {
    const std::size_t index = *page - thumbnail_first_page_;
    ThumbnailRow row = model.row(index);
    row.image = std::move(shared);
    model.set_row(index, std::move(row));
  }
}

void App::on_event(WindowPort& w, pdf::event::SearchHits& e) {
  // Hits of an older search are dropped; batches of the current one append.
  if (e.search_id != search_id_) return;
  for (pdf::SearchHit& hit : e.hits) search_hits_.push_back(std::move(hit));
  search_done_ = e.finished;
  // The first hit to arrive becomes current, and the view jumps to its page.
  if (!current_hit_ && !search_hits_.empty()) {
    current_hit_ = 0;
    go_to_page_borrowed(w, static_cast<int64_t>(search_hits_[0].page) + 1);
  }
  update_search_status(w);
  refresh_highlights(w);
}

void App::on_event(WindowPort& w, pdf::event::RenderFailed& e) {
  const auto page = answers_render_in_flight(e.layout_serial, e.page);
  if (!page) return;
  // Frees the slot; a failure for an older layout changes nothing shown.
  render_in_flight_.reset();
  if (e.layout_serial != layout_epoch_) return;
  // What was shown stays when the file changed under it: the page's last picture, scaled to
  // the new layout, stands in for the render that cannot be made.
  SharedPage kept;
  if (e.cause == pdf::FailureCause::FileChanged) {
    kept = last_image_of(*page);
    if (kept) spread_images_[*page] = kept;
  }
  PagesModel& model = w.pages();
  for (std::size_t i = 0; i < model.size(); ++i) {
    PageRow row = model.row(i);
    if (row.page_number != static_cast<int64_t>(*page) + 1) continue;
    // A row keeps the picture it has. It takes the last picture only when empty, and stops loading
    // either way.
    if (!row.image) row.image = kept;
    row.loading = false;
    model.set_row(i, std::move(row));
  }
  update_busy_status(w);
  show_failure(w, e.cause,
               std::to_string(static_cast<uint64_t>(*page) + 1) + "페이지를 렌더링하지 못했습니다: " + e.message);
}

void App::on_event(WindowPort& w, pdf::event::ThumbnailFailed& e) {
  const auto page = event_page(e.page);
  // The failed page has already left the queue and is not retried.
  if (page && thumbnail_in_flight_ == *page) thumbnail_in_flight_.reset();
  show_failure(w, e.cause,
               std::to_string(static_cast<int64_t>(e.page) + 1) + "페이지 미리보기를 만들지 못했습니다: " + e.message);
}

void App::on_event(WindowPort& w, pdf::event::SearchFailed& e) {
  // Failures of an older search are ignored.
  if (e.search_id != search_id_) return;
  search_done_ = true;
  w.set_search_status(MSG_SEARCH_STOPPED);
  show_failure(w, e.cause, e.message);
}

void App::on_event(WindowPort& w, pdf::event::PageSizesFailed& e) {
  // Unlike the success path, a matching request id is enough here; the current epoch is not
  // checked.
  if (!awaited_page_sizes_ || *awaited_page_sizes_ != e.request_id) return;
  awaited_page_sizes_.reset();
  page_size_job_.reset();
  w.set_busy(false);
  // The line said "렌더링 중" while the sizes were awaited; nothing renders now.
  w.set_status_text(status_text(false));
  show_failure(w, e.cause, e.message);
}

// The worker answers every job on a changed file with the same text; once in the banner is
// enough, and a banner the user closed stays closed.
void App::show_failure(WindowPort& w, pdf::FailureCause cause, const std::string& own_text) {
  // Any other cause replaces the banner text each time.
  if (cause != pdf::FailureCause::FileChanged) {
    w.set_error_text(own_text);
    return;
  }
  if (file_changed_) return;
  file_changed_ = true;
  w.set_error_text(pdf::MSG_FILE_CHANGED);
  w.set_status_text(status_text(false));
}

// The picture the page showed last at the current rotation, at whatever width it was made.
SharedPage App::last_image_of(uint32_t page) const {
  // The picture shown now comes first. Otherwise the most recent cached picture of this
  // generation, page and rotation is used, at any width.
  if (const auto shown = spread_images_.find(page); shown != spread_images_.end() && shown->second) {
    return shown->second;
  }
  return page_cache_.most_recent([&](const cache::PageCacheKey& key) {
    return key.generation == generation_ && key.page == page && key.rotation == rotation_;
  });
}

void App::on_event(WindowPort& w, pdf::event::OpenFailed& e) {
  // Clearing all in-flight marks keeps dispatch from waiting on answers that will not come.
  render_in_flight_.reset();
  pending_renders_.clear();
  awaited_page_sizes_.reset();
  page_size_job_.reset();
  thumbnail_in_flight_.reset();
  w.set_busy(false);
  w.set_error_text(e.message);
  w.set_status_text(MSG_OPEN_FAILED);
}

void App::on_event(WindowPort&, pdf::event::DocumentClosed&) {}

// ---- Job dispatch -------------------------------------------------------------------------

// A worker that has ended or never started answers nothing: waiting renders would be retried
// forever and the view would claim to be rendering.
void App::drop_renders_after_lost_worker(WindowPort& w, const pdf::ClientSendResult& result) {
  // Requests stay cleared until the next layout queues new ones.
  pending_renders_.clear();
  w.set_error_text(pdf::send_failure_text(result));
  update_busy_status(w);
}

// Sends the parked page-size job first. Then it sends one due render when none is out, and only
// with no render waiting or out, no sizes awaited and no thumbnail out, one thumbnail.
void App::dispatch(WindowPort& w) {
  if (page_size_job_) {
    const pdf::ClientSendResult result =
        worker_->try_send(pdf::job::PageSizes{page_size_job_->pages, generation_, page_size_job_->request_id});
    switch (result.status) {
      case pdf::ClientSendStatus::Sent:
        page_size_job_.reset();
        break;
      // A full channel keeps the job for the next poll, and nothing else is sent in this one.
      case pdf::ClientSendStatus::Full:
        return;
      case pdf::ClientSendStatus::Disconnected:
      // A lost worker will not answer, so the wait for sizes ends and busy is recomputed.
      case pdf::ClientSendStatus::StartFailed:
        page_size_job_.reset();
        awaited_page_sizes_.reset();
        w.set_error_text(pdf::send_failure_text(result));
        update_busy_status(w);
        return;
    }
  }
  // Renders go one at a time: the next waits for the current one's answer.
  if (render_in_flight_) return;
  if (!pending_renders_.empty()) {
    const RenderRequest& request = pending_renders_.front();
    // The queue is in due order, so a front request not yet due holds back all the others.
    if (clock_.now() < request.due) return;
    const pdf::ClientSendResult result = worker_->try_send(pdf::job::RenderPage{
        request.key.generation, request.layout_epoch, static_cast<int32_t>(request.key.page), request.key.width,
        request.key.rotation});
    if (result.sent()) {
      timeline::mark("render sent");
      render_in_flight_ = RenderInFlight{request.key, request.layout_epoch};
      pending_renders_.pop_front();
    } else if (result.status == pdf::ClientSendStatus::Full) {
      // On a full channel the request stays queued and is retried on a later poll.
      w.set_error_text(pdf::send_failure_text(result));
    } else {
      drop_renders_after_lost_worker(w, result);
    }
    return;
  }
  // Thumbnails never compete with awaited sizes or an outstanding thumbnail.
  if (awaited_page_sizes_ || thumbnail_in_flight_) return;
  if (thumbnail_queue_.empty()) return;
  const uint32_t page = thumbnail_queue_.front();
  thumbnail_queue_.pop_front();
  // A failed send drops the page from the queue; send_job shows the reason.
  if (send_job(w, pdf::job::Thumbnail{generation_, static_cast<int32_t>(page), THUMBNAIL_SIZE})) {
    thumbnail_in_flight_ = page;
  }
}

}  // namespace pagix::app
