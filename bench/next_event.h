#pragma once
// The benchmarks' wait for the worker's next event: a worker that ended leaves nothing to time.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "pdf/channel.h"
#include "pdf/messages.h"

namespace pagix::bench {

inline pdf::WorkerEvent next_event(pdf::EventReceiver& events) {
  std::optional<pdf::WorkerEvent> e = events.receive();
  if (!e) {
    std::fprintf(stderr, "the worker ended\n");
    std::exit(1);
  }
  return std::move(*e);
}

}  // namespace pagix::bench
