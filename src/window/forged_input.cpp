#include "window/forged_input.h"

#include <X11/Xlib.h>
#include <tk.h>

namespace corvalet {
namespace {

// Sees every event before Tk does. The server sets send_event to True on an
// event that a client sent; Tk's own generated events carry a value of its
// own there, never True.
int DropForgedInput(ClientData /*unused*/, XEvent* event) {
  switch (event->type) {
    case KeyPress:
    case KeyRelease:
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
    case EnterNotify:
    case LeaveNotify:
      return event->xany.send_event == True ? 1 : 0;
    default:
      return 0;
  }
}

}  // namespace

void IgnoreForgedInput() { Tk_CreateGenericHandler(DropForgedInput, nullptr); }

}  // namespace corvalet
