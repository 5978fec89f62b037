#pragma once
// The end of every process that runs the viewer. The detached worker may still be inside the
// engine, so no static destructors may run under it: flush and leave with _exit. A sanitizer
// build runs the leak check first, which _exit would skip.

#include <cstdio>
#include <unistd.h>

#if defined(PAGIX_SANITIZE)
#include <sanitizer/lsan_interface.h>
#endif

namespace pagix::app {

[[noreturn]] inline void end_process(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
#if defined(PAGIX_SANITIZE)
  __lsan_do_leak_check();
#endif
  _exit(status);
}

}  // namespace pagix::app
