// Sent events dropped before Tk sees them, and Xlib kept to its own input
// method.
#include "window/defences/forged_input.h"

#include <X11/Xlib.h>
#include <tk.h>

#include <cstdlib>

namespace corvalet {
namespace {

// Sees every event before Tk does. The server sets send_event to True on an
// event that a client sent; Tk's own generated events carry a value of its
// own there, never True. What may come sent: the window manager's word of
// where the window is (ConfigureNotify, as the ICCCM has it) and its
// protocols (ClientMessage: WM_DELETE_WINDOW among them), and a selection's
// owner answering a request (SelectionNotify, as the ICCCM has it), or a
// request as some clients send them.
int DropForgedEvents(ClientData /*unused*/, XEvent* event) {
  if (event->xany.send_event != True) {
    return 0;
  }
  switch (event->type) {
    case ConfigureNotify:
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
