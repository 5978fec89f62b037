#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pagix::app {

enum class SceneGraph { Gpu, Software };

// A GL renderer string that names a rasterizer running on the CPU (Mesa's llvmpipe, softpipe,
// swrast, Windows' WARP under WSL, and Zink over them).
bool is_software_rasterizer(std::string_view gl_renderer);

// Whether the X server the windows go to lets GL draw on the GPU: Mesa's drivers draw through its
// DRI3 or DRI2 extension, NVIDIA's through NV-GLX; without any of them GLX has only a software
// rasterizer (or indirect GL), as on Xvfb, VNC and remote desktop servers and `ssh -X`. Unknown
// when the windows do not go to an X server or the server could not be asked.
enum class XDirectRendering { Unknown, Absent, Present };

// What can be told before the toolkit exists: software when it is forced, when the machine has
// no GPU device or when the X server has no direct rendering; none when only a GL probe can tell.
std::optional<SceneGraph> scene_graph_without_probe(bool software_forced, bool gpu_device,
                                                    XDirectRendering x_direct_rendering);

// Whether Qt will open its windows on the X server of `display`, from the environment (null:
// unset). Unless QT_QPA_PLATFORM names xcb, Qt tries Wayland first when WAYLAND_DISPLAY is set or
// XDG_SESSION_TYPE is "wayland", and the X server then says nothing about the GL it will use.
bool windows_go_to_x(const char* qt_qpa_platform, const char* display, const char* wayland_display,
                     const char* xdg_session_type);

// Asks the X server of $DISPLAY, on a connection of its own, for the extensions of direct
// rendering. Loads no GL driver; one round trip. The connection stays open until
// finish_scene_graph_choice.
XDirectRendering x_direct_rendering();

// The probe's answer, the GL_RENDERER of a context made for it (none when no context could be made).
SceneGraph scene_graph_from_probe(const std::optional<std::string>& gl_renderer);

// A DRI render node (dev_dir/dri/renderD*) or the NVIDIA driver's control device, whose GL works
// without a render node.
bool gpu_device_present(const std::string& dev_dir = "/dev");

// Makes a GL context off screen and reads its GL_RENDERER; none when no context can be made.
// Needs the application object.
std::optional<std::string> probe_gl_renderer();

// Start-up, before the application object: reads PAGIX_SOFTWARE_RENDERING and the devices and,
// when there is a GPU device and the windows go to X, asks the X server; when that settles on
// software, selects it and keeps the GL driver out of the process. Its answer goes to
// finish_scene_graph_choice.
std::optional<SceneGraph> begin_scene_graph_choice();

// After the application object, before the first window: when the choice is still open (a GPU
// device, and an X server with direct rendering, a Wayland session or no answer from X), makes a
// GL context off screen and reads its renderer; software drawing on a software rasterizer. The
// driver the probe loads stays in the process: on a GPU the scene graph uses it next; a probe in
// a child process would give its memory back on a software rasterizer, but it needs an
// application object of its own and made start-up slower (bench/gl_probe, bench/timeline.py).
SceneGraph finish_scene_graph_choice(std::optional<SceneGraph> early);

}  // namespace pagix::app
