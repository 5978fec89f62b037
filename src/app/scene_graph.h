#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pagix::app {

enum class SceneGraph { Gpu, Software };

// A GL renderer string that names a rasterizer running on the CPU (Mesa's llvmpipe, softpipe,
// swrast, Windows' WARP under WSL, and Zink over them).
bool is_software_rasterizer(std::string_view gl_renderer);

// What can be told before the toolkit exists: software when it is forced or when the machine has
// no GPU device; none when only a GL probe can tell.
std::optional<SceneGraph> scene_graph_without_probe(bool software_forced, bool gpu_device);

// The probe's answer, the GL_RENDERER of a context made for it (none when no context could be made).
SceneGraph scene_graph_from_probe(const std::optional<std::string>& gl_renderer);

// A DRI render node (dev_dir/dri/renderD*) or the NVIDIA driver's control device, whose GL works
// without a render node.
bool gpu_device_present(const std::string& dev_dir = "/dev");

// Makes a GL context off screen and reads its GL_RENDERER; none when no context can be made.
// Needs the application object.
std::optional<std::string> probe_gl_renderer();

// Start-up, before the application object: reads PAGIX_SOFTWARE_RENDERING and the devices; when
// that settles on software, selects it and keeps the GL driver out of the process. Its answer goes
// to finish_scene_graph_choice.
std::optional<SceneGraph> begin_scene_graph_choice();

// After the application object, before the first window: when the choice is still open, makes a
// GL context off screen and reads its renderer; software drawing on a software rasterizer. The
// driver the probe loads stays in the process: on a GPU the scene graph uses it next; a probe in
// a child process would give its memory back on a software rasterizer, but it needs an
// application object of its own and made start-up slower (bench/gl_probe, bench/timeline.py).
SceneGraph finish_scene_graph_choice(std::optional<SceneGraph> early);

}  // namespace pagix::app
