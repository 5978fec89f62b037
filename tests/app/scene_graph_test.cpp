/*
 * Tests the choice between the software and GPU scene graph, the rule for whether windows go to X,
 * and the detection of a GPU device. The choice is made in two steps: scene_graph_without_probe
 * answers from the forced flag, the presence of a GPU device and X direct rendering, or returns
 * none when only a renderer probe can decide; scene_graph_from_probe then decides from the GL
 * renderer string. In the table, software renderer names and a failed context give Software, while
 * hardware and virtual GPU names give Gpu.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/scene_graph.h"

namespace {

using pagix::app::SceneGraph;
using X = pagix::app::XDirectRendering;

struct Case {
  const char* name;
  bool software_forced;
  bool gpu_device;
  X x_direct;
  // Rows that expect no probe still carry a renderer string: "forced, on a hardware GPU" names
  // Intel, which a probe would turn into Gpu, so its Software result shows the early answer
  // ignored the string.
  std::optional<std::string> gl_renderer;  // what a probe would read; none: no context
  SceneGraph expected;
  bool probed;
};

const Case kCases[] = {
    {"forced, on a hardware GPU", true, true, X::Present, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", SceneGraph::Software, false},
    {"forced, on an X server without direct rendering", true, true, X::Absent, std::nullopt, SceneGraph::Software, false},
    {"forced, no GPU device", true, false, X::Unknown, std::nullopt, SceneGraph::Software, false},
    {"no GPU device: no probe", false, false, X::Unknown, "llvmpipe (LLVM 15.0.6, 256 bits)", SceneGraph::Software, false},
    {"no GPU device, X with direct rendering", false, false, X::Present, "llvmpipe (LLVM 15.0.6, 256 bits)", SceneGraph::Software, false},
    {"GPU device, X without direct rendering: no probe", false, true, X::Absent, "llvmpipe (LLVM 15.0.6, 256 bits)", SceneGraph::Software, false},
    {"GPU device, X not asked", false, true, X::Unknown, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", SceneGraph::Gpu, true},
    {"GPU device, X not asked, llvmpipe", false, true, X::Unknown, "llvmpipe (LLVM 15.0.6, 256 bits)", SceneGraph::Software, true},
    {"Intel", false, true, X::Present, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", SceneGraph::Gpu, true},
    {"AMD", false, true, X::Present, "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", SceneGraph::Gpu, true},
    {"NVIDIA", false, true, X::Present, "NVIDIA GeForce RTX 3060/PCIe/SSE2", SceneGraph::Gpu, true},
    {"virtual GPU of a VM", false, true, X::Present, "virgl (Intel(R) UHD Graphics 620)", SceneGraph::Gpu, true},
    {"llvmpipe", false, true, X::Present, "llvmpipe (LLVM 15.0.6, 256 bits)", SceneGraph::Software, true},
    {"softpipe", false, true, X::Present, "softpipe", SceneGraph::Software, true},
    {"classic swrast", false, true, X::Present, "Software Rasterizer", SceneGraph::Software, true},
    {"swrast in capitals", false, true, X::Present, "SWRAST", SceneGraph::Software, true},
    {"Zink over lavapipe", false, true, X::Present, "zink (llvmpipe (LLVM 15.0.6, 256 bits))", SceneGraph::Software, true},
    {"WARP under WSL", false, true, X::Present, "D3D12 (Microsoft Basic Render Driver)", SceneGraph::Software, true},
    {"no context could be made", false, true, X::Present, std::nullopt, SceneGraph::Software, true},
};

TEST(SceneGraph, ChoiceByEnvironmentAndRenderer) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::optional<SceneGraph> early = pagix::app::scene_graph_without_probe(c.software_forced, c.gpu_device, c.x_direct);
    // An empty early answer must happen exactly in the rows marked probed.
    EXPECT_EQ(!early.has_value(), c.probed);
    // The probe result is used only when the early step gave no answer.
    const SceneGraph chosen = early ? *early : pagix::app::scene_graph_from_probe(c.gl_renderer);
    EXPECT_EQ(chosen, c.expected);
  }
}

TEST(SceneGraph, WindowsGoToXUnlessWaylandMayBeTried) {
  struct PlatformCase {
    const char* name;
    const char* qt_qpa_platform;
    const char* display;
    const char* wayland_display;
    const char* xdg_session_type;
    bool expected;
  };
  // A null pointer stands for an unset variable. An empty QT_QPA_PLATFORM counts as unset, but an
  // empty DISPLAY counts as no display and gives false even with xcb asked; an explicit xcb wins
  // over a Wayland session, while a list starting with wayland does not.
  const PlatformCase cases[] = {
      {"X session, nothing asked", nullptr, ":0", nullptr, "x11", true},
      {"no session type", nullptr, ":0", nullptr, nullptr, true},
      {"xcb asked", "xcb", ":0", nullptr, nullptr, true},
      {"xcb with arguments", "xcb:nomitshm", ":0", nullptr, nullptr, true},
      {"an empty platform is none asked", "", ":0", nullptr, nullptr, true},
      {"xcb asked in a Wayland session", "xcb", ":0", "wayland-0", "wayland", true},
      {"Wayland display: Qt tries Wayland first", nullptr, ":0", "wayland-0", nullptr, false},
      {"Wayland session type", nullptr, ":0", nullptr, "wayland", false},
      {"Wayland asked", "wayland", ":0", nullptr, nullptr, false},
      {"Wayland, then xcb", "wayland;xcb", ":0", nullptr, nullptr, false},
      {"off screen", "offscreen", ":0", nullptr, nullptr, false},
      {"no display", nullptr, nullptr, nullptr, nullptr, false},
      {"an empty display", "xcb", "", nullptr, nullptr, false},
  };
  for (const PlatformCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pagix::app::windows_go_to_x(c.qt_qpa_platform, c.display, c.wayland_display, c.xdg_session_type),
              c.expected);
  }
}

TEST(SceneGraph, GpuDeviceIsARenderNodeOrTheNvidiaControlDevice) {
  struct DeviceCase {
    const char* name;
    std::vector<std::string> files;  // under the device folder
    bool expected;
  };
  // A dri folder holding only card0 is not enough; a renderD128 node, or nvidiactl with no dri
  // folder at all, counts as a device.
  const DeviceCase cases[] = {
      {"no dri folder", {}, false},
      {"a display card without a render node", {"dri/card0"}, false},
      {"a render node", {"dri/card0", "dri/renderD128"}, true},
      {"the NVIDIA driver without a render node", {"nvidiactl", "nvidia0"}, true},
  };
  for (const DeviceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path dev = std::filesystem::path(testing::TempDir()) / "scene_graph_dev";
    // The folder is cleared first so that files left by an earlier case cannot change this one,
    // and removed again afterwards.
    std::filesystem::remove_all(dev);
    std::filesystem::create_directories(dev);
    for (const std::string& file : c.files) {
      std::filesystem::create_directories((dev / file).parent_path());
      // Each file gets one byte so that it exists on disk as a regular file.
      std::ofstream(dev / file).put('\0');
    }
    EXPECT_EQ(pagix::app::gpu_device_present(dev.string()), c.expected);
    std::filesystem::remove_all(dev);
  }
}

}  // namespace
