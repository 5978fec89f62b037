#pragma once
// Storage for rendered pixels. Page images are megabytes each and come and go all the time;
// taken from malloc they end up in arenas that rarely shrink once the allocator has raised
// its mmap threshold after a few large frees, so memory would follow the peak, not the
// caches' budgets. Large buffers are therefore mapped and unmapped directly: the pages go
// back to the system the moment the last holder lets go, whatever the allocator did before.
// While pages are being drawn, the last two let go of are kept for the next buffer of their
// length: the first write to a new mapping costs more than drawing the page on memory written
// before. A buffer that none of them serves gives them all back before it is mapped (the zoom
// or the window changed the length), so kept memory adds nothing to the peak of a zoom, whose
// new page comes while the caches are full. The memory policy as a whole is in engine_memory.h.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace pagix::pdf {

// A kept mapping of the length when there is one (it holds an older page), else a new one.
void* map_pixel_memory(std::size_t bytes);
// Kept while freed mappings are being kept and there is room, else unmapped.
void unmap_pixel_memory(void* memory, std::size_t bytes);

// At most this many mappings of at most this many bytes together are kept.
inline constexpr std::size_t PIXEL_KEEP_MAPPINGS = 2;
inline constexpr std::size_t PIXEL_KEEP_BYTES = 16u << 20;

// Pages are being drawn: freed mappings are kept from now on.
void keep_freed_pixel_memory();
// Unmaps every kept mapping and keeps none until pages are drawn again.
void release_kept_pixel_memory();

struct KeptPixelMemory {
  std::size_t mappings = 0;
  std::size_t bytes = 0;
};
KeptPixelMemory kept_pixel_memory();

// Buffers below this size (a few rows, tiny thumbnails) stay with malloc.
inline constexpr std::size_t PIXEL_MAP_MIN = 64 * 1024;

template <class T>
struct PixelAllocator {
  using value_type = T;
  PixelAllocator() = default;
  template <class U>
  PixelAllocator(const PixelAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    const std::size_t bytes = n * sizeof(T);
    if (bytes < PIXEL_MAP_MIN) return static_cast<T*>(::operator new(bytes));
    return static_cast<T*>(map_pixel_memory(bytes));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < PIXEL_MAP_MIN) {
      ::operator delete(p);
    } else {
      unmap_pixel_memory(p, bytes);
    }
  }
  // A resize leaves the new pixels as they come (zeros, or an older page in a kept mapping):
  // the engine fills every one of them before anyone reads it, and zeroing megabytes first
  // cost a tenth of a render. Given values still go in as given.
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const PixelAllocator<U>&) const noexcept {
    return true;
  }
};

// RGBA pixels, rows top to bottom.
using PixelBuffer = std::vector<uint8_t, PixelAllocator<uint8_t>>;

}  // namespace pagix::pdf
