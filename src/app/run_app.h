#pragma once

#include <optional>
#include <string>

namespace pagix::app {

// Starts the window wired to the worker, runs the event loop until the window is closed and
// takes everything down again. The error text of a failed start-up, else nothing.
std::optional<std::string> run_app(int& argc, char** argv, const std::optional<std::string>& path);

}  // namespace pagix::app
