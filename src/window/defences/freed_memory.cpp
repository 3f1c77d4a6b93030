// Tcl's allocator and Xlib's XFree stood in for, so that every block is
// wiped as it is freed. TclpAlloc, TclpFree and TclpRealloc are Tcl's
// private functions, which no header of Tcl's declares.
//
// The program's TclpAlloc is Tcl's allocator, not a layer above it: it hands
// out blocks of the C library's malloc, which tells each block's size
// (malloc_usable_size), so that a block is wiped whole as it is freed, with
// no header of the program's own. Tcl's own allocator is never reached: in a
// threaded Tcl, as Debian's is, that is tclThreadAlloc.c's, which keeps its
// blocks in buckets of its own memory, whose sizes only it knows, and frees
// them into its own lists, unwiped. (Tcl's objects, which hold no text, still
// come from that allocator's caches of objects.)
#include "window/defences/freed_memory.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <malloc.h>
#include <tcl.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>  // explicit_bzero

namespace corvalet {
namespace {

using FreeX = int (*)(void*);

// Blocks handed out through the program's TclpAlloc, for the check. (Tcl
// has a thread of its own for its notifier.)
std::atomic<unsigned long> blocks_handed_out{0};

}  // namespace

bool FreedMemoryIsWiped() {
  if (dlsym(RTLD_DEFAULT, "TclpAlloc") != reinterpret_cast<void*>(&TclpAlloc) ||      // NOLINT
      dlsym(RTLD_DEFAULT, "TclpFree") != reinterpret_cast<void*>(&TclpFree) ||        // NOLINT
      dlsym(RTLD_DEFAULT, "TclpRealloc") != reinterpret_cast<void*>(&TclpRealloc) ||  // NOLINT
      dlsym(RTLD_DEFAULT, "XFree") != reinterpret_cast<void*>(&XFree)) {              // NOLINT
    return false;
  }
  // Through Tcl's own Tcl_Alloc, as Tcl and Tk allocate.
  const unsigned long before = blocks_handed_out.load();
  Tcl_Free(Tcl_Alloc(1));
  return blocks_handed_out.load() != before;
}

}  // namespace corvalet

extern "C" {

char* TclpAlloc(unsigned int size) {
  // NOLINTNEXTLINE(*-no-malloc,*-owning-memory): the C library's, whose blocks tell their size
  auto* block = static_cast<char*>(std::malloc(size));
  if (block != nullptr) {
    corvalet::blocks_handed_out.fetch_add(1, std::memory_order_relaxed);
  }
  return block;
}

void TclpFree(char* block) {
  if (block != nullptr) {
    explicit_bzero(block, malloc_usable_size(block));
    std::free(block);  // NOLINT(*-no-malloc,*-owning-memory)
  }
}

// A block that still holds `size` bytes, and not twice as many, keeps them
// in place, and what it no longer holds is wiped; any other is moved, never
// resized by realloc, which would free the old block, or its end, unwiped.
char* TclpRealloc(char* block, unsigned int size) {
  if (block == nullptr) {
    return TclpAlloc(size);
  }
  const std::size_t held = malloc_usable_size(block);
  if (size <= held && held / 2 <= size) {
    explicit_bzero(block + size, held - size);
    return block;
  }
  char* moved = TclpAlloc(size);
  if (moved != nullptr) {
    std::memcpy(moved, block, std::min<std::size_t>(size, held));
    TclpFree(block);
  }
  return moved;
}

// Xlib hands out what it allocates from malloc, which tells each block's size.
int XFree(void* data) {
  static const auto free_x = reinterpret_cast<corvalet::FreeX>(  // NOLINT(*-reinterpret-cast)
      dlsym(RTLD_NEXT, "XFree"));
  if (data != nullptr) {
    explicit_bzero(data, malloc_usable_size(data));
  }
  return free_x == nullptr ? 0 : free_x(data);
}

}  // extern "C"
