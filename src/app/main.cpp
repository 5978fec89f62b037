#include <cstdio>
#include <optional>
#include <string>
#include <unistd.h>

#include "app/run_app.h"
#include "main_window/accessibility.h"

int main(int argc, char* argv[]) {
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
