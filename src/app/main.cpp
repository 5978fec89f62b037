#include <malloc.h>

#include <cstdio>
#include <optional>
#include <string>

#include "app/process_end.h"
#include "app/run_app.h"
#include "main_window/accessibility.h"
#include "pdf/timeline.h"

int main(int argc, char* argv[]) {
  pagix::timeline::mark("main");
  // A fixed threshold: blocks of 256 KiB and more (the toolkit's and the engine's image
  // buffers) are mapped on their own and go back to the system when freed. Left to itself
  // the allocator raises the threshold after large frees and keeps such memory in arenas.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  pagix::installAccessibilityFactory();
  std::optional<std::string> path;
  if (argc > 1) path = argv[1];
  const std::optional<std::string> error = pagix::app::run_app(argc, argv, path);
  if (error) std::fprintf(stderr, "Error: %s\n", error->c_str());
  pagix::app::end_process(error ? 1 : 0);
}
