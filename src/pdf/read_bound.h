#pragma once
// On a damaged file the engine's repair pass can read the file again and again without end.
// Each piece of engine work (one document load, one job) gets its own bound on what it may
// read through the block-read callback: further blocks are refused once it has read a fixed
// multiple of the file's size, or as soon as a job waits that makes the work moot (a newer
// open, a close, the end of the worker), so that the user's next open is never held up.

#include <cstdint>
#include <functional>

#include "pdf/channel.h"
#include "pdf/messages.h"
#include "pdf/pending_jobs.h"

namespace pagix::pdf {

// A healthy open reads a file a few times over; the repair pass of a damaged one, hundreds.
inline constexpr uint64_t READ_BOUND_FILE_MULTIPLE = 16;

// True while a job waits that makes the running engine work moot.
using SupersedingJobProbe = std::function<bool()>;

// Jobs that end whatever the engine is doing for the document: a newer open, a close, the end.
bool supersedes_running_work(const PdfJob& job);

// Looks at the job channel itself (a job sent while the engine runs waits there, not in the
// pending list) and at the pending list. Both must outlive the probe; called on the worker only.
SupersedingJobProbe superseding_job_probe(const JobReceiver& jobs, const PendingJobs& pending);

class ReadBound {
 public:
  explicit ReadBound(uint64_t file_length, SupersedingJobProbe probe = {});

  // A new count for the next piece of work; a refusal so far is forgotten.
  void restart();
  // Asked before each block of `size` bytes. False refuses it and every later one until the
  // next restart.
  bool admit(uint64_t size);
  // A block was refused since the last restart: what the engine made of the file is not to
  // be trusted.
  bool tripped() const { return tripped_; }

 private:
  uint64_t limit_;
  uint64_t read_ = 0;
  bool tripped_ = false;
  SupersedingJobProbe probe_;
};

}  // namespace pagix::pdf
