#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

class QQmlApplicationEngine;
class QQuickWindow;

namespace pagix::app {

class Controller;

// The main window wired to a started worker. Needs a QGuiApplication.
class Viewer {
 public:
  // The window is made hidden; the path, when given, is opened at once. The toolkit's error
  // text when the window cannot be made.
  static std::variant<std::unique_ptr<Viewer>, std::string> create(const std::optional<std::string>& path);
  ~Viewer();

  QQuickWindow& window() { return *window_; }
  Controller& controller() { return *controller_; }

  // Hides the window, stops the poll and drops its event receiver, then App with the worker
  // handle (which tells the worker to end), then the window. Nothing waits for the worker.
  void shut_down();

 private:
  Viewer() = default;
  std::unique_ptr<QQmlApplicationEngine> engine_;
  QQuickWindow* window_ = nullptr;
  std::unique_ptr<Controller> controller_;
};

// Selects the renderer, starts the viewer, runs the event loop until the window is closed and
// takes everything down again. The error text of a failed start-up, else nothing.
std::optional<std::string> run_app(int& argc, char** argv, const std::optional<std::string>& path);

}  // namespace pagix::app
