#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/scene_graph.h"

namespace {

using pagix::app::SceneGraph;

struct Case {
  const char* name;
  bool software_forced;
  bool gpu_device;
  std::optional<std::string> gl_renderer;  // what a probe would read; none: no context
  SceneGraph expected;
  bool probed;
};

const Case kCases[] = {
    {"forced, on a hardware GPU", true, true, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", SceneGraph::Software, false},
    {"forced, no GPU device", true, false, std::nullopt, SceneGraph::Software, false},
    {"no GPU device: no probe", false, false, "llvmpipe (LLVM 15.0.6, 256 bits)", SceneGraph::Software, false},
    {"Intel", false, true, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", SceneGraph::Gpu, true},
    {"AMD", false, true, "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", SceneGraph::Gpu, true},
    {"NVIDIA", false, true, "NVIDIA GeForce RTX 3060/PCIe/SSE2", SceneGraph::Gpu, true},
    {"virtual GPU of a VM", false, true, "virgl (Intel(R) UHD Graphics 620)", SceneGraph::Gpu, true},
    {"llvmpipe", false, true, "llvmpipe (LLVM 15.0.6, 256 bits)", SceneGraph::Software, true},
    {"softpipe", false, true, "softpipe", SceneGraph::Software, true},
    {"classic swrast", false, true, "Software Rasterizer", SceneGraph::Software, true},
    {"swrast in capitals", false, true, "SWRAST", SceneGraph::Software, true},
    {"Zink over lavapipe", false, true, "zink (llvmpipe (LLVM 15.0.6, 256 bits))", SceneGraph::Software, true},
    {"WARP under WSL", false, true, "D3D12 (Microsoft Basic Render Driver)", SceneGraph::Software, true},
    {"no context could be made", false, true, std::nullopt, SceneGraph::Software, true},
};

TEST(SceneGraph, ChoiceByEnvironmentAndRenderer) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::optional<SceneGraph> early = pagix::app::scene_graph_without_probe(c.software_forced, c.gpu_device);
    EXPECT_EQ(!early.has_value(), c.probed);
    const SceneGraph chosen = early ? *early : pagix::app::scene_graph_from_probe(c.gl_renderer);
    EXPECT_EQ(chosen, c.expected);
  }
}

TEST(SceneGraph, GpuDeviceIsARenderNodeOrTheNvidiaControlDevice) {
  struct DeviceCase {
    const char* name;
    std::vector<std::string> files;  // under the device folder
    bool expected;
  };
  const DeviceCase cases[] = {
      {"no dri folder", {}, false},
      {"a display card without a render node", {"dri/card0"}, false},
      {"a render node", {"dri/card0", "dri/renderD128"}, true},
      {"the NVIDIA driver without a render node", {"nvidiactl", "nvidia0"}, true},
  };
  for (const DeviceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path dev = std::filesystem::path(testing::TempDir()) / "scene_graph_dev";
    std::filesystem::remove_all(dev);
    std::filesystem::create_directories(dev);
    for (const std::string& file : c.files) {
      std::filesystem::create_directories((dev / file).parent_path());
      std::ofstream(dev / file).put('\0');
    }
    EXPECT_EQ(pagix::app::gpu_device_present(dev.string()), c.expected);
    std::filesystem::remove_all(dev);
  }
}

}  // namespace
