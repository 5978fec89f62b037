#pragma once
// The seam between the worker loop (queueing, priorities, shutdown) and the job handlers
// that drive the engine (open, close, page sizes, render, thumbnail, search).

#include <cstdint>
#include <memory>

#include "pdf/engine_memory.h"
#include "pdf/messages.h"
#include "pdf/read_gate.h"

namespace pagix::pdf {

// Where the worker's events go. send() gives false when the UI's receiver is gone.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual bool send(WorkerEvent event) = 0;
};

class JobHandlers {
 public:
  virtual ~JobHandlers() = default;
  // Runs one job (never Shutdown). Returns false when an event whose loss ends the worker
  // (opened, page sizes, page sizes failed, page image, thumbnail, hits) could not be sent.
  virtual bool run_job(PdfJob job, EventSink& events) = 0;
  // A search is running and a document is open.
  virtual bool search_runnable() const = 0;
  // Advances the running search by one page, or ends it. Returns false as run_job does.
  virtual bool search_step(EventSink& events) = 0;
  // No job waits (the loop is about to go idle or to take a search step): room for what cannot
  // wait for a quiet spell. Returns what it did.
  virtual Chore nothing_waits() { return Chore::None; }
  // The worker has had no job for HOUSEKEEPING_QUIET: does one piece of housekeeping and says
  // which, or None once this spell has had its share (then the worker sleeps until a job comes).
  virtual Chore quiet() { return Chore::None; }
  // Given once, before the first job: tells the engine's reading that a job waits which makes
  // the running work moot.
  virtual void watch_superseding_jobs(SupersedingJobProbe) {}
  // Given once, before the first job: tells housekeeping's reading that any job waits.
  virtual void watch_waiting_jobs(SupersedingJobProbe) {}
  // The worker ends: close the open document and drop the search.
  virtual void shutdown() = 0;
};

// Reads the heap in use; the handlers load their document afresh when it grows too far.
using HeapGauge = uint64_t (*)();

// The handlers that drive the bound engine.
std::unique_ptr<JobHandlers> make_engine_job_handlers(HeapGauge heap_gauge = nullptr);

}  // namespace pagix::pdf
