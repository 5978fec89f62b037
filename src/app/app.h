#pragma once
// The controller's state and every command of the window. App talks to the window, the
// worker, the clock and the clipboard only through the ports below, so that whole scenarios
// run in unit tests with fakes; the Qt adapter provides the real ones.

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/spread_layout.h"
#include "cache/byte_budget_cache.h"
#include "pdf/messages.h"
#include "pdf/pdf_client.h"

namespace pagix::app {

using cache::SharedPage;
using Clock = std::chrono::steady_clock;

inline constexpr std::size_t EVENTS_PER_POLL = 8;
inline constexpr uint32_t THUMBNAIL_GROUP = 8;
inline constexpr uint32_t THUMBNAIL_SIZE = 120;
inline constexpr auto RENDER_DEBOUNCE = std::chrono::milliseconds(45);
inline constexpr float ZOOM_STEP = 1.2f;
inline constexpr float VIEWPORT_THRESHOLD = 2.0f;

inline constexpr const char* APP_VERSION = "0.1.0";
inline constexpr const char* MSG_OPENING = "문서를 여는 중입니다.";
inline constexpr const char* MSG_OPEN_CANCELLED = "문서 열기를 취소했습니다.";
inline constexpr const char* MSG_PASSWORD = "문서 비밀번호를 입력하세요.";
inline constexpr const char* MSG_OPEN_FAILED = "문서를 처리하지 못했습니다. 다시 열거나 다른 문서를 선택하세요.";
inline constexpr const char* MSG_BAD_IMAGE = "PDF 이미지 크기가 올바르지 않습니다.";
inline constexpr const char* MSG_BAD_PAGE_SIZE = "표시할 수 없는 페이지 크기가 포함되어 있습니다.";
inline constexpr const char* MSG_COPIED = "선택한 텍스트를 클립보드에 복사했습니다.";
inline constexpr const char* MSG_NOTHING_SELECTED = "복사할 텍스트를 드래그해 선택하세요.";
inline constexpr const char* MSG_SEARCH_STOPPED = "검색 중단";

struct HighlightRow {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  bool current = false;  // the selected hit, or the text selection
  bool operator==(const HighlightRow&) const = default;
};

struct PageRow {
  SharedPage image;  // null while the page has no picture
  std::vector<HighlightRow> highlights;
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  int32_t page_number = 0;  // 1-based
  bool current = false;
  bool loading = true;
};

struct ThumbnailRow {
  SharedPage image;
  int32_t page_number = 0;  // 1-based
  bool current = false;
};

// A list model the window shows. set_row announces one changed row, reset a new list.
template <class Row>
class RowModel {
 public:
  virtual ~RowModel() = default;
  virtual std::size_t size() const = 0;
  virtual Row row(std::size_t index) const = 0;
  virtual void set_row(std::size_t index, Row row) = 0;
  virtual void reset(std::vector<Row> rows) = 0;
};
using PagesModel = RowModel<PageRow>;
using ThumbnailsModel = RowModel<ThumbnailRow>;

// The window's properties the controller writes.
class WindowPort {
 public:
  virtual ~WindowPort() = default;
  virtual void set_busy(bool value) = 0;
  virtual void set_status_text(const std::string& text) = 0;
  virtual void set_error_text(const std::string& text) = 0;
  virtual void set_document_title(const std::string& title) = 0;
  virtual void set_page_count(int32_t count) = 0;
  virtual void set_has_document(bool value) = 0;
  virtual void set_password_dialog_visible(bool value) = 0;
  virtual void set_search_query(const std::string& text) = 0;
  virtual void set_search_status(const std::string& text) = 0;
  virtual void set_current_page(int32_t page) = 0;
  virtual void set_spread_first_page(int32_t page) = 0;
  virtual void set_has_previous_page(bool value) = 0;
  virtual void set_has_next_page(bool value) = 0;
  virtual void set_pages_per_view(int32_t count) = 0;
  virtual void set_page_layout_size(float width, float height) = 0;
  virtual void set_zoom_percent(float percent) = 0;
  virtual void toggle_dark_mode() = 0;
  // Physical pixels per logical pixel of the window.
  virtual double scale_factor() const = 0;
  // The page area's size as the window is laid out now (it follows every property written to
  // it at once), or nothing when there is no window to ask.
  virtual std::optional<std::pair<float, float>> page_area_size() const = 0;
  virtual PagesModel& pages() = 0;
  virtual ThumbnailsModel& thumbnails() = 0;
};

class WorkerPort {
 public:
  virtual ~WorkerPort() = default;
  virtual pdf::ClientSendResult try_send(pdf::PdfJob job) = 0;
};

// The real worker handle; dropping it tells the worker to end.
class PdfClientPort final : public WorkerPort {
 public:
  explicit PdfClientPort(pdf::PdfClient client) : client_(std::move(client)) {}
  pdf::ClientSendResult try_send(pdf::PdfJob job) override { return client_.try_send(std::move(job)); }

 private:
  pdf::PdfClient client_;
};

class EventSource {
 public:
  virtual ~EventSource() = default;
  // Never waits; nothing when the channel is empty or closed.
  virtual std::optional<pdf::WorkerEvent> try_receive() = 0;
};

class ClockPort {
 public:
  virtual ~ClockPort() = default;
  virtual Clock::time_point now() const = 0;
};

class ClipboardPort {
 public:
  virtual ~ClipboardPort() = default;
  // The error text on failure.
  virtual std::optional<std::string> set_text(const std::string& text) = 0;
};

struct RenderRequest {
  cache::PageCacheKey key;
  uint64_t layout_epoch = 0;
  Clock::time_point due;
};

struct RenderInFlight {
  cache::PageCacheKey key;
  uint64_t layout_epoch = 0;
};

struct PageSizeJob {
  uint64_t request_id = 0;
  std::vector<uint32_t> pages;
};

class App {
 public:
  App(std::unique_ptr<WorkerPort> worker, const ClockPort& clock, ClipboardPort& clipboard);
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Commands of the window (page numbers are 1-based).
  void open_document(WindowPort& w, const std::string& path, std::optional<std::string> password,
                     std::optional<std::string> prepared_password = std::nullopt);
  // `prepared_password` is the password's SASLprep form when that differs from it.
  void submit_password(WindowPort& w, std::string password,
                       std::optional<std::string> prepared_password = std::nullopt);
  void cancel_password(WindowPort& w);
  void next_pages(WindowPort& w);
  void previous_pages(WindowPort& w);
  void go_to_page(WindowPort& w, int64_t number);
  void zoom_in(WindowPort& w);
  void zoom_out(WindowPort& w);
  void fit_page(WindowPort& w);
  void rotate_clockwise(WindowPort& w);
  void set_pages_per_view(WindowPort& w, int64_t count);
  void viewport_resized(WindowPort& w, double width, double height);
  void toggle_theme(WindowPort& w);
  void dismiss_error(WindowPort& w);
  void submit_search(WindowPort& w, const std::string& query);
  void step_search_hit(WindowPort& w, int32_t step);
  void selection_start(WindowPort& w, int64_t page_number, double x, double y);
  void selection_drag(WindowPort& w, int64_t page_number, double x, double y);
  void clear_selection(WindowPort& w);
  void copy_selection(WindowPort& w);

  // The 24 ms poll: applies at most EVENTS_PER_POLL events, then sends what is due.
  void poll_worker_events(WindowPort& w, EventSource& events);

  // Read access for the adapter and tests.
  uint64_t generation() const { return generation_; }
  uint64_t layout_epoch() const { return layout_epoch_; }
  uint64_t search_id() const { return search_id_; }
  uint32_t page_count() const { return page_count_; }
  uint32_t current_page() const { return current_page_; }
  uint32_t pages_per_view() const { return pages_per_view_; }
  float zoom() const { return zoom_; }
  bool fit_mode() const { return fit_mode_; }
  uint16_t rotation() const { return rotation_; }
  float viewport_width() const { return viewport_width_; }
  float viewport_height() const { return viewport_height_; }
  const std::optional<std::string>& document_path() const { return document_path_; }
  const std::deque<RenderRequest>& pending_renders() const { return pending_renders_; }
  const std::optional<RenderInFlight>& render_in_flight() const { return render_in_flight_; }
  const std::optional<uint64_t>& awaited_page_sizes() const { return awaited_page_sizes_; }
  const std::optional<PageSizeJob>& page_size_job() const { return page_size_job_; }
  const std::deque<uint32_t>& thumbnail_queue() const { return thumbnail_queue_; }
  const std::optional<uint32_t>& thumbnail_in_flight() const { return thumbnail_in_flight_; }
  uint32_t thumbnail_first_page() const { return thumbnail_first_page_; }
  const cache::PageCache& page_cache() const { return page_cache_; }
  const cache::ThumbnailCache& thumbnail_cache() const { return thumbnail_cache_; }
  const std::map<uint32_t, SharedPage>& spread_images() const { return spread_images_; }
  const std::vector<pdf::SearchHit>& search_hits() const { return search_hits_; }
  const std::optional<std::size_t>& current_hit() const { return current_hit_; }
  bool search_done() const { return search_done_; }
  const std::string& search_query() const { return search_query_; }
  const std::vector<uint64_t>& selected_chars() const { return selected_chars_; }
  bool selection_dragging() const { return selection_drag_.has_value(); }
  const std::map<uint32_t, std::pair<float, float>>& page_sizes() const { return page_sizes_; }

  bool busy_rule() const;
  std::string status_text(bool busy) const;

 private:
  // Aborts when a command meets another one still running: nothing may call back into App.
  class Borrow {
   public:
    explicit Borrow(App& app);
    ~Borrow();
    Borrow(const Borrow&) = delete;
    Borrow& operator=(const Borrow&) = delete;

   private:
    App& app_;
  };

  void open_document_borrowed(WindowPort& w, const std::string& path, std::optional<std::string> password,
                              std::optional<std::string> prepared_password = std::nullopt);
  void go_to_page_borrowed(WindowPort& w, int64_t number);
  void step_search_hit_borrowed(WindowPort& w, int32_t step);
  void refresh_visible_pages(WindowPort& w);
  void update_layout(WindowPort& w);
  void refresh_highlights(WindowPort& w);
  void refresh_thumbnails(WindowPort& w);
  void update_busy_status(WindowPort& w);
  void update_search_status(WindowPort& w);
  bool send_job(WindowPort& w, pdf::PdfJob job);
  uint32_t spread_start(uint32_t page) const;
  SpreadRange current_spread() const;
  void apply_event(WindowPort& w, pdf::WorkerEvent event);
  std::optional<uint32_t> answers_render_in_flight(uint64_t layout_serial, int32_t event_page_index) const;
  void dispatch(WindowPort& w);
  void drop_renders_after_lost_worker(WindowPort& w, const pdf::ClientSendResult& result);
  void show_failure(WindowPort& w, pdf::FailureCause cause, const std::string& own_text);
  SharedPage last_image_of(uint32_t page) const;

  void on_event(WindowPort& w, pdf::event::Opened& e);
  void on_event(WindowPort& w, pdf::event::PasswordRequired& e);
  void on_event(WindowPort& w, pdf::event::PageSizes& e);
  void on_event(WindowPort& w, pdf::event::PageImage& e);
  void on_event(WindowPort& w, pdf::event::Thumbnail& e);
  void on_event(WindowPort& w, pdf::event::SearchHits& e);
  void on_event(WindowPort& w, pdf::event::RenderFailed& e);
  void on_event(WindowPort& w, pdf::event::ThumbnailFailed& e);
  void on_event(WindowPort& w, pdf::event::SearchFailed& e);
  void on_event(WindowPort& w, pdf::event::PageSizesFailed& e);
  void on_event(WindowPort& w, pdf::event::OpenFailed& e);
  void on_event(WindowPort& w, pdf::event::DocumentClosed& e);

  std::unique_ptr<WorkerPort> worker_;
  const ClockPort& clock_;
  ClipboardPort& clipboard_;
  bool borrowed_ = false;

  std::optional<std::string> document_path_;
  uint64_t generation_ = 0;
  uint32_t page_count_ = 0;
  std::map<uint32_t, std::pair<float, float>> page_sizes_;

  uint32_t current_page_ = 0;
  uint32_t pages_per_view_ = 1;
  float zoom_ = 1.0f;
  bool fit_mode_ = true;
  uint16_t rotation_ = 0;
  float viewport_width_ = 720.0f;
  float viewport_height_ = 650.0f;
  // Raised by every relayout and by every open. One counter under three names: the render
  // requests keep it as `layout_epoch`, the render job and its answers carry it as
  // `layout_serial`, and the page-size job and its answers as `request_id`.
  uint64_t layout_epoch_ = 0;

  std::optional<uint64_t> awaited_page_sizes_;
  std::optional<PageSizeJob> page_size_job_;
  std::deque<RenderRequest> pending_renders_;
  std::optional<RenderInFlight> render_in_flight_;
  std::deque<uint32_t> thumbnail_queue_;
  std::optional<uint32_t> thumbnail_in_flight_;

  cache::PageCache page_cache_{cache::PAGE_CACHE_BUDGET};
  cache::ThumbnailCache thumbnail_cache_{cache::THUMBNAIL_CACHE_BUDGET};
  std::map<uint32_t, SharedPage> spread_images_;
  uint32_t thumbnail_first_page_ = 0;

  std::string search_query_;
  uint64_t search_id_ = 0;
  std::vector<pdf::SearchHit> search_hits_;
  std::optional<std::size_t> current_hit_;
  bool search_done_ = true;

  // A job failed because the document's file changed on disk: told once, and the status line
  // says so until another document is opened.
  bool file_changed_ = false;

  std::optional<std::pair<float, float>> selection_drag_;
  std::vector<uint64_t> selected_chars_;
};

}  // namespace pagix::app
