// Sent events dropped before Tk sees them, a sent ConfigureNotify kept to
// the window's real size, and Xlib kept to its own input method.
#include "window/defences/forged_input.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <tk.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace corvalet {
namespace {

// Puts the real size of the window of `event` in place of the one the event
// tells, as the X server has it; false when it can't be read, the window
// gone. (Through XCB, so that an error is no concern of Xlib's handlers.)
bool TakeRealSize(XConfigureEvent& event) {
  XFlush(event.display);  // Xlib's requests first, in their order
  xcb_connection_t* connection = XGetXCBConnection(event.display);
  xcb_generic_error_t* error = nullptr;
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(
      connection, xcb_get_geometry(connection, static_cast<xcb_drawable_t>(event.window)), &error);
  std::free(error);  // NOLINT(*-no-malloc,*-owning-memory): XCB's own
  if (geometry == nullptr) {
    return false;
  }
  event.width = geometry->width;
  event.height = geometry->height;
  event.border_width = geometry->border_width;
  std::free(geometry);  // NOLINT(*-no-malloc,*-owning-memory): XCB's own
  return true;
}

// Sees every event before Tk does. The server sets send_event to True on an
// event that a client sent; Tk's own generated events carry a value of its
// own there, never True. What may come sent: the window manager's word of
// where the window is (ConfigureNotify, as the ICCCM has it: a move tells
// the new place in root coordinates, which only the manager knows, with the
// size unchanged), and its protocols (ClientMessage: WM_DELETE_WINDOW among
// them), and a selection's owner answering a request (SelectionNotify, as the
// ICCCM has it), or a request as some clients send them. Tk would take the
// size a sent ConfigureNotify tells for the window's own and fit its inside
// to it, one pixel say, where no click or key reaches a field: so its place
// is taken, and its size only as the window really has it.
int DropForgedEvents(ClientData /*unused*/, XEvent* event) {
  if (event->xany.send_event != True) {
    return 0;
  }
  switch (event->type) {
    case ConfigureNotify:
      return TakeRealSize(event->xconfigure) ? 0 : 1;
    case ClientMessage:
    case SelectionNotify:
    case SelectionRequest:
      return 0;
    default:
      return 1;
  }
}

}  // namespace

void KeepInputMethodsLocal() {
  setenv("XMODIFIERS", "@im=none", 1);  // NOLINT(concurrency-mt-unsafe): before any thread
}

void IgnoreForgedInput() { Tk_CreateGenericHandler(DropForgedEvents, nullptr); }

}  // namespace corvalet
