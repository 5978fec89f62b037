#include "app/scene_graph.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "pdf/timeline.h"

namespace pagix::app {
namespace {

bool contains_ignoring_case(std::string_view text, std::string_view word) {
  const auto it = std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
  return it != text.end();
}

void select_software() {
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  // Qt holds every window update back 5 ms to gather more changes into it. The software scene
  // graph draws on the UI thread with no vsync to pace it, and a page that has arrived should
  // be drawn now: the update runs on the next pass of the event loop, which still gathers the
  // changes of one pass into one frame. Read at the first update, so it may be set late.
  if (qEnvironmentVariableIsEmpty("QT_QPA_UPDATE_IDLE_TIME")) qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
}

}  // namespace

bool is_software_rasterizer(std::string_view gl_renderer) {
  constexpr std::array<std::string_view, 5> kSoftware = {"llvmpipe", "softpipe", "swrast", "software rasterizer",
                                                          "basic render driver"};
  return std::any_of(kSoftware.begin(), kSoftware.end(),
                     [gl_renderer](std::string_view word) { return contains_ignoring_case(gl_renderer, word); });
}

std::optional<SceneGraph> scene_graph_without_probe(bool software_forced, bool gpu_device) {
  if (software_forced || !gpu_device) return SceneGraph::Software;
  return std::nullopt;
}

SceneGraph scene_graph_from_probe(const std::optional<std::string>& gl_renderer) {
  if (!gl_renderer || is_software_rasterizer(*gl_renderer)) return SceneGraph::Software;
  return SceneGraph::Gpu;
}

std::optional<std::string> probe_gl_renderer() {
  QOffscreenSurface surface;
  surface.create();
  QOpenGLContext context;
  if (!context.create() || !context.makeCurrent(&surface)) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
  std::optional<std::string> renderer;
  if (text != nullptr) renderer = text;
  context.doneCurrent();
  return renderer;
}

bool gpu_device_present(const std::string& dev_dir) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (fs::exists(fs::path(dev_dir) / "nvidiactl", error)) return true;
  for (fs::directory_iterator it(fs::path(dev_dir) / "dri", error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

std::optional<SceneGraph> begin_scene_graph_choice() {
  const std::optional<SceneGraph> early =
      scene_graph_without_probe(std::getenv("PAGIX_SOFTWARE_RENDERING") != nullptr, gpu_device_present());
  if (early == SceneGraph::Software) {
    // Drawing in software needs no OpenGL driver in the process at all.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
    select_software();
  }
  return early;
}

SceneGraph finish_scene_graph_choice(std::optional<SceneGraph> early) {
  SceneGraph chosen;
  if (early) {
    chosen = *early;
  } else {
    timeline::mark("gl probe");
    chosen = scene_graph_from_probe(probe_gl_renderer());
    if (chosen == SceneGraph::Software) select_software();
  }
  timeline::mark(chosen == SceneGraph::Software ? "scene graph software" : "scene graph gpu");
  return chosen;
}

}  // namespace pagix::app
