// The job handlers that drive the bound engine: open and close, page sizes, render,
// thumbnail and the page-by-page search. They run on the worker thread only.
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "pdf/document.h"
#include "pdf/engine_memory.h"
#include "pdf/io_error_text.h"
#include "pdf/job_handlers.h"
#include "pdf/render.h"
#include "pdf/search.h"
#include "pdf/text_codec.h"
#include "pdf/timeline.h"

namespace pagix::pdf {
namespace {

inline constexpr const char* MSG_NO_DOCUMENT = "열린 PDF 문서가 없습니다.";
inline constexpr const char* MSG_PAGE_SIZES_COUNT = "페이지 크기는 한 번에 1~4장까지 요청할 수 있습니다.";
inline constexpr const char* MSG_PAGE_SIZES_RANGE = "페이지 번호가 문서 범위를 벗어났습니다.";

bool positive_finite(float value) { return std::isfinite(value) && value > 0.0f; }

// Why a page job's reading left its result untrustworthy; nothing when it read all it asked for.
std::optional<std::string> unread_reason(const OpenDocument& document) {
  switch (document.work_verdict()) {
    case ReadVerdict::Whole: return std::nullopt;
    case ReadVerdict::Stopped: return std::string("페이지를 읽는 작업이 중단되었습니다");
    case ReadVerdict::RangeTooLarge: return std::string("페이지에 너무 큰 개체가 있습니다");
    case ReadVerdict::ReadFailed: return io_error_text(document.work_read_error());
    case ReadVerdict::FileShrank: return std::string("파일이 예상보다 짧습니다");
  }
  return std::nullopt;
}

// Overwrites a secret before its memory is given back.
void wipe(std::string& secret) {
  volatile char* bytes = secret.data();
  for (size_t i = 0; i < secret.size(); ++i) bytes[i] = 0;
  secret.clear();
}

class EngineJobHandlers final : public JobHandlers {
 public:
  explicit EngineJobHandlers(HeapGauge heap_gauge) : heap_gauge_(heap_gauge != nullptr ? heap_gauge : heap_in_use) {}
  ~EngineJobHandlers() override { shutdown(); }

  bool run_job(PdfJob job, EventSink& events) override {
    memory_.job_done();
    if (document_) document_->start_work();
    return std::visit([&](auto& j) { return handle(j, events); }, job);
  }

  // Between jobs the search keeps only page numbers and every page handle is closed, so the
  // document can be swapped for a fresh load of itself.
  Chore nothing_waits() override {
    if (!reloadable() || !memory_.fresh_load_due(heap_gauge_())) return Chore::None;
    reload();
    return Chore::FreshLoad;
  }

  Chore quiet() override {
    const bool can_reload = reloadable();
    const Chore chore = memory_.quiet_chore(can_reload ? heap_gauge_() : 0, can_reload);
    if (chore == Chore::FreshLoad) reload();
    if (chore == Chore::Trim) trim_heap();
    return chore;
  }

  bool search_runnable() const override { return search_.has_value() && document_ != nullptr; }

  bool search_step(EventSink& events) override {
    if (!search_runnable()) return true;
    SearchState& search = *search_;
    const int count = engine_call<&pdfium::Api::FPDF_GetPageCount>(document_->document());
    if (count < 0 || search.next_page >= static_cast<uint32_t>(count) || search.hits_so_far >= SEARCH_HITS_MAX) {
      finish_search(events);
      return true;
    }
    const uint32_t page = search.next_page;
    const uint64_t budget = std::min(SEARCH_PAGE_HITS_MAX, SEARCH_HITS_MAX - search.hits_so_far);
    memory_.job_done();
    document_->start_work();
    auto result = search_page(*document_, page, search.query, budget);
    if (auto reason = unread_reason(*document_)) {
      result = std::to_string(static_cast<uint64_t>(page) + 1) + "페이지 검색 실패: " + *reason;
    }
    if (auto* message = std::get_if<std::string>(&result)) {
      events.send(event::SearchFailed{failure_text(std::move(*message)), search.generation, search.search_id});
      search_.reset();
      return true;
    }
    auto& hits = std::get<std::vector<SearchHit>>(result);
    search.hits_so_far += hits.size();
    search.next_page = page + 1;
    if (!hits.empty()) {
      return events.send(event::SearchHits{std::move(hits), search.generation, search.search_id, false});
    }
    return true;
  }

  void watch_superseding_jobs(SupersedingJobProbe probe) override { probe_ = std::move(probe); }

  void shutdown() override {
    search_.reset();
    document_.reset();
  }

 private:
  bool handle(job::Open& job, EventSink& events) {
    search_.reset();
    document_.reset();
    generation_ = job.generation;
    OpenOutcome outcome = open_document(job.path, job.password, job.prepared_password, probe_);
    if (job.password) wipe(*job.password);
    job.password.reset();
    if (job.prepared_password) wipe(*job.prepared_password);
    job.prepared_password.reset();

    if (auto* opened = std::get_if<OpenSucceeded>(&outcome)) {
      document_ = std::move(opened->document);
      memory_.document_opened(heap_gauge_());
      return events.send(event::Opened{std::move(opened->title), generation_, opened->page_count,
                                       opened->first_page_width, opened->first_page_height});
    }
    if (std::holds_alternative<OpenNeedsPassword>(outcome)) {
      events.send(event::PasswordRequired{generation_});
      return true;
    }
    events.send(event::OpenFailed{std::move(std::get<OpenRefused>(outcome).message), generation_});
    return true;
  }

  bool handle(job::CloseDocument& job, EventSink& events) {
    if (job.generation != generation_) return true;
    search_.reset();
    document_.reset();
    events.send(event::DocumentClosed{generation_});
    return true;
  }

  bool handle(job::PageSizes& job, EventSink& events) {
    if (job.generation != generation_) return true;
    const auto fail = [&](std::string message) {
      return events.send(event::PageSizesFailed{failure_text(std::move(message)), generation_, job.request_id});
    };
    if (!document_) return fail(MSG_NO_DOCUMENT);
    if (job.pages.empty() || job.pages.size() > 4) return fail(MSG_PAGE_SIZES_COUNT);
    int count = engine_call<&pdfium::Api::FPDF_GetPageCount>(document_->document());
    if (count < 0) count = 0;
    for (uint32_t page : job.pages) {
      if (page >= static_cast<uint32_t>(count)) return fail(MSG_PAGE_SIZES_RANGE);
    }
    std::vector<PageSize> sizes;
    sizes.reserve(4);
    for (uint32_t index : job.pages) {
      const std::string number = std::to_string(static_cast<uint64_t>(index) + 1);
      float width = 0;
      float height = 0;
      bool loaded = false;
      {
        PageHandle page = document_->load_page(static_cast<int>(index));
        if ((loaded = static_cast<bool>(page))) {
          width = engine_call<&pdfium::Api::FPDF_GetPageWidthF>(page.get());
          height = engine_call<&pdfium::Api::FPDF_GetPageHeightF>(page.get());
        }
      }
      if (auto reason = unread_reason(*document_)) return fail(number + "페이지 크기를 읽을 수 없습니다: " + *reason);
      if (!loaded) return fail(number + "페이지 크기를 읽을 수 없습니다: PDFium이 페이지를 불러오지 못했습니다");
      if (!positive_finite(width) || !positive_finite(height)) return fail(number + "페이지 크기가 올바르지 않습니다.");
      sizes.push_back(PageSize{index, width, height});
    }
    return events.send(event::PageSizes{std::move(sizes), generation_, job.request_id});
  }

  bool handle(job::RenderPage& job, EventSink& events) {
    if (job.generation != generation_ || !document_) return true;
    timeline::mark("render start");
    auto result = render_page(*document_, job.page, job.width, job.rotation, true);
    timeline::mark("render done");
    if (auto reason = unread_reason(*document_)) result = std::string(MSG_RENDER_FAILED) + *reason;
    if (auto* message = std::get_if<std::string>(&result)) {
      events.send(event::RenderFailed{failure_text(std::move(*message)), generation_, job.layout_serial, job.page});
      return true;
    }
    auto& image = std::get<RenderedPage>(result);
    return events.send(event::PageImage{generation_, job.layout_serial, job.page, image.width, image.height,
                                        std::move(image.pixels), std::move(image.chars)});
  }

  bool handle(job::Thumbnail& job, EventSink& events) {
    if (job.generation != generation_ || !document_) return true;
    auto result = render_page(*document_, job.page, thumbnail_width(job.size), 0, false);
    if (auto reason = unread_reason(*document_)) result = std::string(MSG_RENDER_FAILED) + *reason;
    if (auto* message = std::get_if<std::string>(&result)) {
      events.send(event::ThumbnailFailed{failure_text(std::move(*message)), generation_, job.page});
      return true;
    }
    auto& image = std::get<RenderedPage>(result);
    return events.send(event::Thumbnail{generation_, job.page, image.width, image.height, std::move(image.pixels)});
  }

  bool handle(job::Search& job, EventSink& events) {
    if (job.generation != generation_) return true;
    search_.reset();
    switch (check_query(job.query)) {
      case QueryCheck::Blank:
        events.send(event::SearchHits{{}, generation_, job.search_id, true});
        return true;
      case QueryCheck::TooLong:
        events.send(event::SearchFailed{MSG_QUERY_TOO_LONG, generation_, job.search_id});
        return true;
      case QueryCheck::Searchable: break;
    }
    if (!document_) return true;
    search_ = SearchState{to_utf16_nul_terminated(decode_utf8_lossy(job.query)), generation_, job.search_id, 0, 0};
    return true;
  }

  bool handle(job::Shutdown&, EventSink&) { return true; }

  // A job on a file that changed since the open fails for that reason, whatever the engine
  // said: reading a different file at the old offsets, it can only tell of broken pages.
  std::string failure_text(std::string own) const {
    if (document_ && !document_->file_unchanged()) return MSG_FILE_CHANGED;
    return own;
  }

  bool reloadable() const { return document_ != nullptr && document_->reloadable(); }
  void reload() {
    document_->reload();
    memory_.reloaded(heap_gauge_());
  }

  void finish_search(EventSink& events) {
    events.send(event::SearchHits{{}, search_->generation, search_->search_id, true});
    search_.reset();
  }

  HeapGauge heap_gauge_;
  MemoryPolicy memory_;
  std::unique_ptr<OpenDocument> document_;
  uint64_t generation_ = 0;
  std::optional<SearchState> search_;
  SupersedingJobProbe probe_;
};

}  // namespace

std::unique_ptr<JobHandlers> make_engine_job_handlers(HeapGauge heap_gauge) {
  return std::make_unique<EngineJobHandlers>(heap_gauge);
}

}  // namespace pagix::pdf
