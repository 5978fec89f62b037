#pragma once
// The PDF worker thread's body: bind the engine, then run jobs until shutdown or until the
// UI's handle is gone.

#include <memory>
#include <optional>
#include <string>

#include "pdf/channel.h"
#include "pdf/job_handlers.h"

namespace pagix::pdf {

// Locates and binds the engine, then runs the job loop over the engine's handlers, or, when
// no engine could be bound, answers every job with its failure event.
void pdf_worker_main(JobReceiver jobs, EventSender events);

// The same with the engine search already done: `missing_engine` is the message when no
// engine is bound (then `handlers` is not used and may be null).
void run_pdf_worker(JobReceiver jobs, EventSender events, std::optional<std::string> missing_engine,
                    std::unique_ptr<JobHandlers> handlers);

// The answer to `job` when no engine is bound; nullopt for Shutdown.
std::optional<WorkerEvent> missing_engine_answer(const PdfJob& job, const std::string& message);

}  // namespace pagix::pdf
