// The job handlers that drive the bound engine: open and close, page sizes, render,
// thumbnail and the page-by-page search. They run on the worker thread only.
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "pdf/document.h"
#include "pdf/engine_memory.h"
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
inline constexpr const char* MSG_PAGE_SIZE_FAILED = "페이지 크기를 읽을 수 없습니다: ";

bool positive_finite(float value) { return std::isfinite(value) && value > 0.0f; }

// A job's failure: its cause, and the text the user reads.
struct JobFailure {
  FailureCause cause;
  std::string text;
};

// The text of a failure for a job whose own texts begin with `prefix`: a changed file is told
// in its own words, whatever the job.
JobFailure job_failure(ReadFailure failure, std::string_view prefix) {
  if (failure.cause == FailureCause::FileChanged) return {failure.cause, MSG_FILE_CHANGED};
  return {failure.cause, std::string(prefix) + failure.reason};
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
    const int count = document_->page_count();
    if (search.next_page >= static_cast<uint32_t>(count) || search.hits_so_far >= SEARCH_HITS_MAX) {
      finish_search(events);
      return true;
    }
    const uint32_t page = search.next_page;
    const uint64_t budget = std::min(SEARCH_PAGE_HITS_MAX, SEARCH_HITS_MAX - search.hits_so_far);
    const std::string prefix = std::to_string(static_cast<uint64_t>(page) + 1) + "페이지 검색 실패: ";
    memory_.job_done();
    document_->start_work();
    std::variant<std::vector<SearchHit>, std::string> result = std::string();
    std::optional<JobFailure> failure = ready_document(prefix);
    if (!failure) {
      result = search_page(*document_, page, search.query, budget);
      failure = reading_failure(prefix);
      if (failure && failure->cause == FailureCause::ObjectTooLarge) {
        // The page's text was read without the refused object; later pages may hold hits.
        failure.reset();
        if (std::holds_alternative<std::string>(result)) result = std::vector<SearchHit>{};
      }
    }
    if (!failure) {
      if (auto* message = std::get_if<std::string>(&result)) failure = JobFailure{FailureCause::Engine, std::move(*message)};
    }
    if (failure) {
      events.send(event::SearchFailed{std::move(failure->text), search.generation, search.search_id, failure->cause});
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
  void watch_waiting_jobs(SupersedingJobProbe probe) override { waiting_probe_ = std::move(probe); }

  void shutdown() override {
    search_.reset();
    document_.reset();
  }

 private:
  bool handle(job::Open& job, EventSink& events) {
    search_.reset();
    document_.reset();
    generation_ = job.generation;
    OpenOutcome outcome =
        open_document(job.path, job.password, job.prepared_password, [this] { return work_is_moot(); });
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
    const auto fail = [&](JobFailure failure) {
      return events.send(
          event::PageSizesFailed{std::move(failure.text), generation_, job.request_id, failure.cause});
    };
    // A size the engine gave is a size: an object refused for its size fails only the render
    // of its page. Any other reading that went wrong, or a changed file, is told in place of
    // what the engine answered.
    const auto engine_fail = [&](std::string message) {
      return fail(reading_failure(MSG_PAGE_SIZE_FAILED, ObjectTooLarge::Stands)
                      .value_or(JobFailure{FailureCause::Engine, std::move(message)}));
    };
    if (!document_) return fail({FailureCause::Engine, MSG_NO_DOCUMENT});
    if (job.pages.empty() || job.pages.size() > 4) return fail({FailureCause::Engine, MSG_PAGE_SIZES_COUNT});
    if (auto failure = ready_document(MSG_PAGE_SIZE_FAILED)) return fail(std::move(*failure));
    const int count = document_->page_count();
    for (uint32_t page : job.pages) {
      if (page >= static_cast<uint32_t>(count)) return engine_fail(MSG_PAGE_SIZES_RANGE);
    }
    std::vector<PageSize> sizes;
    sizes.reserve(4);
    for (uint32_t index : job.pages) {
      const std::string number = std::to_string(static_cast<uint64_t>(index) + 1);
      const std::string prefix = number + MSG_PAGE_SIZE_FAILED;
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
      if (auto failure = reading_failure(prefix, ObjectTooLarge::Stands)) return fail(std::move(*failure));
      if (!loaded) {
        // A page the engine could not load for want of an object refused for its size says so.
        return fail(reading_failure(prefix).value_or(
            JobFailure{FailureCause::Engine, prefix + "PDFium이 페이지를 불러오지 못했습니다"}));
      }
      if (!positive_finite(width) || !positive_finite(height)) {
        return engine_fail(number + "페이지 크기가 올바르지 않습니다.");
      }
      sizes.push_back(PageSize{index, width, height});
    }
    return events.send(event::PageSizes{std::move(sizes), generation_, job.request_id});
  }

  bool handle(job::RenderPage& job, EventSink& events) {
    if (job.generation != generation_ || !document_) return true;
    const auto fail = [&](JobFailure failure) {
      events.send(event::RenderFailed{std::move(failure.text), generation_, job.layout_serial, job.page, failure.cause});
      return true;
    };
    if (auto failure = ready_document(MSG_RENDER_FAILED)) return fail(std::move(*failure));
    timeline::mark("render start");
    auto result = render_page(*document_, job.page, job.width, job.rotation, true);
    timeline::mark("render done");
    if (auto failure = reading_failure(MSG_RENDER_FAILED)) return fail(std::move(*failure));
    if (auto* message = std::get_if<std::string>(&result)) return fail({FailureCause::Engine, std::move(*message)});
    auto& image = std::get<RenderedPage>(result);
    return events.send(event::PageImage{generation_, job.layout_serial, job.page, image.width, image.height,
                                        std::move(image.pixels), std::move(image.chars)});
  }

  bool handle(job::Thumbnail& job, EventSink& events) {
    if (job.generation != generation_ || !document_) return true;
    const auto fail = [&](JobFailure failure) {
      events.send(event::ThumbnailFailed{std::move(failure.text), generation_, job.page, failure.cause});
      return true;
    };
    if (auto failure = ready_document(MSG_RENDER_FAILED)) return fail(std::move(*failure));
    auto result = render_page(*document_, job.page, thumbnail_width(job.size), 0, false);
    if (auto failure = reading_failure(MSG_RENDER_FAILED)) return fail(std::move(*failure));
    if (auto* message = std::get_if<std::string>(&result)) return fail({FailureCause::Engine, std::move(*message)});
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

  // Whether an object refused for its size keeps the job's answer from standing.
  enum class ObjectTooLarge { Fails, Stands };

  // Every job on the open document ends here, whether the engine failed or not: one look at the
  // file first, since an engine reading a different file at the old offsets can even "succeed"
  // with a blank page; then what the job's reading left to tell.
  std::optional<JobFailure> reading_failure(std::string_view prefix, ObjectTooLarge too_large = ObjectTooLarge::Fails) const {
    std::optional<ReadFailure> failure = document_->reading_failure();
    if (!failure || (too_large == ObjectTooLarge::Stands && failure->cause == FailureCause::ObjectTooLarge)) {
      return std::nullopt;
    }
    return job_failure(std::move(*failure), prefix);
  }

  // A stale document is loaded afresh before its next job; when that cannot be done, the job
  // fails with the reason, and the next one tries again.
  std::optional<JobFailure> ready_document(std::string_view prefix) {
    if (!document_->stale()) return std::nullopt;
    if (auto failure = document_->reload()) return job_failure(std::move(*failure), prefix);
    memory_.reloaded(heap_gauge_());
    document_->start_work();
    return std::nullopt;
  }

  bool reloadable() const { return document_ != nullptr && document_->reloadable(); }
  // A fresh load for memory's sake is housekeeping: any job that comes meanwhile stops it and
  // goes first, the document in place staying as it was. It is tried again when nothing waits.
  void reload() {
    housekeeping_ = true;
    const std::optional<ReadFailure> failure = document_->reload();
    housekeeping_ = false;
    if (!failure || failure->cause != FailureCause::Stopped) memory_.reloaded(heap_gauge_());
  }

  // What stops the engine's reading: a job that makes it moot, or during housekeeping any job.
  bool work_is_moot() const {
    return (probe_ && probe_()) || (housekeeping_ && waiting_probe_ && waiting_probe_());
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
  SupersedingJobProbe waiting_probe_;
  bool housekeeping_ = false;
};

}  // namespace

std::unique_ptr<JobHandlers> make_engine_job_handlers(HeapGauge heap_gauge) {
  return std::make_unique<EngineJobHandlers>(heap_gauge);
}

}  // namespace pagix::pdf
