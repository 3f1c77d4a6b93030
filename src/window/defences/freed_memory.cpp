// Tcl's allocator and Xlib's XFree stood in for, so that every block is
// wiped as it is freed. TclpAlloc, TclpFree and TclpRealloc are Tcl's
// private functions, which no header of Tcl's declares.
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
#include <limits>

// Tcl's own, which tcl.h does not declare: what each allocator Tcl may be
// built with provides.
extern "C" {
char* TclpAlloc(unsigned int size);
void TclpFree(char* block);
char* TclpRealloc(char* block, unsigned int size);
}

namespace corvalet {
namespace {

template <typename Function>
Function LibrarysOwn(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));  // NOLINT(*-reinterpret-cast)
}

using Allocate = char* (*)(unsigned int);
using Release = void (*)(char*);
using FreeX = int (*)(void*);

// Each block is handed out after a header that holds its size, which the
// allocators beneath do not tell: 16 bytes, so that the block keeps the
// alignment of the one beneath.
constexpr std::size_t kHeader = 16;

// Blocks handed out through the program's TclpAlloc, for the check. (Tcl
// has a thread of its own for its notifier.)
std::atomic<unsigned long> blocks_handed_out{0};

unsigned int SizeOf(const char* block) {
  unsigned int size = 0;
  std::memcpy(&size, block - kHeader, sizeof size);
  return size;
}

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
  static const auto allocate = corvalet::LibrarysOwn<corvalet::Allocate>("TclpAlloc");
  if (allocate == nullptr || size > std::numeric_limits<unsigned int>::max() - corvalet::kHeader) {
    return nullptr;
  }
  char* block = allocate(size + static_cast<unsigned int>(corvalet::kHeader));
  if (block == nullptr) {
    return nullptr;
  }
  std::memcpy(block, &size, sizeof size);
  corvalet::blocks_handed_out.fetch_add(1, std::memory_order_relaxed);
  return block + corvalet::kHeader;
}

void TclpFree(char* block) {
  static const auto release = corvalet::LibrarysOwn<corvalet::Release>("TclpFree");
  if (block == nullptr || release == nullptr) {
    return;
  }
  explicit_bzero(block, corvalet::SizeOf(block));
  release(block - corvalet::kHeader);
}

// Moved, never grown in place: the allocator beneath would free the old
// block unwiped.
char* TclpRealloc(char* block, unsigned int size) {
  if (block == nullptr) {
    return TclpAlloc(size);
  }
  char* moved = TclpAlloc(size);
  if (moved != nullptr) {
    std::memcpy(moved, block, std::min(size, corvalet::SizeOf(block)));
    TclpFree(block);
  }
  return moved;
}

// Xlib hands out what it allocates from malloc, which tells each block's size.
int XFree(void* data) {
  static const auto free_x = corvalet::LibrarysOwn<corvalet::FreeX>("XFree");
  if (data != nullptr) {
    explicit_bzero(data, malloc_usable_size(data));
  }
  return free_x == nullptr ? 0 : free_x(data);
}

}  // extern "C"
