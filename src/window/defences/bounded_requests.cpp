// MULTIPLE requests of too many pairs refused before Tk reads their list.
#include "window/defences/bounded_requests.h"

#include <X11/Xlib.h>
#include <tk.h>

#include "window/defences/property_reader.h"

namespace corvalet {
namespace {

// Whether the requestor's list holds more than kMostConversions pairs, of
// two 32-bit atoms each, by its length alone.
bool ListsTooMany(const XSelectionRequestEvent& request) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int read = ReadProperty(request.display, request.requestor, request.property, 0, 0, False,
                                AnyPropertyType, &type, &format, &items, &after, &data);
  if (data != nullptr) {
    XFree(data);
  }
  // A list that can't be read Tk refuses itself.
  return read == Success && after > kMostConversions * 2 * 4;
}

// Tells the requestor that the selection can't be had as asked: a
// SelectionNotify with no property, as Tk refuses. The requestor may be gone
// by now, and Xlib's report of that is no concern of the program's.
void Refuse(const XSelectionRequestEvent& request) {
  XEvent refusal{};
  refusal.xselection.type = SelectionNotify;
  refusal.xselection.display = request.display;
  refusal.xselection.requestor = request.requestor;
  refusal.xselection.selection = request.selection;
  refusal.xselection.target = request.target;
  refusal.xselection.property = None;
  refusal.xselection.time = request.time;
  Tk_ErrorHandler ignored = Tk_CreateErrorHandler(request.display, -1, -1, -1, nullptr, nullptr);
  XSendEvent(request.display, request.requestor, False, NoEventMask, &refusal);
  XFlush(request.display);
  Tk_DeleteErrorHandler(ignored);
}

// Sees every event before Tk does, and keeps the MULTIPLE requests that list
// too much from it.
int RefuseLongRequests(ClientData /*unused*/, XEvent* event) {
  if (event->type != SelectionRequest) {
    return 0;
  }
  const XSelectionRequestEvent& request = event->xselectionrequest;
  if (request.property == None ||
      request.target != XInternAtom(request.display, "MULTIPLE", False) || !ListsTooMany(request)) {
    return 0;
  }
  Refuse(request);
  return 1;
}

}  // namespace

void KeepSelectionRequestsBounded() { Tk_CreateGenericHandler(RefuseLongRequests, nullptr); }

}  // namespace corvalet
