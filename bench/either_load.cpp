// Damaged linearized copies: the pages the viewer draws beside each of the engine's loads alone.
// Not a test: run it by hand.
//
//   either_load FILE.pdf [ROUNDS=5]
//
// Linearizes FILE with qpdf (object streams off) and damages the copy in place, every offset
// kept: the page tree's first entry names no object, with the first page's trailer leading
// nowhere, with the main cross-reference's keyword spoilt, or with the linearization
// dictionary's page count one lower. For each copy it prints the pages drawn through the job
// handlers (the open, then every page's render), by the plain load alone (FPDF_LoadCustomDocument)
// and by the linearized load alone (the availability interface with every range there, each page
// checked before it loads); the open's time (median of ROUNDS) and the heap the open leaves in use.
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pdf/engine.h"
#include "pdf/engine_locate.h"
#include "pdf/engine_memory.h"
#include "pdf/job_handlers.h"

using namespace pagix::pdf;
namespace api = pagix::pdfium;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_all(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class Sink final : public EventSink {
 public:
  bool send(WorkerEvent event) override {
    events.push_back(std::move(event));
    return true;
  }
  std::vector<WorkerEvent> events;
};

// Each damage in place, or nothing when the copy does not have the part it spoils.
std::vector<std::pair<std::string, std::string>> damaged_copies(const std::string& d) {
  std::vector<std::pair<std::string, std::string>> out{{"whole", d}};
  const size_t kid = d.find("/Kids [ ");
  const size_t prev = d.find("/Prev ", d.find("trailer"));
  if (kid == std::string::npos || prev == std::string::npos) return out;
  std::string no_kid = d;
  const size_t width = no_kid.find(' ', kid + 8) - kid - 8;
  no_kid.replace(kid + 8, width, std::string(width, '9'));
  out.push_back({"first kid", no_kid});
  out.push_back({"first kid + /Prev", std::string(no_kid).replace(prev, 5, "/Prav")});
  const size_t main_xref = std::stoull(d.substr(prev + 6));
  if (d.compare(main_xref, 4, "xref") == 0) {
    out.push_back({"first kid + main xref keyword", std::string(no_kid).replace(main_xref, 4, "xjef")});
  }
  const size_t count = d.find("/N ") + 3;
  const size_t last = d.find_first_not_of("0123456789", count) - 1;
  if (count >= 3 && last >= count && last < d.size() && d[last] > '0' && d.compare(count, last + 1 - count, "1") != 0) {
    std::string fewer = no_kid;
    fewer[last] = static_cast<char>(fewer[last] - 1);
    out.push_back({"first kid + /N one lower", fewer});
  }
  return out;
}

// The pages one of the engine's loads alone gives (each page loaded and drawn small).
struct EngineAlone {
  using PlainLoad = api::FPDF_DOCUMENT (*)(api::FPDF_FILEACCESS*, const char*);
  PlainLoad plain_load = nullptr;

  int pages_drawn(const std::string& bytes, bool linearized) const {
    api::FPDF_FILEACCESS access{static_cast<unsigned long>(bytes.size()), &block, const_cast<std::string*>(&bytes)};
    api::FX_FILEAVAIL everything{1, [](api::FX_FILEAVAIL*, size_t, size_t) { return 1; }};
    api::FX_DOWNLOADHINTS hints{1, [](api::FX_DOWNLOADHINTS*, size_t, size_t) {}};
    const api::Api& e = engine_api();
    std::lock_guard<std::mutex> guard(engine_mutex());
    api::FPDF_AVAIL avail = nullptr;
    api::FPDF_DOCUMENT document = nullptr;
    if (!linearized) {
      document = plain_load(&access, "");
    } else {
      avail = e.FPDFAvail_Create(&everything, &access);
      if (e.FPDFAvail_IsLinearized(avail) == api::PDF_LINEARIZED) document = e.FPDFAvail_GetDocument(avail, "");
    }
    int drawn = 0;
    const int pages = document != nullptr ? e.FPDF_GetPageCount(document) : 0;
    for (int index = 0; index < pages; ++index) {
      if (avail != nullptr) e.FPDFAvail_IsPageAvail(avail, index, &hints);
      api::FPDF_PAGE page = e.FPDF_LoadPage(document, index);
      if (page == nullptr) continue;
      std::vector<unsigned char> pixels(100 * 130 * 4);
      api::FPDF_BITMAP bitmap = e.FPDFBitmap_CreateEx(100, 130, api::FPDFBitmap_BGRA, pixels.data(), 400);
      e.FPDFBitmap_FillRect(bitmap, 0, 0, 100, 130, 0xFFFFFFFF);
      e.FPDF_RenderPageBitmap(bitmap, page, 0, 0, 100, 130, 0, 0);
      e.FPDFBitmap_Destroy(bitmap);
      e.FPDF_ClosePage(page);
      ++drawn;
    }
    if (document != nullptr) e.FPDF_CloseDocument(document);
    if (avail != nullptr) e.FPDFAvail_Destroy(avail);
    return drawn;
  }

  static int block(void* param, unsigned long position, unsigned char* buffer, unsigned long size) {
    const auto* bytes = static_cast<const std::string*>(param);
    if (position > bytes->size() || size > bytes->size() - position) return 0;
    std::copy_n(bytes->data() + position, size, buffer);
    return 1;
  }
};

struct ViewerFigures {
  double open_ms = 0;
  int64_t heap_after_open = 0;  // bytes the open left in use
  int page_count = 0;
  int drawn = 0;
};

ViewerFigures through_the_viewer(const std::string& path) {
  ViewerFigures f;
  trim_heap();
  const uint64_t heap_before = heap_in_use();
  std::unique_ptr<JobHandlers> handlers = make_engine_job_handlers();
  Sink sink;
  const auto start = Clock::now();
  handlers->run_job(job::Open{path, std::nullopt, 1}, sink);
  f.open_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  f.heap_after_open = static_cast<int64_t>(heap_in_use()) - static_cast<int64_t>(heap_before);
  const auto* opened = sink.events.empty() ? nullptr : std::get_if<event::Opened>(&sink.events.back());
  if (opened == nullptr) return f;
  f.page_count = opened->page_count;
  for (int page = 0; page < f.page_count; ++page) {
    sink.events.clear();
    handlers->run_job(job::RenderPage{1, uint64_t(page) + 1, page, 300, 0}, sink);
    f.drawn += !sink.events.empty() && std::holds_alternative<event::PageImage>(sink.events.back());
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE.pdf [ROUNDS=5]\n", argv[0]);
    return 2;
  }
  const std::string file = fs::absolute(argv[1]).string();
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const std::string library = PAGIX_SOURCE_ROOT "/vendor/pdfium/linux-x64/lib/libpdfium.so";
  ::setenv("PAGIX_PDFIUM_PATH", PAGIX_SOURCE_ROOT "/vendor/pdfium/linux-x64/lib", 1);
  if (const auto error = bind_engine_library(library)) {
    std::fprintf(stderr, "cannot bind the engine: %s\n", error->c_str());
    return 1;
  }
  EngineAlone alone;
  void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  alone.plain_load = handle != nullptr ? reinterpret_cast<EngineAlone::PlainLoad>(::dlsym(handle, "FPDF_LoadCustomDocument")) : nullptr;
  if (alone.plain_load == nullptr) return 1;
  char pattern[] = "/tmp/pagix-either-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const std::string dir = pattern;
  const std::string linearized = dir + "/linearized.pdf";
  const std::string command = "qpdf --linearize --object-streams=disable '" + file + "' '" + linearized + "'";
  if (std::system(command.c_str()) != 0 && !fs::exists(linearized)) return 1;  // exit 3: warnings only
  std::printf("%-32s %7s %7s %7s %10s %12s\n", "copy", "viewer", "plain", "linear", "open ms", "heap KiB");
  for (const auto& [name, bytes] : damaged_copies(read_all(linearized))) {
    const std::string path = dir + "/damaged.pdf";
    write_all(path, bytes);
    std::vector<double> times;
    std::vector<int64_t> heaps;
    ViewerFigures f;
    for (int r = 0; r < rounds; ++r) {
      f = through_the_viewer(path);
      times.push_back(f.open_ms);
      heaps.push_back(f.heap_after_open);
    }
    std::sort(times.begin(), times.end());
    std::sort(heaps.begin(), heaps.end());
    std::printf("%-32s %3d/%-3d %7d %7d %10.1f %12lld\n", name.c_str(), f.drawn, f.page_count,
                alone.pages_drawn(bytes, false), alone.pages_drawn(bytes, true), times[times.size() / 2],
                static_cast<long long>(heaps[heaps.size() / 2] / 1024));
  }
  std::printf("(pages drawn; the viewer's as drawn/count; median of %d rounds)\n", rounds);
  fs::remove_all(dir);
  std::fflush(stdout);
  ::_exit(0);
}
