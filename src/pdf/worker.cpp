#include "pdf/worker.h"

#include <chrono>
#include <type_traits>
#include <utility>

#include "pdf/engine_locate.h"
#include "pdf/pending_jobs.h"
#include "pdf/read_gate.h"
#include "pdf/system_fonts.h"
#include "pdf/timeline.h"

namespace pagix::pdf {
namespace {

class ChannelSink final : public EventSink {
 public:
  explicit ChannelSink(EventSender& sender) : sender_(sender) {}
  bool send(WorkerEvent event) override { return sender_.try_send(std::move(event)).sent(); }

 private:
  EventSender& sender_;
};

bool is_shutdown(const PdfJob& job) { return std::holds_alternative<job::Shutdown>(job); }

// Blocks until a job comes; nullopt once the UI's end is gone. Housekeeping waits for a quiet
// spell, so that no one paging on waits for it, and a job that arrives meanwhile goes first.
std::optional<PdfJob> wait_for_job(JobReceiver& jobs, JobHandlers& handlers) {
  ReceiveResult<PdfJob> next = jobs.receive_for(HOUSEKEEPING_QUIET);
  while (next.status == ReceiveStatus::Empty) {
    const auto start = std::chrono::steady_clock::now();
    const Chore chore = handlers.quiet();
    if (chore == Chore::None) return jobs.receive();
    mark_chore(chore, start, jobs.waiting_since());
    next = jobs.try_receive();
  }
  return std::move(next.value);
}

// Runs until shutdown, disconnection, or a lost event that the UI cannot do without.
void job_loop(JobReceiver& jobs, EventSink& sink, JobHandlers& handlers, PendingJobs& pending) {
  for (;;) {
    // Everything that waits goes into the list first, so replacement and priority see it all.
    for (;;) {
      ReceiveResult<PdfJob> received = jobs.try_receive();
      if (received.status == ReceiveStatus::Disconnected) return;
      if (received.status == ReceiveStatus::Empty) break;
      if (is_shutdown(*received.value)) return;
      pending.push(std::move(*received.value));
    }
    if (std::optional<PdfJob> job = pending.take_next()) {
      timeline::mark("job");
      if (!handlers.run_job(std::move(*job), sink)) return;
      continue;
    }
    const auto start = std::chrono::steady_clock::now();
    if (const Chore chore = handlers.nothing_waits(); chore != Chore::None) mark_chore(chore, start, jobs.waiting_since());
    // One page at a time, and only while nothing else waits.
    if (handlers.search_runnable()) {
      if (!handlers.search_step(sink)) return;
      continue;
    }
    std::optional<PdfJob> job = wait_for_job(jobs, handlers);
    if (!job || is_shutdown(*job)) return;
    pending.push(std::move(*job));
  }
}

void missing_engine_loop(JobReceiver& jobs, EventSender& events, const std::string& message) {
  for (;;) {
    std::optional<PdfJob> job = jobs.receive();
    if (!job) return;
    std::optional<WorkerEvent> answer = missing_engine_answer(*job, message);
    if (!answer) return;  // shutdown
    const bool closed = std::holds_alternative<event::DocumentClosed>(*answer);
    job.reset();
    if (!events.try_send(std::move(*answer)).sent() && !closed) return;
  }
}

}  // namespace

std::optional<WorkerEvent> missing_engine_answer(const PdfJob& job, const std::string& message) {
  return std::visit(
      [&message](const auto& j) -> std::optional<WorkerEvent> {
        using T = std::decay_t<decltype(j)>;
        if constexpr (std::is_same_v<T, job::Open>) {
          return event::OpenFailed{message, j.generation};
        } else if constexpr (std::is_same_v<T, job::PageSizes>) {
          return event::PageSizesFailed{message, j.generation, j.request_id};
        } else if constexpr (std::is_same_v<T, job::RenderPage>) {
          return event::RenderFailed{message, j.generation, j.layout_serial, j.page};
        } else if constexpr (std::is_same_v<T, job::Thumbnail>) {
          return event::ThumbnailFailed{message, j.generation, j.page};
        } else if constexpr (std::is_same_v<T, job::Search>) {
          return event::SearchFailed{message, j.generation, j.search_id};
        } else if constexpr (std::is_same_v<T, job::CloseDocument>) {
          return event::DocumentClosed{j.generation};
        } else {
          return std::nullopt;
        }
      },
      job);
}

void run_pdf_worker(JobReceiver jobs, EventSender events, std::optional<std::string> missing_engine,
                    std::unique_ptr<JobHandlers> handlers) {
  if (missing_engine || !handlers) {
    try {
      missing_engine_loop(jobs, events, missing_engine ? *missing_engine : std::string(MSG_ENGINE_NOT_FOUND));
    } catch (...) {
      // A fault ends this worker alone; the channel ends still go below.
    }
  } else {
    PendingJobs pending;
    ChannelSink sink(events);
    handlers->watch_superseding_jobs(superseding_job_probe(jobs, pending));
    handlers->watch_waiting_jobs(waiting_job_probe(jobs, pending));
    try {
      job_loop(jobs, sink, *handlers, pending);
    } catch (...) {
    }
    try {
      handlers->shutdown();  // closes the document, drops the search
    } catch (...) {
    }
    pending.clear();
  }
  events.reset();
  jobs.reset();
}

void pdf_worker_main(JobReceiver jobs, EventSender events) {
  std::optional<std::string> missing;
  std::unique_ptr<JobHandlers> handlers;
  std::unique_ptr<SystemFontHook> fonts;
  try {
    missing = locate_and_bind_engine();
    if (!missing) {
      fonts = SystemFontHook::install();  // before any document loads
      handlers = make_engine_job_handlers();
    }
  } catch (...) {
    if (!missing) missing = std::string(MSG_ENGINE_NOT_FOUND);
  }
  run_pdf_worker(std::move(jobs), std::move(events), std::move(missing), std::move(handlers));
  fonts.reset();  // the worker's document is closed by now
}

}  // namespace pagix::pdf
