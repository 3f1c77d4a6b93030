// GLib's main context run inside Tcl's event loop, in the one thread: the
// accessibility bridge talks to the bus through GLib's sources, and Tk's loop
// must serve them as it serves X, with no second thread and no busy waiting.
// Each pass of Tcl's notifier prepares GLib's context, watches its files and
// sleeps no longer than its next timeout, then dispatches what is ready.
#ifndef CORVALET_WINDOW_ACCESSIBILITY_MODULE_GLIB_IN_TCL_H_
#define CORVALET_WINDOW_ACCESSIBILITY_MODULE_GLIB_IN_TCL_H_

namespace corvalet {

// Joins GLib's default context to Tcl's notifier, for the rest of the
// program's life. Returns false when the context is another thread's.
bool RunGlibInTcl();

}  // namespace corvalet

#endif  // CORVALET_WINDOW_ACCESSIBILITY_MODULE_GLIB_IN_TCL_H_
