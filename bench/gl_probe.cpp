// The cost of the GL probe that start-up runs on a machine with a GPU device: time and resident
// memory of making one off-screen context and reading its renderer, in a process that has only
// the application object (as at start-up). Run under the display to be measured:
//   xvfb-run -a build/bench/gl_probe [runs=5]
// Each run is a fresh process; prints the median.
#include <QGuiApplication>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/scene_graph.h"

namespace {

long rss_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

int probe_once(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  const long before = rss_kib();
  const auto start = std::chrono::steady_clock::now();
  const std::optional<std::string> renderer = pagix::app::probe_gl_renderer();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.2f %ld %s\n", ms, (rss_kib() - before) / 1024, renderer ? renderer->c_str() : "(no context)");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--once") return probe_once(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::vector<double> times;
  std::vector<long> grown;
  std::string renderer;
  for (int i = 0; i < runs; ++i) {
    QProcess child;
    child.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--once")});
    if (!child.waitForFinished(60000)) return 1;
    const std::string out = child.readAllStandardOutput().toStdString();
    char name[256] = {};
    double ms = 0;
    long mib = 0;
    if (std::sscanf(out.c_str(), "%lf %ld %255[^\n]", &ms, &mib, name) < 2) return 1;
    times.push_back(ms);
    grown.push_back(mib);
    renderer = name;
  }
  std::sort(times.begin(), times.end());
  std::sort(grown.begin(), grown.end());
  std::printf("GL probe: %s; median of %d: %.1f ms [%.1f-%.1f], resident memory +%ld MiB\n", renderer.c_str(), runs,
              times[times.size() / 2], times.front(), times.back(), grown[grown.size() / 2]);
  return 0;
}
