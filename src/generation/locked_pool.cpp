#include "generation/locked_pool.h"

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <bitset>
#include <cstdint>

namespace corvalet {
namespace {

// The pool is handed out in granules, each one free or taken.
constexpr std::size_t kGranule = 64;
constexpr std::size_t kGranules = kLockedPoolBytes / kGranule;

struct Pool {
  std::byte* start = nullptr;
  bool locked = false;
  std::bitset<kGranules> taken;
};

Pool& ThePool() {
  static Pool pool = [] {
    Pool made;
    void* region =
        mmap(nullptr, kLockedPoolBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) {
      return made;  // no pool: every buffer comes from the heap
    }
    made.start = static_cast<std::byte*>(region);
    // Straight from the kernel: AddressSanitizer's mlock does nothing, for
    // fear of locking its shadow memory, which these pages are not.
    made.locked = syscall(SYS_mlock, region, kLockedPoolBytes) == 0;
    madvise(region, kLockedPoolBytes, MADV_DONTDUMP);  // out of core files too
    return made;
  }();
  return pool;
}

std::size_t GranulesFor(std::size_t bytes) {
  return bytes == 0 ? 1 : (bytes + kGranule - 1) / kGranule;
}

}  // namespace

bool LockedPoolIsLocked() { return ThePool().locked; }

void* AllocateLocked(std::size_t bytes) {
  Pool& pool = ThePool();
  const std::size_t wanted = GranulesFor(bytes);
  if (pool.start == nullptr || wanted > kGranules) {
    return nullptr;
  }
  // The first run of free granules long enough.
  std::size_t run = 0;
  for (std::size_t granule = 0; granule < kGranules; ++granule) {
    run = pool.taken[granule] ? 0 : run + 1;
    if (run == wanted) {
      const std::size_t first = granule + 1 - wanted;
      for (std::size_t g = first; g <= granule; ++g) {
        pool.taken.set(g);
      }
      return pool.start + first * kGranule;
    }
  }
  return nullptr;
}

bool FreeLocked(void* block, std::size_t bytes) {
  Pool& pool = ThePool();
  const auto address = reinterpret_cast<std::uintptr_t>(block);     // NOLINT(*-reinterpret-cast)
  const auto start = reinterpret_cast<std::uintptr_t>(pool.start);  // NOLINT(*-reinterpret-cast)
  if (pool.start == nullptr || address < start || address >= start + kLockedPoolBytes) {
    return false;
  }
  const std::size_t first = (address - start) / kGranule;
  for (std::size_t g = first; g < first + GranulesFor(bytes) && g < kGranules; ++g) {
    pool.taken.reset(g);
  }
  return true;
}

}  // namespace corvalet
