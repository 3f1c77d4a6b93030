// A window's property read through XCB, the reply wiped on every way out.
#include "window/defences/property_reader.h"

#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>  // explicit_bzero

namespace corvalet {
namespace {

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

}  // namespace corvalet
