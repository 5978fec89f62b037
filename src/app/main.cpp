#include <malloc.h>

#include <cstdio>
#include <optional>
#include <string>
#include <unistd.h>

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
  // The detached worker may still be inside the engine: end without running static
  // destructors under it.
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(error ? 1 : 0);
}
