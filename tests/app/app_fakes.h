/*
 * Stands in for every port App uses, so tests drive the controller by hand and read back what it
 * did. FakeWorker appends each accepted job to a WorkerLog that the test owns and inspects.
 * FakeEvents is a queue the test fills and the controller drains, and FakeClock moves only when
 * advance_ms is called. FakeWindow stores each property it is given and counts the writes.
 * FakedApp builds all of these together: the App holds the worker and references to the clock and
 * clipboard, while the window and event source are passed into each App call.
 */
#pragma once
// Fakes of App's ports: a window that records its properties and rows, a worker that keeps
// the jobs it is given (and can be told to refuse them), a clock moved by hand, a clipboard.

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"

namespace pagix::app::testing {

// Keeps its rows in a public vector and counts full resets apart from single-row changes. That
// lets a test tell a rebuilt list from one row that was updated in place. Out-of-range indexes
// throw std::out_of_range through at().
template <class Row>
class FakeModel final : public RowModel<Row> {
 public:
  std::size_t size() const override { return rows.size(); }
  Row row(std::size_t index) const override { return rows.at(index); }
  void set_row(std::size_t index, Row row) override {
    rows.at(index) = std::move(row);
    ++row_changes;
  }
  void reset(std::vector<Row> new_rows) override {
    rows = std::move(new_rows);
    ++resets;
  }
  std::vector<Row> rows;
  int resets = 0;
  int row_changes = 0;
};

struct FakeWindow final : WindowPort {
  bool busy = false;
  std::string status_text = "PDF 문서를 열어보세요.";
  std::string error_text;
  std::string document_title;
  int32_t page_count = 0;
  bool has_document = false;
  bool password_dialog_visible = false;
  std::string search_query;
  std::string search_status;
  int32_t current_page = 1;
  int32_t spread_first_page = 1;
  bool has_previous_page = false;
  bool has_next_page = false;
  int32_t pages_per_view = 1;
  float page_layout_width = 600;
  float page_layout_height = 850;
  float zoom_percent = 100;
  bool dark_mode = false;
  double scale = 1.0;
  // The page area's size the window answers with; a document shown in it changes it at once.
  std::optional<std::pair<float, float>> page_area;
  std::optional<std::pair<float, float>> page_area_with_document;
  // Bumped by every setter and by the toggle, even when the value is unchanged. A test compares it
  // before and after an action to prove that nothing was written at all.
  int writes = 0;
  FakeModel<PageRow> pages_model;
  FakeModel<ThumbnailRow> thumbnails_model;

  void set_busy(bool v) override { busy = v, ++writes; }
  void set_status_text(const std::string& v) override { status_text = v, ++writes; }
  void set_error_text(const std::string& v) override { error_text = v, ++writes; }
  void set_document_title(const std::string& v) override { document_title = v, ++writes; }
  void set_page_count(int32_t v) override { page_count = v, ++writes; }
  void set_has_document(bool v) override { has_document = v, ++writes; }
  void set_password_dialog_visible(bool v) override { password_dialog_visible = v, ++writes; }
  void set_search_query(const std::string& v) override { search_query = v, ++writes; }
  void set_search_status(const std::string& v) override { search_status = v, ++writes; }
  void set_current_page(int32_t v) override { current_page = v, ++writes; }
  void set_spread_first_page(int32_t v) override { spread_first_page = v, ++writes; }
  void set_has_previous_page(bool v) override { has_previous_page = v, ++writes; }
  void set_has_next_page(bool v) override { has_next_page = v, ++writes; }
  void set_pages_per_view(int32_t v) override { pages_per_view = v, ++writes; }
  void set_page_layout_size(float w, float h) override { page_layout_width = w, page_layout_height = h, ++writes; }
  void set_zoom_percent(float v) override { zoom_percent = v, ++writes; }
  void toggle_dark_mode() override { dark_mode = !dark_mode, ++writes; }
  double scale_factor() const override { return scale; }
  std::optional<std::pair<float, float>> page_area_size() const override {
    // The document-sized area is used only when both has_document is set and that area is given.
    // In every other case the plain page_area is answered, which may be nullopt.
    return has_document && page_area_with_document ? page_area_with_document : page_area;
  }
  PagesModel& pages() override { return pages_model; }
  ThumbnailsModel& thumbnails() override { return thumbnails_model; }
};

struct WorkerLog {
  std::vector<pdf::PdfJob> jobs;
  // Answers of the next sends, in order; Sent once empty.
  std::deque<pdf::ClientSendStatus> refusals;
  // When set, it answers every send and leaves the refusals queue untouched.
  std::optional<pdf::ClientSendStatus> refuse_all;
};

class FakeWorker final : public WorkerPort {
 public:
  explicit FakeWorker(WorkerLog& log) : log_(log) {}
  pdf::ClientSendResult try_send(pdf::PdfJob job) override {
    pdf::ClientSendStatus status = pdf::ClientSendStatus::Sent;
    if (log_.refuse_all) {
      status = *log_.refuse_all;
    } else if (!log_.refusals.empty()) {
      status = log_.refusals.front();
      log_.refusals.pop_front();
    }
    // Only accepted jobs are logged, so a refused job never shows up in jobs.
    if (status == pdf::ClientSendStatus::Sent) log_.jobs.push_back(std::move(job));
    // Only StartFailed carries a message. The lost-worker test expects this exact text in the
    // error banner.
    return {status, status == pdf::ClientSendStatus::StartFailed ? "PDF 작업 스레드를 시작할 수 없습니다: x" : ""};
  }

 private:
  WorkerLog& log_;
};

struct FakeClock final : ClockPort {
  // Starts at the clock's epoch and moves only through advance_ms.
  Clock::time_point current{};
  Clock::time_point now() const override { return current; }
  void advance_ms(int ms) { current += std::chrono::milliseconds(ms); }
};

struct FakeClipboard final : ClipboardPort {
  std::optional<std::string> text;
  std::optional<std::string> failure;
  // With failure set, it returns that message and leaves text as it was. nullopt means the copy
  // succeeded.
  std::optional<std::string> set_text(const std::string& t) override {
    if (failure) return failure;
    text = t;
    return std::nullopt;
  }
};

struct FakeEvents final : EventSource {
  std::deque<pdf::WorkerEvent> queue;
  // Hands events out in the order they were queued, and answers nullopt once the queue is empty.
  std::optional<pdf::WorkerEvent> try_receive() override {
    if (queue.empty()) return std::nullopt;
    pdf::WorkerEvent event = std::move(queue.front());
    queue.pop_front();
    return event;
  }
};

// A controller over fakes of every port, for test fixtures to derive from.
struct FakedApp {
  WorkerLog log;
  FakeClock clock;
  FakeClipboard clipboard;
  FakeWindow w;
  FakeEvents events;
  // Declared last, so log, clock and clipboard already exist when the App takes the worker and
  // references to them.
  App app{std::make_unique<FakeWorker>(log), clock, clipboard};
};

}  // namespace pagix::app::testing
