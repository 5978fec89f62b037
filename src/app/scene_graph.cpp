#include "app/scene_graph.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <xcb/xcb.h>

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

xcb_connection_t* x_connection_held = nullptr;

}  // namespace

bool is_software_rasterizer(std::string_view gl_renderer) {
  constexpr std::array<std::string_view, 5> kSoftware = {"llvmpipe", "softpipe", "swrast", "software rasterizer",
                                                          "basic render driver"};
  return std::any_of(kSoftware.begin(), kSoftware.end(),
                     [gl_renderer](std::string_view word) { return contains_ignoring_case(gl_renderer, word); });
}

std::optional<SceneGraph> scene_graph_without_probe(bool software_forced, bool gpu_device,
                                                    XDirectRendering x_direct_rendering) {
  if (software_forced || !gpu_device || x_direct_rendering == XDirectRendering::Absent) return SceneGraph::Software;
  return std::nullopt;
}

bool windows_go_to_x(const char* qt_qpa_platform, const char* display, const char* wayland_display,
                     const char* xdg_session_type) {
  if (display == nullptr || *display == '\0') return false;
  if (qt_qpa_platform != nullptr && *qt_qpa_platform != '\0') return std::string_view(qt_qpa_platform).starts_with("xcb");
  return wayland_display == nullptr && (xdg_session_type == nullptr || std::string_view(xdg_session_type) != "wayland");
}

XDirectRendering x_direct_rendering() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  XDirectRendering answer = XDirectRendering::Unknown;
  if (xcb_connection_has_error(connection) == 0) {
    constexpr std::array<std::string_view, 3> kExtensions = {"DRI3", "DRI2", "NV-GLX"};
    std::array<xcb_query_extension_cookie_t, kExtensions.size()> cookies{};
    for (std::size_t i = 0; i < kExtensions.size(); ++i) {
      cookies[i] = xcb_query_extension(connection, static_cast<uint16_t>(kExtensions[i].size()), kExtensions[i].data());
    }
    bool present = false;
    bool all_answered = true;
    for (const xcb_query_extension_cookie_t cookie : cookies) {
      xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookie, nullptr);
      if (reply == nullptr) {
        all_answered = false;
        continue;
      }
      present = present || reply->present != 0;
      std::free(reply);
    }
    if (present) {
      answer = XDirectRendering::Present;
    } else if (all_answered) {
      answer = XDirectRendering::Absent;
    }
  }
  // Closed once the toolkit has a connection of its own: an X server whose last client leaves
  // resets itself (Xvfb as xvfb-run starts it), and the toolkit's connection would wait for that.
  x_connection_held = connection;
  return answer;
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
  const bool software_forced = std::getenv("PAGIX_SOFTWARE_RENDERING") != nullptr;
  const bool gpu_device = gpu_device_present();
  XDirectRendering x_direct = XDirectRendering::Unknown;
  if (!software_forced && gpu_device &&
      windows_go_to_x(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                      std::getenv("XDG_SESSION_TYPE"))) {
    timeline::mark("x query");
    x_direct = x_direct_rendering();
    timeline::mark("x answered");
  }
  const std::optional<SceneGraph> early = scene_graph_without_probe(software_forced, gpu_device, x_direct);
  if (early == SceneGraph::Software) {
    // Drawing in software needs no OpenGL driver in the process at all.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
    select_software();
  }
  return early;
}

SceneGraph finish_scene_graph_choice(std::optional<SceneGraph> early) {
  if (x_connection_held != nullptr) {
    xcb_disconnect(x_connection_held);
    x_connection_held = nullptr;
  }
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
