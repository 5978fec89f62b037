// Prints a checksum of every page's pixels drawn through the worker, at each width and rotation
// asked, in the order the UI would send them one after another. Two builds that print the same
// lines draw the same pixels. Not a test: run it by hand.
//
//   page_checksums FILE.pdf [WIDTH...]   (default widths: 480 1000 1700)
//
// Every page is drawn at every rotation before the next width, so that buffers of one length
// come and go as they do while paging, and a buffer of a drawn page is let go of before the
// next is drawn.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "next_event.h"
#include "pdf/pdf_client.h"

using namespace pagix::pdf;

namespace {

uint64_t fnv1a(const uint8_t* data, size_t size) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
  return h;
}

using pagix::bench::next_event;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE.pdf [WIDTH...]\n", argv[0]);
    return 2;
  }
  std::vector<uint32_t> widths;
  for (int i = 2; i < argc; ++i) widths.push_back(static_cast<uint32_t>(std::atoi(argv[i])));
  if (widths.empty()) widths = {480, 1000, 1700};

  EventChannel channel = make_event_channel();
  PdfClient client = start_pdf_worker(std::move(channel.sender));
  (void)client.try_send(job::Open{argv[1], std::nullopt, 1});
  WorkerEvent opened = next_event(channel.receiver);
  auto* open = std::get_if<event::Opened>(&opened);
  if (open == nullptr) {
    std::fprintf(stderr, "cannot open %s: %s\n", argv[1], describe_event(opened).c_str());
    return 1;
  }
  uint64_t serial = 0;
  for (uint32_t width : widths) {
    for (int32_t page = 0; page < static_cast<int32_t>(open->page_count); ++page) {
      for (uint16_t rotation : {0, 90, 180, 270}) {
        (void)client.try_send(job::RenderPage{1, ++serial, page, width, rotation});
        WorkerEvent e = next_event(channel.receiver);
        if (auto* image = std::get_if<event::PageImage>(&e)) {
          std::printf("%u %d %u: %ux%u %016llx %zu chars\n", width, page + 1, rotation, image->width, image->height,
                      static_cast<unsigned long long>(fnv1a(image->pixels.data(), image->pixels.size())),
                      image->chars.size());
        } else {
          std::printf("%u %d %u: %s\n", width, page + 1, rotation, describe_event(e).c_str());
        }
      }
    }
  }
  return 0;
}
