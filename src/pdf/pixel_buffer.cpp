#include "pdf/pixel_buffer.h"

#include <sys/mman.h>

namespace pagix::pdf {

// Populated at once: the engine writes every page of it straight away, and one call that maps
// them all costs far less than a fault for each page as the drawing reaches it.
void* map_pixel_memory(std::size_t bytes) {
  void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  return memory;
}

void unmap_pixel_memory(void* memory, std::size_t bytes) { ::munmap(memory, bytes); }

}  // namespace pagix::pdf
