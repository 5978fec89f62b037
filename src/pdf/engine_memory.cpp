#include "pdf/engine_memory.h"

#include <malloc.h>

namespace pagix::pdf {

uint64_t heap_in_use() {
  const struct mallinfo2 info = ::mallinfo2();
  // Small blocks in the arenas plus the large ones mapped one by one.
  return static_cast<uint64_t>(info.uordblks) + static_cast<uint64_t>(info.hblkhd);
}

}  // namespace pagix::pdf
