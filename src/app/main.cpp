/*
 * Sets up the allocator and accessibility, runs the viewer on the first argument's path if any,
 * prints a failed start-up's error and leaves through end_process, status 1 on error.
 */
#include <cstdio>
#include <optional>
#include <string>

#include "app/process_end.h"
#include "app/run_app.h"
#include "main_window/accessibility.h"
#include "pdf/engine_memory.h"
#include "pdf/timeline.h"

int main(int argc, char* argv[]) {
  pagix::timeline::mark("main");
  pagix::pdf::configure_allocator();
  pagix::installAccessibilityFactory();
  std::optional<std::string> path;
  if (argc > 1) path = argv[1];
  const std::optional<std::string> error = pagix::app::run_app(argc, argv, path);
  if (error) std::fprintf(stderr, "Error: %s\n", error->c_str());
  pagix::app::end_process(error ? 1 : 0);
}
