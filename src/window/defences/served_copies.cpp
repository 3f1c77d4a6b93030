// Selection requests answered, and the copies they leave wiped after. This
// room reaches into Xlib's private structures: Xlib keeps its request buffer
// in its Display, which only its private header describes, and offers no
// call to wipe it.
#include "window/defences/served_copies.h"

#include <X11/Xlibint.h>
// Xlib's private header defines these as macros, which would break any
// standard header that comes after it.
#undef min
#undef max
#include <tk.h>

#include <array>
#include <cstddef>
#include <cstring>  // explicit_bzero

namespace corvalet {
namespace {

// Deeper than any chain of calls from the event loop to a selection handler.
constexpr std::size_t kStackToWipe = std::size_t{64} << 10U;

void WipeServingCopies(Display* display) {
  WipeStackBelow();
  XFlush(display);
  // Xlib's private fields: the buffer holds no request once it is flushed.
  auto* xlib = reinterpret_cast<_XDisplay*>(display);  // NOLINT(*-reinterpret-cast)
  explicit_bzero(xlib->buffer, static_cast<std::size_t>(xlib->bufmax - xlib->buffer));
}

// Sees every event before Tk does. A request for a selection is handed to
// Tk here, and the copies wiped once Tk has answered it; any other event
// goes on to Tk as usual. (A long selection is answered in pieces, inside
// the first call; requests that come meanwhile go the usual way, and are
// wiped after with the first.)
int AnswerSelectionRequestsAndWipe(ClientData /*unused*/, XEvent* event) {
  static bool answering = false;
  if (event->type != SelectionRequest || answering) {
    return 0;
  }
  answering = true;
  Tk_HandleEvent(event);
  answering = false;
  WipeServingCopies(event->xselectionrequest.display);
  return 1;
}

}  // namespace

[[gnu::noinline]] void WipeStackBelow() {
  std::array<char, kStackToWipe> unused;  // NOLINT(*-member-init): written here
  explicit_bzero(unused.data(), unused.size());
}

void WipeWhatServingLeaves() { Tk_CreateGenericHandler(AnswerSelectionRequestsAndWipe, nullptr); }

}  // namespace corvalet
