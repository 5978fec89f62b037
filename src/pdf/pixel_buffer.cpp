#include "pdf/pixel_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <mutex>
#include <utility>

namespace pagix::pdf {
namespace {

std::size_t page_rounded(std::size_t bytes) {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}

struct Mapping {
  void* memory = nullptr;
  std::size_t length = 0;
  uint64_t age = 0;
};
using Mappings = std::array<Mapping, PIXEL_KEEP_MAPPINGS>;

// Mappings let go of while pages are being drawn, kept for the next buffer of the same length.
// They are freed on the UI thread (by the last holder of an image) and taken on the worker's.
class KeptMappings {
 public:
  // A kept mapping of the length, or nullptr; when none serves, every kept one goes into `unmap`
  // for the caller (outside the lock), so that kept memory never stands beside a new mapping.
  void* take(std::size_t bytes, Mappings& unmap) {
    const std::size_t length = page_rounded(bytes);
    std::lock_guard lock(mutex_);
    for (Mapping& kept : kept_) {
      if (kept.memory != nullptr && kept.length == length) {
        held_ -= length;
        return std::exchange(kept, Mapping{}).memory;
      }
    }
    held_ = 0;
    unmap = std::exchange(kept_, Mappings{});
    return nullptr;
  }

  // Keeps the mapping when it may be; what is not kept is in `unmap` for the caller (outside
  // the lock): the mapping itself, or the older ones that made room for it, since the newest
  // length is the likeliest next one (a zoom or a resize changes it for good).
  void keep(void* memory, std::size_t bytes, Mappings& unmap) {
    const std::size_t length = page_rounded(bytes);
    std::lock_guard lock(mutex_);
    if (!open_ || length > PIXEL_KEEP_BYTES) {
      unmap[0] = Mapping{memory, bytes};
      return;
    }
    std::size_t evicted = 0;
    for (;;) {
      Mapping* empty = nullptr;
      Mapping* oldest = nullptr;
      for (Mapping& kept : kept_) {
        if (kept.memory == nullptr) {
          empty = &kept;
        } else if (oldest == nullptr || kept.age < oldest->age) {
          oldest = &kept;
        }
      }
      if (empty != nullptr && held_ + length <= PIXEL_KEEP_BYTES) {
        *empty = Mapping{memory, length, ++age_};
        held_ += length;
        return;
      }
      held_ -= oldest->length;
      unmap[evicted++] = std::exchange(*oldest, Mapping{});
    }
  }

  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
  }

  // Keeps nothing more, and hands back what is kept.
  Mappings close() {
    std::lock_guard lock(mutex_);
    open_ = false;
    held_ = 0;
    return std::exchange(kept_, Mappings{});
  }

  KeptPixelMemory figures() {
    std::lock_guard lock(mutex_);
    KeptPixelMemory out;
    for (const Mapping& kept : kept_) out.mappings += kept.memory != nullptr ? 1 : 0;
    out.bytes = held_;
    return out;
  }

 private:
  std::mutex mutex_;
  bool open_ = false;
  Mappings kept_{};
  std::size_t held_ = 0;
  uint64_t age_ = 0;
};

KeptMappings& kept_mappings() {
  // Never destroyed: the detached worker and the last holders of images may outlive main.
  static KeptMappings* mappings = new KeptMappings;
  return *mappings;
}

void unmap_all(const Mappings& mappings) {
  for (const Mapping& m : mappings) {
    if (m.memory != nullptr) ::munmap(m.memory, m.length);
  }
}

}  // namespace

// A new mapping is populated at once: the engine writes every page of it straight away, and one
// call that maps them all costs far less than a fault for each page as the drawing reaches it.
// A kept one still holds an older page: whoever draws into it fills it first.
void* map_pixel_memory(std::size_t bytes) {
  Mappings stale{};
  void* kept = kept_mappings().take(bytes, stale);
  unmap_all(stale);
  if (kept != nullptr) return kept;
  void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  return memory;
}

void unmap_pixel_memory(void* memory, std::size_t bytes) {
  Mappings unmap{};
  kept_mappings().keep(memory, bytes, unmap);
  unmap_all(unmap);
}

void keep_freed_pixel_memory() { kept_mappings().open(); }

void release_kept_pixel_memory() { unmap_all(kept_mappings().close()); }

KeptPixelMemory kept_pixel_memory() { return kept_mappings().figures(); }

}  // namespace pagix::pdf
