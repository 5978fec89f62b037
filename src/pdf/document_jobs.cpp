// Placeholder until the engine job handlers land.
#include "pdf/job_handlers.h"

namespace pagix::pdf {
namespace {
class NoHandlers final : public JobHandlers {
 public:
  bool run_job(PdfJob, EventSink&) override { return true; }
  bool search_runnable() const override { return false; }
  bool search_step(EventSink&) override { return true; }
  void shutdown() override {}
};
}  // namespace

std::unique_ptr<JobHandlers> make_engine_job_handlers() { return std::make_unique<NoHandlers>(); }
}  // namespace pagix::pdf
