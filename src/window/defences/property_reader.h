// Reading a window's property as Xlib's XGetWindowProperty answers it, but
// through XCB, whose reply is wiped before it is freed: Xlib frees the reply
// it reads a property into unwiped, a pasted text among them (see
// freed_memory.h). The program's XGetWindowProperty (resource_database.h)
// reads every property so.
#ifndef CORVALET_WINDOW_DEFENCES_PROPERTY_READER_H_
#define CORVALET_WINDOW_DEFENCES_PROPERTY_READER_H_

#include <X11/Xlib.h>

namespace corvalet {

// XGetWindowProperty's arguments and results, the data in a block of
// malloc's that XFree wipes.
int ReadProperty(Display* display, Window window, Atom property, long offset, long length,
                 Bool delete_it, Atom wanted, Atom* type, int* format, unsigned long* items,
                 unsigned long* after, unsigned char** data);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_DEFENCES_PROPERTY_READER_H_
