// Tcl's allocator and Xlib's XFree stood in for, and properties read through
// XCB, so that every block is wiped as it is freed.
#include "window/defences/freed_memory.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <malloc.h>
#include <tcl.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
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

// A reply of XCB's, wiped and freed on every way out.
class WipedReply {
 public:
  explicit WipedReply(xcb_get_property_reply_t* reply) : reply_(reply) {}
  WipedReply(const WipedReply&) = delete;
  WipedReply& operator=(const WipedReply&) = delete;
  ~WipedReply() {
    if (reply_ != nullptr) {
      // The reply, 32 bytes, and its data, in units of four.
      explicit_bzero(reply_, sizeof(*reply_) + std::size_t{reply_->length} * 4);
      std::free(reply_);  // NOLINT(*-no-malloc,*-owning-memory): XCB's own
    }
  }

  [[nodiscard]] const xcb_get_property_reply_t* get() const { return reply_; }

 private:
  xcb_get_property_reply_t* reply_;
};

}  // namespace

int ReadProperty(Display* display, Window window, Atom property, long offset, long length,
                 Bool delete_it, Atom wanted, Atom* type, int* format, unsigned long* items,
                 unsigned long* after, unsigned char** data) {
  *type = None;
  *format = 0;
  *items = 0;
  *after = 0;
  *data = nullptr;
  // What Xlib has yet to send goes first, in its order.
  XFlush(display);
  xcb_connection_t* connection = XGetXCBConnection(display);
  const xcb_get_property_cookie_t cookie =
      xcb_get_property(connection, delete_it != False ? 1 : 0, static_cast<xcb_window_t>(window),
                       static_cast<xcb_atom_t>(property), static_cast<xcb_atom_t>(wanted),
                       static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length));
  xcb_generic_error_t* error = nullptr;
  const WipedReply reply(xcb_get_property_reply(connection, cookie, &error));
  std::free(error);  // NOLINT(*-no-malloc,*-owning-memory): XCB's own
  if (reply.get() == nullptr) {
    return BadImplementation;  // not Success, as Xlib's own answers a failure
  }
  const xcb_get_property_reply_t& got = *reply.get();
  if (got.type != XCB_NONE) {
    const std::size_t count = got.value_len;
    // As Xlib hands them out: 16-bit items as shorts, 32-bit ones as longs,
    // and a NUL after the data.
    std::size_t bytes = 0;
    switch (got.format) {
      case 8:
        bytes = count;
        break;
      case 16:
        bytes = count * sizeof(short);
        break;
      case 32:
        bytes = count * sizeof(long);
        break;
      default:
        return BadImplementation;
    }
    if (count >= (INT_MAX >> 4) ||
        static_cast<std::size_t>(xcb_get_property_value_length(&got)) < count * got.format / 8) {
      return BadImplementation;
    }
    auto* copy = static_cast<unsigned char*>(std::malloc(bytes + 1));  // NOLINT: freed by XFree
    if (copy == nullptr) {
      return BadAlloc;
    }
    const void* value = xcb_get_property_value(&got);
    if (got.format == 8) {
      std::memcpy(copy, value, count);
    } else {
      for (std::size_t i = 0; i < count; ++i) {
        if (got.format == 16) {
          std::uint16_t item = 0;
          std::memcpy(&item, static_cast<const char*>(value) + 2 * i, 2);
          const auto as_short = static_cast<short>(item);
          std::memcpy(copy + i * sizeof(short), &as_short, sizeof(short));
        } else {
          std::int32_t item = 0;
          std::memcpy(&item, static_cast<const char*>(value) + 4 * i, 4);
          const long as_long = item;  // sign-extended, as Xlib's own
          std::memcpy(copy + i * sizeof(long), &as_long, sizeof(long));
        }
      }
    }
    copy[bytes] = '\0';
    *data = copy;
  }
  *type = got.type;
  *format = got.format;
  *items = got.value_len;
  *after = got.bytes_after;
  return Success;
}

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
